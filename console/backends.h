// The three back ends of the console and the common program entry.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"

namespace con {

// A virtual 80 x 25 screen for tests. Answers and key presses are taken from
// a script, one line each; an answer is echoed after its prompt. Text past
// column 80 wraps, writing below row 25 scrolls.
class VirtualScreen : public Screen {
 public:
  explicit VirtualScreen(std::vector<std::string> script = {});

  void clear() override;
  void locate(int row, int col) override;
  void write(std::string_view text) override;
  void newline() override;
  std::optional<std::string> read_line() override;
  bool wait_key() override;

  void add_answers(const std::vector<std::string>& lines);
  // Row r (1..25) as shown now, trailing blanks removed.
  std::string row(int r) const;
  // The text at row r from column c (1-based) of length n.
  std::string at(int r, int c, int n) const;
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  // Every character written since the start, with "\n" for line ends and
  // "\f" for each clear screen: what the user saw, in order.
  const std::string& transcript() const { return transcript_; }
  // Each screen as it stood just before it was cleared (and the present one
  // last), for tests of screens that a later clear wipes; a screen that was
  // blank when cleared is left out.
  std::vector<std::string> screens() const;
  // The present screen: 25 rows as row() gives them (trailing blanks
  // removed), each followed by "\n".
  std::string dump() const;
  std::size_t answers_left() const { return script_.size(); }

 private:
  void put(std::string_view cell);
  void scroll();
  std::vector<std::vector<std::string>> grid_;  // [row][col], one character each
  std::vector<std::string> saved_;
  std::deque<std::string> script_;
  std::string transcript_;
  int row_ = 1, col_ = 1;
};

// Plain streams (pipes and files): no escape sequences; answers are echoed
// after their prompts; a cleared screen starts on a fresh line; a line
// rewritten in place (the daily progress line) is shown once, as last written.
// A key press is one input line.
class StreamScreen : public Screen {
 public:
  StreamScreen(std::FILE* in, std::FILE* out);
  ~StreamScreen() override;
  void clear() override;
  void locate(int row, int col) override;
  void write(std::string_view text) override;
  void newline() override;
  std::optional<std::string> read_line() override;
  bool wait_key() override;

 private:
  void flush_pending();
  void emit(std::string_view s);
  std::FILE* in_;
  std::FILE* out_;
  bool at_line_start_ = true;
  // Lines written after cursor placements, held back until the next clear,
  // question or key wait, so that a line rewritten at the same place (the
  // daily progress line, running counts) shows once, as last written.
  struct Held {
    int row, col;
    std::string text;
  };
  std::vector<Held> held_;
  std::size_t current_ = 0;  // the entry being written, when held_ is not empty
};

// A real terminal: ANSI clear screen and cursor placement; the terminal
// echoes answers; a key wait reads one key press without Enter. The terminal
// settings are restored on every way out.
class TerminalScreen : public Screen {
 public:
  TerminalScreen();
  ~TerminalScreen() override;
  void clear() override;
  void locate(int row, int col) override;
  void write(std::string_view text) override;
  void newline() override;
  std::optional<std::string> read_line() override;
  bool wait_key() override;
};

// Runs a program's dialogue on the back end that suits standard input and
// output, reports a fatal file error on standard error ("<program>: <fault>:
// <file>") and returns the exit status.
int run_program(const char* program, const std::function<void()>& dialogue);

}  // namespace con
