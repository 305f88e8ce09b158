// The program entry: exit status and the fatal message, on plain streams and
// on a terminal (a pseudo-terminal), each run in a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "console/backends.h"
#include "console/files.h"
#include "tests/support.h"

namespace {

using testing_support::TempDir;

struct Outcome {
  int status;
  std::string out, err;
};

// Runs `program` through run_program in a child with the given standard
// input and standard output and error in files.
Outcome run_piped(const std::string& input, const std::function<void()>& program) {
  TempDir dir;
  const std::string in = dir.write("in", input), out = dir.file("out"), err = dir.file("err");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open(in.c_str(), O_RDONLY), 0);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    _exit(con::run_program("prog", program));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("out"), dir.read("err")};
}

TEST(RunProgram, FatalFileErrorIsReportedOnStandardError) {
  const Outcome r = run_piped("", [] {
    con::println("LOADING");
    con::InFile f("/no/such/dir/SITE1990.DAT");
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "LOADING\n");
  EXPECT_EQ(r.err, "prog: Path not found: /no/such/dir/SITE1990.DAT\n");
}

TEST(RunProgram, EndOfKeyboardInputIsFatal) {
  const Outcome r = run_piped("abc\n", [] { con::ask_number("YEAR"); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "YEAR? abc\nRedo from start\nYEAR? ");
  EXPECT_EQ(r.err, "prog: Input past end of file: standard input\n");
}

TEST(RunProgram, NormalEndAndProgramExit) {
  const Outcome done = run_piped("", [] {
    con::locate(10, 3);
    con::print("DONE");  // held by the stream back end until the end
  });
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.out, "  DONE");
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(run_piped("", [] { throw con::ProgramExit{3}; }).status, 3);
}

// Reads from the pseudo-terminal's master side until `want` has appeared
// (or everything, for an empty `want`), for at most five seconds.
std::string read_master(int fd, std::string& seen, const std::string& want) {
  for (int waited = 0; waited < 5000;) {
    if (!want.empty() && seen.find(want) != std::string::npos) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      waited += 100;
      continue;
    }
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;  // the child has closed the terminal
    seen.append(buf, static_cast<std::size_t>(n));
  }
  return seen;
}

TEST(RunProgram, TerminalGetsEscapesAndItsSettingsBack) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int fd = open(slave.c_str(), O_RDWR);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    close(master);
    const int rc = con::run_program("prog", [] {
      con::cls();
      con::locate(3, 5);
      const std::string a = con::ask_text("Q");
      con::wait_any_key();
      con::println("GOT " + a);
    });
    termios t{};
    tcgetattr(0, &t);
    const bool restored = (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
    _exit(rc == 0 && restored ? 0 : 9);
  }
  std::string seen;
  read_master(master, seen, "Q? ");
  ASSERT_EQ(write(master, "abc\n", 4), 4);
  read_master(master, seen, "abc");
  // The key goes in once the key wait has left the line mode (the master
  // side shows the terminal's settings), so that it is not echoed.
  termios t{};
  for (int i = 0; i < 500 && tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON); ++i) usleep(10000);
  EXPECT_FALSE(t.c_lflag & ECHO);
  ASSERT_EQ(write(master, "k", 1), 1);
  read_master(master, seen, "");
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(seen.substr(0, 16), "\x1b[2J\x1b[H\x1b[3;5HQ? ");
  // The terminal's echo of Enter ends the answer's line; no second one.
  EXPECT_NE(seen.find("Q? abc\r\nGOT abc\r\n"), std::string::npos) << testing::PrintToString(seen);
}

}  // namespace
