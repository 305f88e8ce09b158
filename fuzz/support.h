// Helpers of the fuzz targets: a private directory for the files a harness
// writes (and the current directory while a harness opens files by bare
// names), the fuzz data as a file or as typed answers, and the tests for
// non-finite numbers on the screen and in the model state.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A private directory under TMPDIR, made on first use and removed at exit.
inline const std::filesystem::path& work_dir() {
  static const struct Dir {
    std::filesystem::path path;
    Dir() {
      std::string t = (std::filesystem::temp_directory_path() / "verda-fuzz-XXXXXX").string();
      if (!mkdtemp(t.data())) std::abort();
      path = t;
    }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } dir;
  return dir.path;
}

// The work directory as the current one while the object lives, for the
// code that opens files by bare names; libFuzzer's own relative paths hold
// again afterwards.
struct InWorkDir {
  InWorkDir() : previous(std::filesystem::current_path()) { std::filesystem::current_path(work_dir()); }
  ~InWorkDir() { std::filesystem::current_path(previous); }
  InWorkDir(const InWorkDir&) = delete;
  InWorkDir& operator=(const InWorkDir&) = delete;
  std::filesystem::path previous;
};

// Writes `bytes` as the file `name` of the work directory; its full name.
inline std::string write_file(const std::string& name, std::string_view bytes) {
  const std::string full = (work_dir() / name).string();
  std::ofstream(full, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The data as typed lines, split at '\n'; at most `max` lines, so that every
// dialogue ends soon (the screen ends the input when the lines run out).
inline std::vector<std::string> lines(std::string_view data, size_t max = 200) {
  std::vector<std::string> out;
  while (out.size() < max && !data.empty()) {
    const size_t end = std::min(data.find('\n'), data.size());
    out.emplace_back(data.substr(0, end));
    data.remove_prefix(std::min(end + 1, data.size()));
  }
  return out;
}

// A dialogue on a library file: the first line of the data holds the answers
// typed after the file name and "N" (separated by '|', at most 40), the rest
// is written as the file `name`. Returns all the answers, the name first.
inline std::vector<std::string> dialogue_on_file(std::string_view data, const std::string& name) {
  const size_t nl = std::min(data.find('\n'), data.size());
  write_file(name, data.substr(std::min(nl + 1, data.size())));
  std::vector<std::string> answers{name, "N"};  // a bare name: the screen shows it
  for (std::string_view a = data.substr(0, nl); answers.size() < 40;) {
    const size_t bar = std::min(a.find('|'), a.size());
    answers.emplace_back(a.substr(0, bar));
    if (bar == a.size()) break;
    a.remove_prefix(bar + 1);
  }
  return answers;
}

// Where on the screen a non-finite number shows: "nan" or "inf" in any
// letter case as a word of its own, with no letter on either side (the
// number forms "NaN", "INF", "-INF", "%INF" of a picture, printf's "nan"),
// which "maintenance" or "INFILTRATION" are not.
inline size_t non_finite_word(std::string_view text) {
  auto letter = [&](size_t i) { return i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])); };
  for (size_t i = 0; i + 3 <= text.size(); ++i) {
    std::string w(text.substr(i, 3));
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((w == "nan" || w == "inf") && (i == 0 || !letter(i - 1)) && !letter(i + 3)) return i;
  }
  return std::string_view::npos;
}

// True when the text holds "nan" or "inf" anywhere, in any letter case.
// Input whose text can reach the screen (names, answers) is skipped when it
// does, so that such a word on the screen can only come from a number.
inline bool mentions_non_finite(std::string_view text) {
  std::string low(text);
  std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
  return low.find("nan") != std::string::npos || low.find("inf") != std::string::npos;
}

// Reports a fault that the sanitizers cannot see and ends the run as a crash.
[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "FUZZ FAULT: %s %.*s\n", what, static_cast<int>(std::min<size_t>(detail.size(), 2000)),
               detail.data());
  std::abort();
}

// The transcript on standard error when FUZZ_SHOW is set, to follow one
// input (./fuzz_verda input with FUZZ_SHOW=1).
inline void show(const std::string& transcript) {
  if (std::getenv("FUZZ_SHOW")) std::fwrite(transcript.data(), 1, transcript.size(), stderr);
}

// Ends the run when the screen showed a non-finite number; the report shows
// the screen text around it.
inline void check_screen(const std::string& transcript) {
  show(transcript);
  const size_t at = non_finite_word(transcript);
  if (at == std::string::npos) return;
  const size_t from = at < 400 ? 0 : at - 400;
  fail("non-finite number on the screen:", std::string_view(transcript).substr(from, 800));
}

}  // namespace fuzz
