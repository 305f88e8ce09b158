// The virtual 80 x 25 screen of the tests: the screen's cells, scripted
// answers and a transcript.
#include "console/backends.h"

namespace con {

VirtualScreen::VirtualScreen(std::vector<std::string> script)
    : script_(script.begin(), script.end()) {}

// A blank screen that is cleared (the first clear of a program) is not kept:
// it showed nothing.
void VirtualScreen::clear() {
  const std::string shown = dump();
  if (shown.find_first_not_of('\n') != std::string::npos) saved_.push_back(shown);
  cells_.clear();
  transcript_ += '\f';
}

void VirtualScreen::locate(int row, int col) { cells_.locate(row, col); }

void VirtualScreen::write(std::string_view text) {
  cells_.write(text);
  transcript_ += text;
}

void VirtualScreen::newline() {
  cells_.newline();
  transcript_ += '\n';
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

std::vector<std::string> VirtualScreen::screens() const {
  std::vector<std::string> all = saved_;
  all.push_back(dump());
  return all;
}

}  // namespace con
