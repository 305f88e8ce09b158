// Standard output must take everything a program shows: a write error ends
// the program with "<program>: <fault>: standard output" and exit status 1;
// a closed standard stream never becomes a file the program opens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "console/backends.h"
#include "console/console.h"
#include "console/files.h"
#include "console/replacing_file.h"
#include "tests/support.h"

namespace {

using testing_support::TempDir;

struct Outcome {
  int status;
  std::string err;
};

// Runs `program` through run_program in a child whose standard output goes
// to `out` (closed when empty), standard input from an empty file.
Outcome run_to(const std::string& out, const std::function<void()>& program, bool close_input = false) {
  TempDir dir;
  const std::string in = dir.write("in", ""), err = dir.file("err");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    dup2(open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY), 1);
    dup2(open(in.c_str(), O_RDONLY), 0);
    if (out.empty()) close(1);
    if (close_input) close(0);
    _exit(con::run_program("prog", program));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("err")};
}

void a_screenful() {
  for (int i = 0; i < 200; ++i) con::println("A LINE OF THE SCREEN, FAR MORE THAN A BUFFER HOLDS");
}

TEST(StandardOutput, DiskFull) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Also when the dialogue ends as it should, by ProgramExit or by returning.
  for (int ends : {0, 1}) {
    const Outcome r = run_to("/dev/full", [ends] {
      a_screenful();
      con::print("LAST");
      if (ends == 1) throw con::ProgramExit{0};
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "prog: Disk full: standard output\n");
  }
  // A little text, still in the buffer at the end.
  const Outcome r = run_to("/dev/full", [] { con::print("X"); });
  EXPECT_EQ(r.err, "prog: Disk full: standard output\n");
}

// A fault of the dialogue is the one reported.
TEST(StandardOutput, FaultOfTheDialogueFirst) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const Outcome r = run_to("/dev/full", [] {
    a_screenful();
    con::InFile f("/no/such/dir/SITE88.DAT");
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "prog: Path not found: /no/such/dir/SITE88.DAT\n");
}

// With standard output closed the screen reaches nobody: a fault, and the
// file the program writes holds its own lines only (it would otherwise have
// taken the number of standard output, and with it the screen).
TEST(StandardOutput, ClosedIsAFaultAndNoFileTakesItsPlace) {
  TempDir dir;
  const std::string out = dir.file("OUT.DAT");
  const Outcome r = run_to("", [out] {
    con::ReplacingFile f(out, false);
    con::println("ON THE SCREEN");
    f.write_items({"IN THE FILE"});
    a_screenful();
    f.commit();
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "prog: Device I/O error: standard output\n");
  EXPECT_EQ(dir.read("OUT.DAT"), "\"IN THE FILE\"\r\n");
}

// With standard input closed, a data file opened first is not read as the
// keyboard.
TEST(StandardInput, ClosedIsNotADataFile) {
  TempDir dir;
  const std::string data = dir.write("DATA", "AN ANSWER\n");
  const Outcome r = run_to("/dev/null", [data] {
    con::InFile f(data);
    con::ask_text("QUESTION");
  }, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "prog: Input past end of file: standard input\n");
}

}  // namespace
