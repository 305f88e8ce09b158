// The progress of a study on standard error: a bar redrawn in place when
// standard error is a terminal (scenarios done of total, rate, time left),
// and the closing line.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace study {

class Progress {
 public:
  // `terminal`: draw the bar (otherwise only the closing line is written).
  Progress(std::int64_t total, bool terminal, std::FILE* out = stderr);
  // `done` scenarios of the total are finished; redraws at most ten times a
  // second.
  void update(std::int64_t done);
  // The bar, if any, is replaced by `line`, followed by the time taken and
  // the scenarios per second.
  void finish(const std::string& line);

  double seconds() const;

 private:
  void draw(std::int64_t done);
  std::int64_t total_;
  bool terminal_;
  std::FILE* out_;
  std::chrono::steady_clock::time_point start_, last_;
  bool drawn_ = false;
};

// "0:07", "1:02:03"
std::string clock_text(double seconds);

}  // namespace study
