/*
 * Shows how far a run has come and how fast, on one terminal line that is rewritten in place.
 * update() limits how often draw() runs; draw() takes the mean rate since construction and has
 * progress_line() fit the text to the current width. drawn_ tells whether an unended line stands:
 * finish() erases it, and the destructor ends it if finish() was not reached.
 */
#include "study/run/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace study {

std::string clock_text(double seconds) {
  // Rounded before it is split, so 59.6 seconds gives "1:00" and never "0:60".
  const long s = std::lround(seconds);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

int terminal_width(std::FILE* out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const long n = std::strtol(columns, nullptr, 10);
    if (n > 0 && n < 100000) return static_cast<int>(n);
  }
  return 80;
}

std::string progress_line(std::int64_t done, std::int64_t total, double rate, int width) {
  constexpr std::size_t MAX_BAR = 30, MIN_BAR = 10;
  const std::size_t room = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
  const std::string count = std::to_string(done) + "/" + std::to_string(total);
  const std::string left =
      ", " + (rate > 0 ? clock_text(static_cast<double>(total - done) / rate) : "--:--") + " left";
  char per_second[32];
  std::snprintf(per_second, sizeof per_second, ", %.0f/s", rate);
  const std::string text = count + " scenarios" + per_second + left;
  // The 3 are the two brackets and the space. A text of 34 characters at width 50 leaves 49 - 34 -
  // 3 = 12 for the bar; 120 of 400 done then fills 3 of them, 3.6 cut down.
  if (text.size() + MIN_BAR + 3 <= room) {
    const std::size_t bar_width = std::min(MAX_BAR, room - text.size() - 3);
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1;
    std::string bar(static_cast<std::size_t>(fraction * static_cast<double>(bar_width)), '#');
    bar.resize(bar_width, '.');
    return "[" + bar + "] " + text;
  }
  for (const std::string& shorter : {text, count + " scenarios" + left, count})
    if (shorter.size() <= room) return shorter;
  return "";
}

Progress::Progress(std::int64_t total, bool terminal, std::FILE* out)
    : total_(total), terminal_(terminal), out_(out), start_(std::chrono::steady_clock::now()),
      last_(start_) {}

Progress::~Progress() {
  if (!drawn_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
}

double Progress::seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::update(std::int64_t done) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first call and the one that reaches the total are drawn whatever the time, so the bar does
  // not stop short of full.
  if (drawn_ && now - last_ < std::chrono::milliseconds(100) && done < total_) return;
  last_ = now;
  draw(done);
}

// The width is asked at every redraw: the terminal may be resized.
void Progress::draw(std::int64_t done) {
  const double t = seconds();
  const double rate = t > 0 ? static_cast<double>(done) / t : 0;
  const std::string line = progress_line(done, total_, rate, terminal_width(out_));
  // The erase to the line's end removes what a longer line before left standing.
  std::fprintf(out_, "\r%s\x1b[K", line.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void Progress::finish(const std::string& line) {
  const double t = seconds();
  if (drawn_) std::fputs("\r\x1b[K", out_);
  // Keeps the destructor from adding an empty line.
  drawn_ = false;
  char took[64];
  if (t < 100)
    std::snprintf(took, sizeof took, "%.3g s", t);
  else
    std::snprintf(took, sizeof took, "%s", clock_text(t).c_str());
  std::fprintf(out_, "%s in %s, %.0f per second\n", line.c_str(), took,
               t > 0 ? static_cast<double>(total_) / t : 0.0);
  std::fflush(out_);
}

}  // namespace study
