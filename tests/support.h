// Small helpers shared by the tests: a private temporary directory with files
// written into it, and a scripted dialogue on the virtual screen.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/backends.h"
#include "console/console.h"

namespace testing_support {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "verda-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes `bytes` exactly as given and returns the file's full name.
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string full = file(name);
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Lines joined with CR LF, each ended by CR LF.
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A virtual screen in use for the lifetime of the object.
struct Dialogue {
  explicit Dialogue(std::vector<std::string> answers = {}) : screen(std::move(answers)) {
    con::use(screen);
  }
  con::VirtualScreen screen;
  // True when some screen shown so far contains `text`.
  bool saw(const std::string& text) const {
    return screen.transcript().find(text) != std::string::npos;
  }
  std::size_t count(const std::string& text) const {
    std::size_t n = 0;
    const std::string& t = screen.transcript();
    for (std::size_t p = t.find(text); p != std::string::npos; p = t.find(text, p + 1)) ++n;
    return n;
  }
};

}  // namespace testing_support
