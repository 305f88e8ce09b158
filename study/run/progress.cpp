#include "study/run/progress.h"

#include <cmath>

namespace study {

std::string clock_text(double seconds) {
  const long s = std::lround(seconds);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

Progress::Progress(std::int64_t total, bool terminal, std::FILE* out)
    : total_(total), terminal_(terminal), out_(out), start_(std::chrono::steady_clock::now()),
      last_(start_) {}

double Progress::seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::update(std::int64_t done) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - last_ < std::chrono::milliseconds(100) && done < total_) return;
  last_ = now;
  draw(done);
}

void Progress::draw(std::int64_t done) {
  constexpr int WIDTH = 30;
  const double fraction = total_ > 0 ? static_cast<double>(done) / static_cast<double>(total_) : 1;
  const int filled = static_cast<int>(fraction * WIDTH);
  const double t = seconds();
  const double rate = t > 0 ? static_cast<double>(done) / t : 0;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(WIDTH, '.');
  std::string left = "--:--";
  if (rate > 0) left = clock_text(static_cast<double>(total_ - done) / rate);
  std::fprintf(out_, "\r[%s] %lld/%lld scenarios, %.0f/s, %s left\x1b[K", bar.c_str(),
               static_cast<long long>(done), static_cast<long long>(total_), rate, left.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void Progress::finish(const std::string& line) {
  const double t = seconds();
  if (drawn_) std::fputs("\r\x1b[K", out_);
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
