// What an 80 x 25 screen shows: a grid of character cells (a UTF-8 sequence
// fills one cell) and the cursor, kept by the virtual screen of the tests and
// by the terminal back end (to draw the screen again after a stop).
#include <algorithm>

#include "console/backends.h"

namespace con {
namespace {

std::vector<std::string> blank_row() { return std::vector<std::string>(COLS, " "); }

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::size_t utf8_length(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

Cells::Cells() : grid_(ROWS, blank_row()) {}

void Cells::clear() {
  grid_.assign(ROWS, blank_row());
  row_ = col_ = 1;
}

// Places outside the screen are taken to its nearest edge.
void Cells::locate(int row, int col) {
  row_ = std::clamp(row, 1, ROWS);
  col_ = std::clamp(col, 1, COLS);
}

void Cells::write(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      newline();
      ++i;
      continue;
    }
    const std::size_t n = std::min(utf8_length(static_cast<unsigned char>(text[i])), text.size() - i);
    put(text.substr(i, n));
    i += n;
  }
}

// One cell at the cursor. A cursor behind column 80 goes on to the next row
// only when the next character comes, as on a terminal, so that a full row
// followed by a line end takes one row.
void Cells::put(std::string_view cell) {
  if (col_ > COLS) {
    col_ = 1;
    if (++row_ > ROWS) scroll();
  }
  grid_[row_ - 1][col_ - 1] = std::string(cell);
  ++col_;
}

void Cells::newline() {
  col_ = 1;
  if (++row_ > ROWS) scroll();
}

void Cells::scroll() {
  grid_.erase(grid_.begin());
  grid_.push_back(blank_row());
  row_ = ROWS;
}

std::string Cells::row(int r) const {
  if (r < 1 || r > ROWS) return "";
  return trim_right(at(r, 1, COLS));
}

std::string Cells::at(int r, int c, int n) const {
  std::string s;
  if (r < 1 || r > ROWS) return s;
  for (int k = std::max(c, 1); k < c + n && k <= COLS; ++k) s += grid_[r - 1][k - 1];
  return s;
}

std::string Cells::dump() const {
  std::string s;
  for (int r = 1; r <= ROWS; ++r) s += row(r) + "\n";
  return s;
}

}  // namespace con
