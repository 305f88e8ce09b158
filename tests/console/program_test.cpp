// The program entry: exit status and the fatal message on plain streams,
// each run in a child process (on a terminal: terminal_screen_test.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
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

}  // namespace
