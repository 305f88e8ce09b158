/*
 * Copies the fixture files into a temporary directory on the first call of scratch(), and builds
 * paths and answer scripts that point there. A static object owns the directory, so it lasts until
 * normal program exit.
 */
#include "bench/bench_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace bench {
namespace fs = std::filesystem;

namespace {

struct Scratch {
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "verda-bench-XXXXXX").string();
    // mkdtemp replaces the X's in tmpl itself, so path can be set only afterwards.
    if (!mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
    const fs::path data(DATA_DIR);
    for (const char* f :
         {"CROPS.DAT", "SOILS.DAT", "DEBILT88.DAT", "DEBILT89.DAT", "SEVILLE88.DAT", "SEVILLE89.DAT"})
      fs::copy_file(data / f, path / f);
    // Without the recursive option this copies the files directly in climba, not subdirectories.
    fs::copy(data / "climba", path / "climba");
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

}  // namespace

const std::string& scratch() {
  static Scratch s;
  static const std::string name = s.path.string();
  return name;
}

std::string in_scratch(const std::string& name) { return (fs::path(scratch()) / name).string(); }

// The shipped demonstration's answers (data/answers), the file names in the
// scratch directory.
std::vector<std::string> demo_answers(const std::string& name) {
  std::ifstream in(std::string(DATA_DIR) + "/answers/" + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Only a whole line matches: "DEBILT" becomes "<scratch>/DEBILT", while "DEBILT88.DAT" would
    // stay as it is.
    for (const char* file : {"DEBILT", "SEVILLE", "CROPS.DAT", "SOILS.DAT"})
      if (line == file) line = in_scratch(file);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> metdaily_answers() { return {"1", "BENCH.DAT"}; }
std::vector<std::string> statfind_answers() { return {"50,55", "0,10"}; }

std::string as_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// The old directory is saved before the change, which affects the whole process, threads included.
InDirectory::InDirectory(const std::string& dir) : previous_(fs::current_path().string()) {
  fs::current_path(dir);
}
InDirectory::~InDirectory() {
  // The error code keeps a failed return from throwing out of the destructor.
  std::error_code ec;
  fs::current_path(previous_, ec);
}

}  // namespace bench
