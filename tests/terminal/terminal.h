// A detached 80 x 25 terminal (tmux on a private socket) running one of the
// built programs, with keys sent to it and its screen read back, row by row.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace terminal_test {

// A shell word that stands for `s` exactly.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Standard output of a shell command; nullopt when it fails.
inline std::optional<std::string> output_of(const std::string& command) {
  std::FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return pclose(p) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

inline bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// The characters of a UTF-8 text, one string each (the banner's light shade
// takes three bytes but one column).
inline std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// The 25 rows of a screen as captured, trailing blanks removed.
class Screen {
 public:
  Screen() : rows_(25) {}
  explicit Screen(const std::string& captured) : rows_(25) {
    std::size_t r = 0, start = 0;
    for (std::size_t end;
         r < rows_.size() && (end = captured.find('\n', start)) != std::string::npos;
         start = end + 1)
      rows_[r++] = captured.substr(start, end - start);
    for (auto& row : rows_) row.erase(row.find_last_not_of(' ') + 1);
  }
  // Row r, counted from 1.
  const std::string& row(int r) const { return rows_.at(r - 1); }
  // The n characters from column c (both from 1) of row r, blank-padded.
  std::string at(int r, int c, int n) const {
    std::vector<std::string> chars = characters(row(r));
    chars.resize(std::max<std::size_t>(chars.size(), c - 1 + n), " ");
    std::string out;
    for (int i = 0; i < n; ++i) out += chars[c - 1 + i];
    return out;
  }
  bool shows(const std::string& text) const {
    for (const auto& r : rows_)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  std::string dump() const {
    std::string out;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      out += (r < 9 ? " " : "") + std::to_string(r + 1) + "|" + rows_[r] + "\n";
    }
    return out;
  }

 private:
  std::vector<std::string> rows_;
};

// One program in its own tmux server, with the server's socket in `dir` and
// `dir` as the program's working directory. The server is ended when the
// object goes, also when a test fails half-way; a program left waiting by a
// crashed test is ended by a time limit, and its server with it.
//
// Started PLAIN, the program runs under a plain sh, which writes its exit
// status to `dir`/exit-status and the terminal's settings after it (stty -a)
// to `dir`/tty-settings; Ctrl-C and Ctrl-\ end the program, not the sh.
// Started from a SHELL, it runs in an interactive bash with job control
// (Ctrl-Z and fg), whose prompt is "$ "; the test types the shell's command
// lines after the program's (echo $? > exit-status for its exit status).
class Terminal {
 public:
  static constexpr auto PATIENCE = std::chrono::seconds(15);
  enum class Start { PLAIN, SHELL };

  Terminal(const std::filesystem::path& dir, const std::string& program,
           Start start = Start::PLAIN)
      : socket_("verda-terminal-" + std::to_string(getpid()) + "-" + std::to_string(++count())),
        dir_(dir) {
    const std::string env = "env TERM=xterm-256color LANG=C.UTF-8 ";
    const std::string command =
        start == Start::PLAIN
            ? "/bin/sh -c " + quote("trap : INT QUIT; " + env + "timeout --foreground 120 " +
                                    quote(program) +
                                    "; s=$?; stty -a > tty-settings; echo $s > exit-status; "
                                    "exec sleep 120")
            : env + "PS1='$ ' HISTFILE=/dev/null timeout --foreground -k 5 120 "
                    "bash --norc --noprofile -i";
    started_ = tmux("-f /dev/null new-session -d -s main -x 80 -y 25 -c " + quote(dir.string()) +
                    " " + command)
                   .has_value();
    // The program is the shell's own job, with no wrapper in between, as a
    // user runs it; the time limit ends the shell, and the terminal's hangup
    // the program.
    if (started_ && start == Start::SHELL) {
      started_ = static_cast<bool>(shell_prompt());
      answer(quote(program));
    }
  }
  ~Terminal() { tmux("kill-server"); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return started_; }

  // Keys as typed, without Enter.
  void type(const std::string& keys) { tmux("send-keys -t main -l " + quote(keys)); }
  // One key by its tmux name: Down, F5, Escape, Left, End, Enter, C-z, C-c, C-\ ...
  void key(const std::string& name) { tmux("send-keys -t main " + quote(name)); }
  // A typed line ended by Enter, then the keys `ahead` in the same go: they
  // wait in the terminal's input queue until the program asks for them.
  void answer(const std::string& line, const std::string& ahead = "") {
    std::string cmd = "send-keys -t main -l " + quote(line) + " \\; send-keys -t main Enter";
    if (!ahead.empty()) cmd += " \\; send-keys -t main -l " + quote(ahead);
    tmux(cmd);
  }

  Screen screen() { return Screen(tmux("capture-pane -p -t main").value_or("")); }

  // Polls the screen until `ready` holds; the screen is then in last().
  testing::AssertionResult wait(const std::string& what,
                                const std::function<bool(const Screen&)>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
      last_ = screen();
      if (ready(last_)) return testing::AssertionSuccess();
      if (std::chrono::steady_clock::now() > deadline)
        return testing::AssertionFailure() << "no " << what << " on the screen:\n" << last_.dump();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  testing::AssertionResult wait_for(const std::string& text) {
    return wait("\"" + text + "\"", [&](const Screen& s) { return s.shows(text); });
  }
  // Waits for the question `prompt` and answers it.
  testing::AssertionResult ask(const std::string& prompt, const std::string& line) {
    testing::AssertionResult shown = wait_for(prompt);
    if (shown) answer(line);
    return shown;
  }
  const Screen& last() const { return last_; }
  // The shell's prompt, alone on its row (SHELL).
  testing::AssertionResult shell_prompt() {
    return wait("the shell's prompt", [](const Screen& s) {
      for (int r = 1; r <= 25; ++r)
        if (s.row(r) == "$") return true;
      return false;
    });
  }

  // The program's exit status once it has ended.
  std::optional<int> exit_status() {
    const auto file = dir_ / "exit-status";
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(file);
      int status;
      if (in >> status) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
  // The words of `stty -a` after the program (PLAIN), once it has ended.
  std::vector<std::string> tty_settings() {
    if (!exit_status()) return {};
    std::ifstream in(dir_ / "tty-settings");
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w.back() == ';' ? w.substr(0, w.size() - 1) : w);
    return words;
  }

 private:
  static int& count() {
    static int n = 0;
    return n;
  }
  std::optional<std::string> tmux(const std::string& args) {
    return output_of("env -u TMUX -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 TMUX_TMPDIR=" +
                     quote(dir_.string()) + " tmux -L " + socket_ + " " + args);
  }
  std::string socket_;
  std::filesystem::path dir_;
  bool started_ = false;
  Screen last_;
};

}  // namespace terminal_test
