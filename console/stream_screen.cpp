// The console on plain streams (pipes and files): the output reads like the
// session would have looked on a screen, without escape sequences.
#include <string>
#include <vector>

#include "console/backends.h"
#include "console/files.h"

namespace con {

StreamScreen::StreamScreen(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

StreamScreen::~StreamScreen() {
  flush_pending();
  std::fflush(out_);
}

void StreamScreen::emit(std::string_view s) {
  if (s.empty()) return;
  std::fwrite(s.data(), 1, s.size(), out_);
  at_line_start_ = s.back() == '\n';
}

void StreamScreen::flush_pending() {
  for (const Held& h : held_) {
    if (!at_line_start_) emit("\n");
    if (h.col > 1) emit(std::string(static_cast<std::size_t>(h.col - 1), ' '));
    emit(h.text);
  }
  held_.clear();
}

// A new screen starts on a fresh line; nothing else marks it.
void StreamScreen::clear() {
  flush_pending();
  if (!at_line_start_) emit("\n");
}

// A place on the screen becomes a fresh line indented to the column. Text
// written there is held back: text written again at the same place before
// the next clear, question or key wait replaces it.
void StreamScreen::locate(int row, int col) {
  for (std::size_t i = 0; i < held_.size(); ++i)
    if (held_[i].row == row && held_[i].col == col) {
      held_[i].text.clear();
      current_ = i;
      return;
    }
  held_.push_back({row, col, {}});
  current_ = held_.size() - 1;
}

void StreamScreen::write(std::string_view text) {
  if (held_.empty())
    emit(text);
  else
    held_[current_].text += text;
}

void StreamScreen::newline() { write("\n"); }

namespace {

// One line from `in` without its line end (LF or CR LF); nullopt at the end
// of the input. A line longer than MAX_LINE ends the program.
std::optional<std::string> get_line(std::FILE* in) {
  std::string line;
  int c;
  while ((c = std::getc(in)) != EOF && c != '\n') {
    if (line.size() == MAX_LINE) fatal("Line too long", "standard input");
    line += static_cast<char>(c);
  }
  if (c == EOF && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// The typed answer is echoed after its prompt, as a screen would show it.
std::optional<std::string> StreamScreen::read_line() {
  flush_pending();
  std::fflush(out_);
  std::optional<std::string> line = get_line(in_);
  if (line) emit(*line + "\n");
  return line;
}

// A key press is one input line, whatever it holds; it is not shown.
bool StreamScreen::wait_key() {
  flush_pending();
  std::fflush(out_);
  return get_line(in_).has_value();
}

}  // namespace con
