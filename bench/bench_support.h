// What the benchmarks share: a screen that discards what is written and
// answers from a script, a scratch directory with the fixture files, and the
// scripted scenarios.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace bench {

// Writes go nowhere; answers and key presses come from a script, one line
// each, as on a pipe. The end of the script is the end of the input.
class NullScreen : public con::Screen {
 public:
  explicit NullScreen(const std::vector<std::string>& script) : script_(script) {}
  void clear() override {}
  void locate(int, int) override {}
  void write(std::string_view text) override { written_ += text.size(); }
  void newline() override { ++written_; }
  std::optional<std::string> read_line() override {
    if (next_ >= script_.size()) return std::nullopt;
    return script_[next_++];
  }
  bool wait_key() override { return read_line().has_value(); }
  std::size_t written() const { return written_; }

 private:
  const std::vector<std::string>& script_;
  std::size_t next_ = 0;
  std::size_t written_ = 0;
};

// A scratch directory made once per benchmark run and removed at exit. It
// holds the VERDA files (CROPS.DAT, SOILS.DAT, DEBILT88.DAT, DEBILT89.DAT,
// SEVILLE88.DAT, SEVILLE89.DAT)
// and, in climba/, the CLIMBA set with its 3262 stations.
const std::string& scratch();
std::string in_scratch(const std::string& name);

std::string as_text(const std::vector<std::string>& lines);  // one per line

// The answers of the shipped demonstration (data/answers/ps1.txt: spring
// wheat at De Bilt, PS1; ps2.txt: grain maize at Seville, PS2, clay loam,
// a saline water table and eight irrigations), file names in the scratch
// directory.
std::vector<std::string> demo_answers(const std::string& name);

// Answers of METDAILY (station 1, De Bilt) and STATFIND (50 to 55 N, 0 to 10 E).
std::vector<std::string> metdaily_answers();
std::vector<std::string> statfind_answers();

// Runs `body` with the current directory set to `dir`.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string previous_;
};

}  // namespace bench
