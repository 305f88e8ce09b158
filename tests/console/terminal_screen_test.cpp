// The terminal back end on a pseudo-terminal: a child process runs a small
// dialogue through run_program with the terminal as its standard input and
// output, and the test types on the terminal's other side and reads what the
// program writes there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/backends.h"
#include "console/console.h"

namespace {

using namespace std::chrono_literals;

class PtyProgram {
 public:
  // `program` runs in the child; the child's exit status is run_program's,
  // or 9 when the terminal's line mode and echo are not back afterwards.
  explicit PtyProgram(const std::function<void()>& program) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would dump one
      const int fd = open(slave.c_str(), O_RDWR);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      close(master_);
      const int rc = con::run_program("prog", program);
      termios t{};
      tcgetattr(0, &t);
      _exit((t.c_lflag & ICANON) && (t.c_lflag & ECHO) ? rc : 9);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Everything the program wrote, read until `want` has appeared after
  // position `from` of it (or to the end of the output, for an empty
  // `want`), for at most five seconds.
  const std::string& read_until(const std::string& want, std::size_t from = 0) {
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < deadline;) {
      if (!want.empty() && seen_.find(want, from) != std::string::npos) break;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;  // the child has closed the terminal
      seen_.append(buf, static_cast<std::size_t>(n));
    }
    return seen_;
  }
  const std::string& seen() const { return seen_; }

  termios settings() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  // Waits up to five seconds until the terminal is (or is not) in its own
  // line mode with echo.
  bool line_mode(bool wanted) const {
    for (int i = 0; i < 500; ++i) {
      const termios t = settings();
      if (((t.c_lflag & ICANON) && (t.c_lflag & ECHO)) == wanted) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // The child's wait status once it has ended.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return status;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string seen_;
};

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

TEST(TerminalScreen, EscapesOnTheScreenAnswersEchoedAndSettingsBackAtTheEnd) {
  PtyProgram p([] {
    con::cls();
    con::locate(3, 5);
    const std::string a = con::ask_text("Q");
    con::wait_any_key();
    con::println("GOT " + a);
  });
  ASSERT_TRUE(p.started());
  p.read_until("Q? ");
  // Keys are not echoed by the terminal while the program runs.
  EXPECT_TRUE(p.line_mode(false));
  p.type("abc\n");
  p.read_until("abc\r\n");
  p.type("k");
  p.read_until("");
  EXPECT_EQ(exit_code(p.wait()), 0);
  const std::string& seen = p.seen();
  EXPECT_EQ(seen.substr(0, 16), "\x1b[2J\x1b[H\x1b[3;5HQ? ");
  // The answer's echo and its Enter end its line; no second line end.
  EXPECT_NE(seen.find("Q? abc\r\nGOT abc\r\n"), std::string::npos) << testing::PrintToString(seen);
}

// A key at a key wait, then the answer "abc" to a question.
struct KeyCase {
  const char* name;
  std::string key;
  bool typed_ahead;  // the answer typed with the key, before the key wait ends
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyWait : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyWait, TakesTheWholeKeyAndNothingOfTheAnswer) {
  const KeyCase& c = GetParam();
  PtyProgram p([] {
    con::wait_any_key();
    const std::string a = con::ask_text("Q");
    con::println("GOT [" + a + "]");
  });
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.line_mode(false));
  if (c.typed_ahead) {
    p.type(c.key + "abc\n");
  } else {
    p.type(c.key);
    p.read_until("Q? ");
    p.type("abc\n");
  }
  EXPECT_NE(p.read_until("]").find("GOT [abc]"), std::string::npos)
      << testing::PrintToString(p.seen());
  EXPECT_EQ(exit_code(p.wait()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyWait,
    testing::Values(KeyCase{"Down", "\x1b[B", true}, KeyCase{"DownInKeypadMode", "\x1bOB", true},
                    KeyCase{"F5", "\x1b[15~", true}, KeyCase{"CtrlRight", "\x1b[1;5C", true},
                    KeyCase{"LinuxConsoleF1", "\x1b[[A", true}, KeyCase{"AltX", "\x1bx", true},
                    KeyCase{"LetterWithAccent", "\xc3\xa9", true},
                    KeyCase{"EscAlone", "\x1b", false}, KeyCase{"Letter", "k", true}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Keys typed at a question and the answer they give.
struct EditCase {
  const char* name;
  std::string keys, answer;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class AnswerLine : public testing::TestWithParam<EditCase> {};

TEST_P(AnswerLine, IsEditedByTheKeys) {
  const EditCase& c = GetParam();
  PtyProgram p([] {
    const std::string a = con::ask_text("Q");
    con::println("GOT [" + a + "]");
  });
  ASSERT_TRUE(p.started());
  p.read_until("Q? ");
  p.type(c.keys + "\n");
  EXPECT_NE(p.read_until("]").find("GOT [" + c.answer + "]"), std::string::npos)
      << testing::PrintToString(p.seen());
  EXPECT_EQ(exit_code(p.wait()), 0);
}

const std::string LEFT = "\x1b[D", RIGHT = "\x1b[C", HOME = "\x1b[H", END = "\x1b[F",
                  DEL = "\x1b[3~", BACKSPACE = "\x7f";

INSTANTIATE_TEST_SUITE_P(
    Keys, AnswerLine,
    testing::Values(
        EditCase{"Plain", "SITE", "SITE"},
        EditCase{"LeftInserts", "SIE" + LEFT + "T", "SITE"},
        EditCase{"LeftInKeypadMode", "SIE\x1bODT", "SITE"},
        EditCase{"RightMovesBack", "SE" + LEFT + LEFT + RIGHT + "IT", "SITE"},
        EditCase{"HomeAndEnd", "IT" + HOME + "S" + END + "E", "SITE"},
        EditCase{"HomeAndEndAsSentByTheLinuxConsole", "IT\x1b[1~S\x1b[4~E", "SITE"},
        EditCase{"DeleteUnderTheCursor", "SXITE" + HOME + RIGHT + DEL, "SITE"},
        EditCase{"BackspaceBeforeTheCursor", "SIXTE" + LEFT + LEFT + BACKSPACE, "SITE"},
        EditCase{"BackspaceAsCtrlH", "SITX\bE", "SITE"},
        EditCase{"BackspaceTakesAWholeCharacter", "SIT\xc3\xa9" + BACKSPACE + "E", "SITE"},
        EditCase{"EditsAtTheEdgesDoNothing", LEFT + BACKSPACE + "SITE" + RIGHT + DEL, "SITE"},
        EditCase{"CtrlUClearsTheAnswer", "WRONG\x15SITE", "SITE"},
        EditCase{"OtherKeysAreIgnored",
                 "S\x1b[AI\x1b[B\x1b[5~T\x1b[15~\x1bOP\x1b[2~\tE\x01", "SITE"},
        EditCase{"UpperAndLowerCaseAndDigitsAsTyped", "Site 88", "Site 88"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(TerminalScreen, CtrlDOnAnEmptyAnswerEndsTheInput) {
  PtyProgram p([] { con::ask_text("Q"); });
  ASSERT_TRUE(p.started());
  p.read_until("Q? ");
  p.type("\x04");
  EXPECT_NE(p.read_until("standard input").find("prog: Input past end of file: standard input"),
            std::string::npos)
      << testing::PrintToString(p.seen());
  EXPECT_EQ(exit_code(p.wait()), 1);
}

class FatalSignal : public testing::TestWithParam<int> {};

// The program dies of the signal, as it would without a terminal back end
// (a shell shows 128 + the signal's number), and the terminal is as it was.
TEST_P(FatalSignal, EndsTheProgramWithTheTerminalRestored) {
  PtyProgram p([] { con::ask_text("Q"); });
  ASSERT_TRUE(p.started());
  p.read_until("Q? ");
  ASSERT_TRUE(p.line_mode(false));
  kill(p.pid(), GetParam());
  const int status = p.wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), GetParam());
  const termios t = p.settings();
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal, testing::Values(SIGINT, SIGQUIT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// Without a shell's job control (here the program leads its own session)
// the system drops the stop; the terminal goes back to the program's mode
// and the screen is drawn again all the same. The stop and fg in a shell are
// tested in tests/terminal.
TEST(TerminalScreen, StopSignalWithoutAShellLeavesTheProgramWorking) {
  PtyProgram p([] {
    con::cls();
    con::locate(3, 5);
    const std::string a = con::ask_text("Q");
    con::println("GOT [" + a + "]");
  });
  ASSERT_TRUE(p.started());
  p.read_until("Q? ");
  p.type("ab");
  const std::size_t before = p.read_until("Q? ab").size();
  kill(p.pid(), SIGTSTP);
  // The screen again: cleared, the row as it was, the cursor behind "ab".
  p.read_until("\x1b[3;10H", before);
  EXPECT_NE(p.seen().find("\x1b[2J\x1b[3;1H    Q? ab\x1b[3;10H", before), std::string::npos)
      << testing::PrintToString(p.seen().substr(before));
  EXPECT_TRUE(p.line_mode(false));
  p.type("c\n");
  EXPECT_NE(p.read_until("]").find("GOT [abc]"), std::string::npos);
  EXPECT_EQ(exit_code(p.wait()), 0);
}

}  // namespace
