// The console operations on the back end in use, and the keyboard questions.
#include "console/console.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "console/backends.h"
#include "console/files.h"
#include "console/text.h"

namespace con {
namespace {

Screen* current = nullptr;

[[noreturn]] void input_ended() { fatal("Input past end of file", "standard input"); }

// The prompt, "? " and one typed line (echoed and ended by the back end).
std::string ask_line(std::string_view prompt) {
  print(prompt);
  print("? ");
  std::optional<std::string> line = screen().read_line();
  if (!line) input_ended();
  return *line;
}

void redo() { println("Redo from start"); }

// One number item of a typed answer: a whole number whose value a float can
// hold (a number beyond the float range is refused like a text, so that no
// infinite value reaches a model quantity).
bool number_item(std::string_view text, double& value) {
  return whole_number(text, value) && std::fabs(value) <= FLT_MAX;
}

}  // namespace

void use(Screen& s) { current = &s; }

Screen& screen() {
  if (!current) {
    // Nothing chosen yet (a tool or test without run_program): plain streams.
    static StreamScreen standard(stdin, stdout);
    current = &standard;
  }
  return *current;
}

void cls() { screen().clear(); }
void locate(int row, int col) { screen().locate(row, col); }
void print(std::string_view text) { screen().write(text); }

void println(std::string_view text) {
  if (!text.empty()) screen().write(text);
  screen().newline();
}

void print_number(float value) { print(screen_number(value)); }
void println_number(float value) { println(screen_number(value)); }
void print_picture(std::string_view pic, double value) { print(picture(pic, value)); }

// A text item: blanks around it removed; a comma ends it unless it is in
// double quotes, which are removed.
std::string ask_text(std::string_view prompt) {
  const std::string t = trim(ask_line(prompt));
  if (!t.empty() && t[0] == '"') {
    const std::size_t close = t.find('"', 1);
    return t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return trim(t.substr(0, t.find(',')));
}

// One number; the empty line gives 0. An empty item before a comma also
// gives 0; anything after the comma is a second item and refused.
double ask_number(std::string_view prompt) {
  for (;;) {
    const std::string line = ask_line(prompt);
    const std::size_t comma = line.find(',');
    const std::string item = trim(line.substr(0, comma));
    const bool extra = comma != std::string::npos && !trim(line.substr(comma + 1)).empty();
    double value = 0;
    if (!extra && (item.empty() || number_item(item, value))) return value;
    redo();
  }
}

// Two numbers separated by one comma; a line without both is refused.
void ask_two_numbers(std::string_view prompt, double& first, double& second) {
  for (;;) {
    const std::string line = ask_line(prompt);
    const std::size_t comma = line.find(',');
    double a = 0, b = 0;
    if (comma != std::string::npos && number_item(line.substr(0, comma), a) &&
        number_item(line.substr(comma + 1), b)) {
      first = a;
      second = b;
      return;
    }
    redo();
  }
}

bool ask_yes(std::string_view prompt) { return is_yes(ask_text(prompt)); }

void wait_any_key() {
  if (!screen().wait_key()) input_ended();
}

}  // namespace con
