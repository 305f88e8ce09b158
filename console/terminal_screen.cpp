// The console on a real terminal: ANSI clear screen and cursor placement,
// answers typed in the terminal's own line mode (it echoes them, Enter
// included), a key wait in non-canonical mode. The terminal settings found at
// the start are put back on every way out: after a key wait, in the
// destructor, and on SIGINT, SIGTERM and SIGHUP.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "console/backends.h"

namespace con {
namespace {

struct termios saved_settings;
volatile sig_atomic_t have_saved = 0;

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3];

void restore_terminal() {
  if (have_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

// Restores the terminal, then dies of the signal as it would have.
void on_signal(int sig) {
  restore_terminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// One byte from the terminal; 0 at the end of input (or a failed read).
int read_byte(char& c) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return 0;
  }
}

void out(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

}  // namespace

TerminalScreen::TerminalScreen() {
  if (tcgetattr(STDIN_FILENO, &saved_settings) == 0) have_saved = 1;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < 3; ++i) {
    sigaction(SIGNALS[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) sigaction(SIGNALS[i], &sa, nullptr);  // keep nohup's
  }
}

TerminalScreen::~TerminalScreen() {
  std::fflush(stdout);
  restore_terminal();
  for (int i = 0; i < 3; ++i) sigaction(SIGNALS[i], &previous[i], nullptr);
  have_saved = 0;
}

void TerminalScreen::clear() { out("\x1b[2J\x1b[H"); }

void TerminalScreen::locate(int row, int col) {
  char seq[32];
  std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", std::clamp(row, 1, ROWS), std::clamp(col, 1, COLS));
  out(seq);
}

void TerminalScreen::write(std::string_view text) { out(text); }

void TerminalScreen::newline() { out("\n"); }

// Read byte by byte, without stdio buffering, so that keys typed ahead of a
// later key wait stay in the terminal's queue. The Enter the terminal echoes
// ends the line on the screen.
std::optional<std::string> TerminalScreen::read_line() {
  std::fflush(stdout);
  restore_terminal();  // the terminal's own line mode with echo
  std::string line;
  char c;
  for (;;) {
    if (read_byte(c) == 0) {
      if (line.empty()) return std::nullopt;
      out("\n");  // the line ended without Enter: end it on the screen
      return line;
    }
    if (c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// One key press, not shown; a key typed ahead counts.
bool TerminalScreen::wait_key() {
  std::fflush(stdout);
  struct termios raw = saved_settings;
  const bool tty = have_saved;
  if (tty) {
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);  // TCSANOW: keep pending input
  }
  char c;
  const int n = read_byte(c);
  restore_terminal();
  return n == 1;
}

}  // namespace con
