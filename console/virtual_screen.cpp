// The virtual 80 x 25 screen of the tests: a grid of character cells (a
// UTF-8 sequence fills one cell), scripted answers and a transcript.
#include <algorithm>

#include "console/backends.h"

namespace con {
namespace {

std::vector<std::string> blank_row() { return std::vector<std::string>(COLS, " "); }

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Length of the UTF-8 sequence that starts with byte `c` (1 for a stray
// continuation byte, so that every byte lands somewhere).
std::size_t sequence_length(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace

VirtualScreen::VirtualScreen(std::vector<std::string> script)
    : grid_(ROWS, blank_row()), script_(script.begin(), script.end()) {}

// A blank screen that is cleared (the first clear of a program) is not kept:
// it showed nothing.
void VirtualScreen::clear() {
  const std::string shown = dump();
  if (shown.find_first_not_of('\n') != std::string::npos) saved_.push_back(shown);
  grid_.assign(ROWS, blank_row());
  row_ = col_ = 1;
  transcript_ += '\f';
}

// Places outside the screen are taken to its nearest edge.
void VirtualScreen::locate(int row, int col) {
  row_ = std::clamp(row, 1, ROWS);
  col_ = std::clamp(col, 1, COLS);
}

void VirtualScreen::write(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      newline();
      ++i;
      continue;
    }
    const std::size_t n = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
    put(text.substr(i, n));
    i += n;
  }
}

// One cell at the cursor. A cursor behind column 80 goes on to the next row
// only when the next character comes, so that a full row followed by a line
// end takes one row.
void VirtualScreen::put(std::string_view cell) {
  if (col_ > COLS) {
    col_ = 1;
    if (++row_ > ROWS) scroll();
  }
  grid_[row_ - 1][col_ - 1] = std::string(cell);
  ++col_;
  transcript_ += cell;
}

void VirtualScreen::newline() {
  col_ = 1;
  if (++row_ > ROWS) scroll();
  transcript_ += '\n';
}

void VirtualScreen::scroll() {
  grid_.erase(grid_.begin());
  grid_.push_back(blank_row());
  row_ = ROWS;
}

std::optional<std::string> VirtualScreen::read_line() {
  if (script_.empty()) return std::nullopt;
  std::string line = script_.front();
  script_.pop_front();
  write(line);
  newline();
  return line;
}

bool VirtualScreen::wait_key() {
  if (script_.empty()) return false;
  script_.pop_front();
  return true;
}

void VirtualScreen::add_answers(const std::vector<std::string>& lines) {
  script_.insert(script_.end(), lines.begin(), lines.end());
}

std::string VirtualScreen::row(int r) const {
  if (r < 1 || r > ROWS) return "";
  return trim_right(at(r, 1, COLS));
}

std::string VirtualScreen::at(int r, int c, int n) const {
  std::string s;
  if (r < 1 || r > ROWS) return s;
  for (int k = std::max(c, 1); k < c + n && k <= COLS; ++k) s += grid_[r - 1][k - 1];
  return s;
}

std::vector<std::string> VirtualScreen::screens() const {
  std::vector<std::string> all = saved_;
  all.push_back(dump());
  return all;
}

std::string VirtualScreen::dump() const {
  std::string s;
  for (int r = 1; r <= ROWS; ++r) s += row(r) + "\n";
  return s;
}

}  // namespace con
