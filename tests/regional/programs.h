// The regional tests' helpers: a folder with the shipped CLIMBA files (or
// some of them changed), and METDAILY and STATFIND run on it as a user runs
// them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/study/programs.h"

namespace regional_test {

using study_test::quoted;
using study_test::Result;
using testing_support::TempDir;

const std::string METDAILY = std::string(BINARY_DIR) + "/converter/metdaily";
const std::string STATFIND = std::string(BINARY_DIR) + "/selector/statfind";
const std::string CLIMBA = std::string(DATA_DIR) + "/climba";
const char* const CLIMBA_FILES[] = {"STATIONS", "PAR01", "PAR02", "PAR03", "PAR04",
                                    "PAR05",    "PAR07", "PAR08"};

// The shipped CLIMBA files copied into `dir`/`folder`.
inline std::string copy_climba(const TempDir& dir, const std::string& folder = "climba") {
  const std::filesystem::path to = dir.path() / folder;
  std::filesystem::create_directories(to);
  for (const char* f : CLIMBA_FILES) std::filesystem::copy_file(CLIMBA + "/" + f, to / f);
  return to.string();
}

// METDAILY run in `climba` for record `RNO`, its daily file named `file`;
// the answers end after the file name, so a question it asks is answered
// by the end of input.
inline Result run_metdaily(const TempDir& dir, const std::string& climba, const std::string& RNO,
                       const std::string& file) {
  dir.write("metdaily.txt", RNO + "\n" + file + "\n");
  return study_test::shell(dir, "sh -c " + quoted("cd " + quoted(climba) + " && " + METDAILY),
                           quoted(dir.file("metdaily.txt")));
}

// STATFIND run in `climba` for a box; the record numbers of the stations it
// writes to STATFIND.DAT, in its order.
inline std::vector<std::string> run_statfind(const TempDir& dir, const std::string& climba,
                                         const std::string& lat, const std::string& lon) {
  dir.write("statfind.txt", lat + "\n" + lon + "\n");
  const Result r = study_test::shell(dir, "sh -c " + quoted("cd " + quoted(climba) + " && " + STATFIND),
                                     quoted(dir.file("statfind.txt")));
  std::vector<std::string> numbers;
  if (r.status != 0) return {"statfind failed: " + r.err};
  std::ifstream in(climba + "/STATFIND.DAT", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) numbers.push_back(line.substr(0, line.find(',')));
  return numbers;
}

// The crop and soil files and the management of a PS2 maize season in the
// form of [defaults]; the region's table follows.
inline std::string maize_defaults() {
  const std::string data = DATA_DIR;
  return "[defaults]\ncrop_file = \"" + data + "/CROPS.DAT\"\ncrop = 5\nPSOPT = 2\nsoil_file = \"" +
         data + "/SOILS.DAT\"\nsoil = 12\nECe = 1.5\nPLANTDAY = 100\nSEED = 25\nMORT = 0.05\n"
         "PSIint = 300\nASSC = 5\nSSint = 0\nZTint = 200\nWTMODE = \"V\"\nECwg = 4\n"
         "irrigation = [[20, 6, 1.2], [32, 6, 1.2], [44, 6, 1.2], [56, 6, 1.2]]\n";
}

}  // namespace regional_test
