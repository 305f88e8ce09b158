// The text console of the three programs: one interface, three back ends
// (a real terminal, plain streams for scripts, a virtual 80 x 25 screen for
// tests). Procedures write through the free functions below, which act on the
// back end in use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace con {

constexpr int ROWS = 25;
constexpr int COLS = 80;

class Screen {
 public:
  virtual ~Screen() = default;
  // Blank the screen; the cursor goes to row 1, column 1.
  virtual void clear() = 0;
  // Rows and columns count from 1.
  virtual void locate(int row, int col) = 0;
  // Text without line ends; past column 80 it continues on the next row.
  virtual void write(std::string_view text) = 0;
  // End the present line: the cursor goes to column 1 of the next row.
  virtual void newline() = 0;
  // One typed line without its line end, which the back end has already put
  // on the screen together with the echo of the answer. nullopt once the
  // keyboard input has ended.
  virtual std::optional<std::string> read_line() = 0;
  // Wait for one key press and take it away; false once the input has ended.
  virtual bool wait_key() = 0;
};

// The back end the free functions act on.
void use(Screen& screen);
Screen& screen();

void cls();
void locate(int row, int col);
void print(std::string_view text);                 // write text, stay on the line
void println(std::string_view text = {});          // write text, end the line
void print_number(float value);                    // screen number form, stay
void println_number(float value);                  // screen number form, end the line
void print_picture(std::string_view pic, double value);

// "ask": the prompt, "? ", one typed line. A refused number answer gets the
// line "Redo from start" and the whole question again. The end of keyboard
// input is the fatal error "Input past end of file".
std::string ask_text(std::string_view prompt);     // one text item
double ask_number(std::string_view prompt);        // one number; empty line gives 0
void ask_two_numbers(std::string_view prompt, double& first, double& second);
bool ask_yes(std::string_view prompt);             // ask_text, then is_yes

// Wait for any key; the key is discarded.
void wait_any_key();

}  // namespace con
