#include "bench/bench_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace bench {
namespace fs = std::filesystem;

namespace {

struct Scratch {
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "verda-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
    const fs::path data(DATA_DIR);
    for (const char* f : {"CROPS.DAT", "SOILS.DAT", "DEBILT88.DAT", "DEBILT89.DAT"})
      fs::copy_file(data / f, path / f);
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

namespace {

// Banner key, site and year, crop file and crop 1 (spring wheat).
std::vector<std::string> to_situation() {
  return {"", in_scratch("DEBILT"), "88", "n", in_scratch("CROPS.DAT"), "n", "1"};
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

std::vector<std::string> ps1_answers() {
  std::vector<std::string> a = to_situation();
  // PS1; planting day, seed, mortality; no change; report key; no further scenario.
  append(a, {"1", "80", "130", "0.1", "n", "", "n"});
  return a;
}

std::vector<std::string> ps2_answers() {
  std::vector<std::string> a = to_situation();
  // PS2 on soil 8 (loam), ECe 1; planting, seed, mortality; PSIint 200 hPa,
  // ASSC 1 cm, SSint 0, water table 300 cm, variable, ECw 1; no change; no
  // fallow; two irrigations of 3 cm on crop days 30 and 60; report key; end.
  append(a, {"2", in_scratch("SOILS.DAT"), "n", "8", "n", "1", "n"});
  append(a, {"80", "130", "0.1", "200", "1", "0", "300", "V", "1", "n", "n"});
  append(a, {"y", "2", "30", "3", "1", "60", "3", "1", "n", "", "n"});
  return a;
}

std::vector<std::string> metdaily_answers() { return {"1", "BENCH.DAT"}; }
std::vector<std::string> statfind_answers() { return {"50,55", "0,10"}; }

std::string as_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

InDirectory::InDirectory(const std::string& dir) : previous_(fs::current_path().string()) {
  fs::current_path(dir);
}
InDirectory::~InDirectory() {
  std::error_code ec;
  fs::current_path(previous_, ec);
}

}  // namespace bench
