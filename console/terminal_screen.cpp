// The console on a real terminal: ANSI clear screen and cursor placement.
// While the program runs the terminal is in a mode without line editing and
// echo, with the keyboard signals kept (Ctrl-C, Ctrl-\, Ctrl-Z): keys typed
// ahead wait unseen in the terminal's queue, a key wait takes one key press,
// and an answer is echoed and edited here. A key press is read whole, so that
// a cursor or function key (an escape sequence) is one key.
//
// The terminal settings found at the start are put back at the end, on
// SIGINT, SIGQUIT, SIGTERM and SIGHUP (the program then dies of the signal,
// as it would have), and before a stop (Ctrl-Z). When the program continues
// (fg), its mode is set again and the screen is drawn again from a copy of
// what it showed.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "console/backends.h"

namespace con {
namespace {

constexpr char ESC = '\x1b';
// How long the rest of an escape sequence may take to come: an Esc followed
// by nothing within this time is the Esc key alone.
constexpr int ESCAPE_WAIT_MS = 100;
// Longer sequences are not keys; their rest is taken as typed characters.
constexpr std::size_t MAX_SEQUENCE = 16;
// An answer never pushes its own start off the screen.
constexpr std::size_t MAX_ANSWER = COLS * (ROWS - 1);

struct termios saved_settings;
volatile sig_atomic_t have_saved = 0;
volatile sig_atomic_t continued = 0;

constexpr int SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};
constexpr int SIGNAL_COUNT = sizeof SIGNALS / sizeof SIGNALS[0];
struct sigaction previous[SIGNAL_COUNT];

// The settings found at the start, unless a shell has taken the terminal
// over already (a wrapper between it and the program stopped first): the
// shell then sets its own. SIGTTOU is held so that setting the terminal
// never stops the program half-way through a signal handler.
void restore_terminal() {
  if (!have_saved) return;
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  if (foreground != -1 && foreground != getpgrp()) return;
  sigset_t ttou, others;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &others);
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
  sigprocmask(SIG_SETMASK, &others, nullptr);
}

// Keys are read one by one, unseen; the keyboard signals stay.
void enter_key_mode() {
  if (!have_saved) return;
  struct termios keys = saved_settings;
  keys.c_lflag &= ~(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &keys);  // TCSANOW: keep the keys typed ahead
}

// Restores the terminal, then dies of the signal as it would have.
void on_fatal_signal(int sig) {
  restore_terminal();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns
}

struct sigaction handler_for(int sig);

// Restores the terminal and stops; runs on when continued. A program
// continued before it got to stop (a wrapper between it and the shell
// stopped first, and fg came quickly) does not stop. (The system drops the
// stop in a process group that no shell controls: the terminal is then set
// again all the same.)
void on_stop(int) {
  const int saved_errno = errno;
  continued = 0;
  restore_terminal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  if (!continued) raise(SIGTSTP);
  const struct sigaction again = handler_for(SIGTSTP);
  sigaction(SIGTSTP, &again, nullptr);
  continued = 1;
  errno = saved_errno;
}

// The mode and the screen are set again outside the handler, at the next
// output or key read (a read waiting for a key is interrupted by the signal).
void on_continue(int) { continued = 1; }

struct sigaction handler_for(int sig) {
  struct sigaction sa {};
  sa.sa_handler = sig == SIGTSTP ? on_stop : sig == SIGCONT ? on_continue : on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a waiting read returns to see `continued`
  return sa;
}

void out(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

std::string cursor_to(int row, int col) {
  char seq[32];
  std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", std::clamp(row, 1, ROWS), std::clamp(col, 1, COLS));
  return seq;
}

// A special character of the terminal's settings (Backspace, Ctrl-U, Ctrl-D).
bool is_special(char c, int which) {
  return have_saved && saved_settings.c_cc[which] != _POSIX_VDISABLE &&
         static_cast<cc_t>(c) == saved_settings.c_cc[which];
}

enum class Edit { NONE, LEFT, RIGHT, HOME, END, DELETE };

// The editing key an escape sequence stands for, in the forms that xterm,
// tmux and the Linux console send (CSI or SS3, with or without modifiers).
Edit edit_key(const std::string& seq) {
  if (seq.size() < 3 || (seq[1] != '[' && seq[1] != 'O') || seq[2] == '[') return Edit::NONE;
  switch (seq.back()) {
    case 'D': return Edit::LEFT;
    case 'C': return Edit::RIGHT;
    case 'H': return Edit::HOME;
    case 'F': return Edit::END;
    case '~': break;
    default: return Edit::NONE;
  }
  if (seq[1] != '[') return Edit::NONE;
  switch (std::atoi(seq.c_str() + 2)) {  // ESC [ n ~, and ESC [ n ; modifier ~
    case 1: case 7: return Edit::HOME;
    case 4: case 8: return Edit::END;
    case 3: return Edit::DELETE;
    default: return Edit::NONE;
  }
}

std::string joined(const std::vector<std::string>& chars) {
  std::string s;
  for (const std::string& c : chars) s += c;
  return s;
}

}  // namespace

TerminalScreen::TerminalScreen() {
  if (tcgetattr(STDIN_FILENO, &saved_settings) == 0) have_saved = 1;
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    sigaction(SIGNALS[i], nullptr, &previous[i]);
    const struct sigaction sa = handler_for(SIGNALS[i]);
    if (previous[i].sa_handler != SIG_IGN) sigaction(SIGNALS[i], &sa, nullptr);  // keep nohup's
  }
  enter_key_mode();
}

TerminalScreen::~TerminalScreen() {
  std::fflush(stdout);
  restore_terminal();
  for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(SIGNALS[i], &previous[i], nullptr);
  have_saved = 0;
  continued = 0;
}

void TerminalScreen::clear() {
  resume_after_stop();
  out("\x1b[2J\x1b[H");
  shown_.clear();
}

void TerminalScreen::locate(int row, int col) {
  resume_after_stop();
  out(cursor_to(row, col));
  shown_.locate(row, col);
}

void TerminalScreen::write(std::string_view text) {
  resume_after_stop();
  out(text);
  shown_.write(text);
}

void TerminalScreen::newline() {
  resume_after_stop();
  out("\n");
  shown_.newline();
}

void TerminalScreen::resume_after_stop() {
  if (!continued) return;
  continued = 0;
  enter_key_mode();
  redraw();
}

// The screen as the copy has it, and the cursor where it was.
void TerminalScreen::redraw() {
  out("\x1b[2J");
  for (int r = 1; r <= ROWS; ++r) {
    const std::string text = shown_.row(r);
    if (!text.empty()) out(cursor_to(r, 1) + text);
  }
  const int r = shown_.cursor_row(), c = shown_.cursor_col();
  if (c > COLS)  // behind a full row: its last character again, so that the next one wraps
    out(cursor_to(r, COLS) + shown_.at(r, COLS, 1));
  else
    out(cursor_to(r, c));
  std::fflush(stdout);
}

// Screen places counted from 0 at row 1, column 1, row by row; the place
// behind a full row is the first of the next row.
long TerminalScreen::position() const {
  return static_cast<long>(shown_.cursor_row() - 1) * COLS + (shown_.cursor_col() - 1);
}

void TerminalScreen::place(long p) { locate(static_cast<int>(p / COLS) + 1, static_cast<int>(p % COLS) + 1); }

// Writes the answer from character `from` on and `blanks` blanks over
// characters removed from its end, then puts the cursor before character
// `cursor`. `start`, the place of the answer's first character, is found
// again from where the writing ended: a long answer may have scrolled the
// screen.
void TerminalScreen::show_answer(const std::vector<std::string>& answer, std::size_t from,
                                 std::size_t blanks, std::size_t cursor, long& start) {
  if (start + static_cast<long>(from) != position()) place(start + static_cast<long>(from));
  std::vector<std::string> rest(answer.begin() + static_cast<long>(from), answer.end());
  write(joined(rest) + std::string(blanks, ' '));
  start = position() - static_cast<long>(answer.size() + blanks);
  if (start + static_cast<long>(cursor) != position()) place(start + static_cast<long>(cursor));
}

// A typed answer, edited on its line: characters go in before the cursor;
// Left, Right, Home and End move it; Backspace and Delete remove the
// character before or under it; the terminal's kill key (Ctrl-U) clears the
// answer. Other keys are ignored. Enter ends the answer and its line; the
// terminal's end-of-file key (Ctrl-D) on an empty answer ends the input.
std::optional<std::string> TerminalScreen::read_line() {
  std::vector<std::string> answer;  // one character each
  std::size_t at = 0;               // the cursor, before answer[at]
  long start = position();
  for (;;) {
    const Key key = read_key();
    const char c = key.bytes.empty() ? 0 : key.bytes[0];
    if (key.kind == Key::END || (key.kind == Key::CONTROL && c == '\n') ||
        (key.kind == Key::CONTROL && c == '\r')) {
      if (key.kind == Key::END && answer.empty()) return std::nullopt;
      // The line ends behind the answer: its last character is written again
      // when the cursor stands before it, so that a full row wraps as typed.
      if (at < answer.size()) show_answer(answer, answer.size() - 1, 0, answer.size(), start);
      newline();
      return joined(answer);
    }
    if (key.kind == Key::TEXT && answer.size() < MAX_ANSWER) {
      answer.insert(answer.begin() + static_cast<long>(at), key.bytes);
      ++at;
      show_answer(answer, at - 1, 0, at, start);
    } else if (key.kind == Key::CONTROL) {
      if ((c == '\x7f' || c == '\b' || is_special(c, VERASE)) && at > 0) {
        answer.erase(answer.begin() + static_cast<long>(--at));
        show_answer(answer, at, 1, at, start);
      } else if (is_special(c, VKILL)) {
        const std::size_t removed = answer.size();
        answer.clear();
        at = 0;
        show_answer(answer, 0, removed, 0, start);
      } else if (is_special(c, VEOF) && answer.empty()) {
        return std::nullopt;
      }
    } else if (key.kind == Key::ESCAPE) {
      switch (edit_key(key.bytes)) {
        case Edit::LEFT: if (at > 0) --at; break;
        case Edit::RIGHT: if (at < answer.size()) ++at; break;
        case Edit::HOME: at = 0; break;
        case Edit::END: at = answer.size(); break;
        case Edit::DELETE:
          if (at < answer.size()) {
            answer.erase(answer.begin() + static_cast<long>(at));
            show_answer(answer, at, 1, at, start);
          }
          break;
        case Edit::NONE: break;
      }
      if (start + static_cast<long>(at) != position()) place(start + static_cast<long>(at));
    }
  }
}

// One key press, not shown; a key typed ahead counts.
bool TerminalScreen::wait_key() { return read_key().kind != Key::END; }

// One byte of input: 1 when read, 0 at the end of the input, -1 when none
// came within `wait_ms` (-1: no limit). What was written is shown first.
int TerminalScreen::read_byte(char& c, int wait_ms) {
  if (ahead_ >= 0) {
    c = static_cast<char>(ahead_);
    ahead_ = -1;
    return 1;
  }
  // The stop and continue signals are held while `continued` is looked at
  // and let in only by the wait itself: one that came between the two would
  // leave the wait blind to it.
  sigset_t stops, others;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTSTP);
  sigaddset(&stops, SIGCONT);
  const timespec limit{wait_ms / 1000, (wait_ms % 1000) * 1000000L};
  for (;;) {
    sigprocmask(SIG_BLOCK, &stops, &others);
    resume_after_stop();
    std::fflush(stdout);
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int ready = ppoll(&p, 1, wait_ms < 0 ? nullptr : &limit, &others);
    sigprocmask(SIG_SETMASK, &others, nullptr);
    if (ready == 0) return -1;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) return 1;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return 0;
  }
}

// A key: a character (one byte, or one UTF-8 sequence), a control byte, or
// an escape sequence.
TerminalScreen::Key TerminalScreen::read_key() {
  char c;
  if (read_byte(c, -1) != 1) return {Key::END, {}};
  Key key{Key::TEXT, std::string(1, c)};
  const auto u = static_cast<unsigned char>(c);
  if (c == ESC) {
    key.kind = Key::ESCAPE;
    read_escape(key.bytes);
  } else if (u < 0x20 || u == 0x7f) {
    key.kind = Key::CONTROL;
  } else {
    for (const std::size_t n = utf8_length(u); key.bytes.size() < n;) {
      if (read_byte(c, ESCAPE_WAIT_MS) != 1) break;
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {  // not a continuation: a key of its own
        ahead_ = static_cast<unsigned char>(c);
        break;
      }
      key.bytes += c;
    }
  }
  return key;
}

// The rest of an escape sequence after its ESC: a CSI sequence (ESC [,
// parameter and intermediate bytes, one final byte from @ to ~; the Linux
// console's function keys are ESC [ [ and a letter), an SS3 sequence (ESC O
// and one byte), or ESC and one character (Alt and a key). The Esc key alone
// is an ESC that nothing follows within ESCAPE_WAIT_MS, or another ESC.
void TerminalScreen::read_escape(std::string& bytes) {
  char c;
  if (read_byte(c, ESCAPE_WAIT_MS) != 1) return;
  if (c == ESC) {
    ahead_ = ESC;
    return;
  }
  bytes += c;
  if (c == 'O') {
    if (read_byte(c, ESCAPE_WAIT_MS) == 1) bytes += c;
    return;
  }
  if (c != '[') return;
  while (bytes.size() < MAX_SEQUENCE && read_byte(c, ESCAPE_WAIT_MS) == 1) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7e) {  // cannot be part of the sequence: a key of its own
      ahead_ = u;
      return;
    }
    bytes += c;
    if (u >= 0x40 && !(bytes.size() == 3 && c == '[')) return;  // the final byte
  }
}

}  // namespace con
