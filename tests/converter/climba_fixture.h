// Test helpers for the CLIMBA tools: a private temporary directory that is
// also the current directory for the life of the object (the tools open
// STATIONS, PAR01 ... by their bare names), small CLIMBA files written into
// it, and a scripted virtual screen.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/backends.h"
#include "console/console.h"

namespace climba_test {

class WorkDir {
 public:
  WorkDir() : previous_(std::filesystem::current_path()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "climba-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
    std::filesystem::current_path(path_);
  }
  ~WorkDir() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  static void write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool exists(const std::string& name) { return std::filesystem::exists(name); }
  // Names of the files in the directory, for tests that nothing is left over.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.push_back(e.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// Lines, each ended by CR LF.
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A parameter record: number, three ignored numbers, twelve months, one
// ignored number and a closing text.
inline std::string par_record(const std::string& rno, const std::string& months) {
  return rno + ",0,0,0," + months + ",0,\"x\"";
}

inline std::string par_terminator() { return par_record("-999", "0,0,0,0,0,0,0,0,0,0,0,0"); }

// A virtual screen in use for the lifetime of the object.
struct Dialogue {
  explicit Dialogue(std::vector<std::string> answers = {}) : screen(std::move(answers)) {
    con::use(screen);
  }
  con::VirtualScreen screen;
  bool saw(const std::string& text) const {
    return screen.transcript().find(text) != std::string::npos;
  }
  // The transcript's lines (line ends and clear screens both split).
  std::vector<std::string> lines() const {
    std::vector<std::string> out(1);
    for (char c : screen.transcript()) {
      if (c == '\n' || c == '\f')
        out.emplace_back();
      else
        out.back() += c;
    }
    return out;
  }
};

}  // namespace climba_test
