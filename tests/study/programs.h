// Running the built programs from the study tests: verda-study with its
// arguments, verda with the answers a user would type, and the pieces of
// their output the tests compare.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support.h"

namespace study_test {

const std::string VERDA = std::string(BINARY_DIR) + "/simulator/verda";
const std::string VERDA_STUDY = std::string(BINARY_DIR) + "/study/verda-study";
const std::string DATA = DATA_DIR;

struct Result {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

inline std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command in `dir`, standard input from `input` (a file in
// `dir`, or /dev/null).
inline Result shell(const testing_support::TempDir& dir, const std::string& command,
                    const std::string& input = "/dev/null") {
  const std::string cmd = "cd " + quoted(dir.path().string()) + " && timeout 120 " + command +
                          " < " + input + " > .out.txt 2> .err.txt";
  Result r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = dir.read(".out.txt");
  r.err = dir.read(".err.txt");
  std::filesystem::remove(dir.file(".out.txt"));
  std::filesystem::remove(dir.file(".err.txt"));
  return r;
}

inline Result study(const testing_support::TempDir& dir, const std::string& args) {
  return shell(dir, quoted(VERDA_STUDY) + " " + args);
}

// One scenario as the dialogue asks for it.
struct Answers {
  std::string site{};
  std::string year{};
  int crop = 1;
  int psopt = 1;
  std::string plantday{}, seed{}, mort{};
  // PS2
  int soil = 0;
  std::string ECe{}, PSIint{}, ASSC{}, SSint{}, ZTint{}, WTMODE{}, ECwg{};
  bool fallow = false;
  struct Application {
    std::string day, amount, ECw;
  };
  std::vector<Application> irrigation{};
};

// The typed lines of a fresh verda session that runs the scenario and ends
// after it: every "change" question answered no, a key press after the
// banner and after each stop or report screen (the low-temperature stop has
// two), given as empty lines; the extra empty lines are taken as key presses
// or as the no that ends the session.
inline std::string dialogue(const Answers& a, const std::string& crop_file,
                            const std::string& soil_file) {
  std::vector<std::string> l = {"", a.site, a.year, "n", crop_file, "n", std::to_string(a.crop),
                                std::to_string(a.psopt)};
  if (a.psopt == 2) {
    for (const std::string& s : {soil_file, std::string("n"), std::to_string(a.soil),
                                 std::string("n"), a.ECe, std::string("n")})
      l.push_back(s);
  }
  for (const std::string& s : {a.plantday, a.seed, a.mort}) l.push_back(s);
  if (a.psopt == 2)
    for (const std::string& s : {a.PSIint, a.ASSC, a.SSint, a.ZTint, a.WTMODE, a.ECwg})
      l.push_back(s);
  l.push_back("n");
  if (a.psopt == 2) {
    l.push_back(a.fallow ? "Y" : "N");
    if (a.irrigation.empty()) {
      l.push_back("n");
    } else {
      l.push_back("y");
      l.push_back(std::to_string(a.irrigation.size()));
      for (const auto& i : a.irrigation)
        for (const std::string& s : {i.day, i.amount, i.ECw}) l.push_back(s);
      l.push_back("n");
    }
  }
  for (const char* s : {"", "", "n"}) l.push_back(s);
  std::string text;
  for (const std::string& s : l) text += s + "\n";
  return text;
}

// The same scenario as a [[scenario]] table of a study file.
inline std::string scenario_table(const std::string& name, const Answers& a) {
  std::string t = "[[scenario]]\nname = \"" + name + "\"\nsite = \"" + a.site + "\"\nyear = " +
                  a.year + "\ncrop = " + std::to_string(a.crop) + "\nPSOPT = " +
                  std::to_string(a.psopt) + "\nPLANTDAY = " + a.plantday + "\nSEED = " + a.seed +
                  "\nMORT = " + a.mort + "\n";
  if (a.psopt == 2) {
    t += "soil = " + std::to_string(a.soil) + "\nECe = " + a.ECe + "\nPSIint = " + a.PSIint +
         "\nASSC = " + a.ASSC + "\nSSint = " + a.SSint + "\nZTint = " + a.ZTint +
         "\nWTMODE = \"" + a.WTMODE + "\"\nECwg = " + a.ECwg +
         "\nFALLOW = " + (a.fallow ? "true" : "false") + "\nirrigation = [";
    for (std::size_t i = 0; i < a.irrigation.size(); ++i)
      t += (i ? ", [" : "[") + a.irrigation[i].day + ", " + a.irrigation[i].amount + ", " +
           a.irrigation[i].ECw + "]";
    t += "]\n";
  }
  return t;
}

// What a verda transcript shows of the scenario's end: the report or the
// stop screens, from the line after the last progress line to the
// end-of-scenario question.
inline std::string scenario_end(const std::string& transcript) {
  const std::size_t progress = transcript.rfind("Processing interval number");
  const std::size_t question = transcript.find("\n\n   ==> DO YOU WISH TO EXAMINE ANOTHER SCENARIO");
  if (progress == std::string::npos || question == std::string::npos) return "(not found)";
  const std::size_t start = transcript.find('\n', progress) + 1;
  return transcript.substr(start, question - start);
}

// A CSV file as rows of fields (quoted fields may hold commas).
inline std::vector<std::vector<std::string>> read_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    any = true;
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      any = false;
    } else {
      field += c;
    }
  }
  if (any) rows.push_back(row);  // a last line without its end
  return rows;
}

// Column name -> index of a header row.
inline std::map<std::string, std::size_t> columns(const std::vector<std::string>& header) {
  std::map<std::string, std::size_t> c;
  for (std::size_t i = 0; i < header.size(); ++i) c[header[i]] = i;
  return c;
}

// Every file below `folder` (paths relative to it) with its bytes.
inline std::map<std::string, std::string> folder_files(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[std::filesystem::relative(e.path(), folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

}  // namespace study_test
