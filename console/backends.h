// The three back ends of the console and the common program entry.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace con {

// Bytes of the UTF-8 sequence that starts with byte `c` (1 for a stray
// continuation byte, so that every byte lands somewhere).
std::size_t utf8_length(unsigned char c);

// What an 80 x 25 screen shows: a grid of character cells (a UTF-8 sequence
// fills one cell) and the cursor. Text past column 80 wraps, writing below
// row 25 scrolls.
class Cells {
 public:
  Cells();
  void clear();
  void locate(int row, int col);
  void write(std::string_view text);  // "\n" ends the line
  void newline();
  // Row r (1..25) as shown now, trailing blanks removed.
  std::string row(int r) const;
  // The text at row r from column c (1-based) of length n.
  std::string at(int r, int c, int n) const;
  // 25 rows as row() gives them, each followed by "\n".
  std::string dump() const;
  int cursor_row() const { return row_; }
  // 81 behind a full row, until the next character moves it on.
  int cursor_col() const { return col_; }

 private:
  void put(std::string_view cell);
  void scroll();
  std::vector<std::vector<std::string>> grid_;  // [row][col], one character each
  int row_ = 1, col_ = 1;
};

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
  std::string row(int r) const { return cells_.row(r); }
  // The text at row r from column c (1-based) of length n.
  std::string at(int r, int c, int n) const { return cells_.at(r, c, n); }
  int cursor_row() const { return cells_.cursor_row(); }
  int cursor_col() const { return cells_.cursor_col(); }
  // Every character written since the start, with "\n" for line ends and
  // "\f" for each clear screen: what the user saw, in order.
  const std::string& transcript() const { return transcript_; }
  // Each screen as it stood just before it was cleared (and the present one
  // last), for tests of screens that a later clear wipes; a screen that was
  // blank when cleared is left out.
  std::vector<std::string> screens() const;
  // The present screen: 25 rows as row() gives them (trailing blanks
  // removed), each followed by "\n".
  std::string dump() const { return cells_.dump(); }
  std::size_t answers_left() const { return script_.size(); }

 private:
  Cells cells_;
  std::vector<std::string> saved_;
  std::deque<std::string> script_;
  std::string transcript_;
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

// A real terminal: ANSI clear screen and cursor placement. The terminal is
// in a mode without line editing and echo while the program runs: a key wait
// takes one key press (a cursor or function key is one key), and answers are
// echoed and edited here (Left, Right, Home, End, Delete, Backspace, Ctrl-U;
// other keys are ignored). A copy of what the screen shows is kept, so that
// the screen is drawn again when the program continues after a stop (Ctrl-Z,
// fg). The terminal settings found at the start are put back on every way
// out and before a stop.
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

 private:
  // One key press as the terminal sends it.
  struct Key {
    enum Kind { END, TEXT, CONTROL, ESCAPE } kind;
    std::string bytes;  // a character, a control byte, or ESC and the rest of a sequence
  };
  void resume_after_stop();
  void redraw();
  void place(long position);  // row and column from a position counted from 0
  long position() const;      // of the cursor
  void show_answer(const std::vector<std::string>& answer, std::size_t from,
                   std::size_t blanks, std::size_t cursor, long& start);
  int read_byte(char& c, int wait_ms);
  Key read_key();
  void read_escape(std::string& bytes);
  Cells shown_;
  int ahead_ = -1;  // a byte read and not yet taken
};

// Runs a program's dialogue on the back end that suits standard input and
// output, reports a fatal file error on standard error ("<program>: <fault>:
// <file>") and returns the exit status.
int run_program(const char* program, const std::function<void()>& dialogue);

// A program's own part of its --help text: what it does and which files it
// reads and writes, and an example of a scripted run.
struct Help {
  std::string_view text, example;
};

// The command line of a program that takes no arguments: "--help" prints
// what the program does, "--version" its version, both with exit status 0;
// anything else is a one-line usage error with exit status 2.
int command_line(const char* program, const Help& help, int argc, char** argv);

}  // namespace con
