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
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // A bar left standing (an interrupted or failed run) gets its line end, so
  // that what follows (the shell's prompt) starts a line of its own.
  ~Progress();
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
  bool drawn_ = false;  // a bar stands on the line
};

// "0:07", "1:02:03"
std::string clock_text(double seconds);

// The columns of the terminal `out` writes to; COLUMNS when it is none (or
// does not tell), else 80.
int terminal_width(std::FILE* out);

// The bar's line, "[#########......] 120/400 scenarios, 40/s, 0:07 left",
// shorter than `width` (a line that fills the last column wraps, and every
// redraw would leave a line behind): on a narrow terminal without the bar,
// then without the rate, then the counts alone; empty if even they do not
// fit.
std::string progress_line(std::int64_t done, std::int64_t total, double rate, int width);

}  // namespace study
