// The replacing file: the target changes only at commit, whole; the
// temporary file is its own, short-named, and never left behind (a fatal
// error or a signal); links are followed, modes kept, anything but a regular
// file and the program's own inputs refused.
#include "console/replacing_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

template <typename F>
std::string fault_of(F&& f) {
  try {
    f();
  } catch (const con::FileError& e) {
    return e.fault + ": " + e.file;
  }
  return "";
}

// The names in the directory, sorted.
std::vector<std::string> names(const TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> temporary_files(const TempDir& dir) {
  std::vector<std::string> out;
  for (const std::string& n : names(dir))
    if (n.size() > 4 && n.substr(n.size() - 4) == ".tmp") out.push_back(n);
  return out;
}

mode_t mode_of(const std::string& name) {
  struct stat st {};
  stat(name.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(ReplacingFile, TargetChangesOnlyAtCommit) {
  TempDir dir;
  const std::string out = dir.write("OUT.DAT", "earlier\r\n");
  con::ReplacingFile f(out, true);
  f.write_items({"NEW", 1});
  EXPECT_EQ(dir.read("OUT.DAT"), "earlier\r\n");
  ASSERT_EQ(temporary_files(dir).size(), 1u);
  EXPECT_EQ(temporary_files(dir)[0].size(), 13u);   // ".XXXXXXXX.tmp", whatever the target's name
  f.commit();
  EXPECT_EQ(dir.read("OUT.DAT"), "\"NEW\",1\r\n\x1a");
  EXPECT_EQ(names(dir), std::vector<std::string>{"OUT.DAT"});
}

TEST(ReplacingFile, NeverCommittedLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  const std::string out = dir.write("OUT.DAT", "earlier\r\n");
  {
    con::ReplacingFile f(out, false);
    f.write_items({"NEW"});
  }
  EXPECT_EQ(dir.read("OUT.DAT"), "earlier\r\n");
  EXPECT_EQ(names(dir), std::vector<std::string>{"OUT.DAT"});
}

// Two writers of one name at once each have their own temporary file; the
// later commit wins with its whole file.
TEST(ReplacingFile, TwoWritersOfOneNameLastCommitWins) {
  TempDir dir;
  const std::string out = dir.file("OUT.DAT");
  con::ReplacingFile first(out, false), second(out, false);
  EXPECT_EQ(temporary_files(dir).size(), 2u);
  first.write_items({"FIRST", 1});
  second.write_items({"SECOND", 2});
  first.write_items({"FIRST", 3});
  second.commit();
  first.commit();
  EXPECT_EQ(dir.read("OUT.DAT"), "\"FIRST\",1\r\n\"FIRST\",3\r\n");
  EXPECT_EQ(names(dir), std::vector<std::string>{"OUT.DAT"});
}

// A name may take all 255 bytes the system allows: the temporary name does
// not grow with it.
TEST(ReplacingFile, LongestName) {
  TempDir dir;
  const std::string name(255, 'N');
  con::ReplacingFile f(dir.file(name), false);
  f.write_items({1});
  f.commit();
  EXPECT_EQ(dir.read(name), "1\r\n");
}

TEST(ReplacingFile, WritesThroughSymbolicLinks) {
  TempDir dir;
  fs::create_directory(dir.file("sub"));
  const std::string real = dir.write("sub/REAL.DAT", "earlier\r\n");
  fs::create_symlink("REAL.DAT", dir.file("sub/RELATIVE"));      // relative to its own directory
  fs::create_symlink(dir.file("sub/RELATIVE"), dir.file("LINK"));  // a link to a link
  fs::create_symlink("sub/NEW.DAT", dir.file("DANGLING"));
  for (const char* link : {"LINK", "DANGLING"}) {
    con::ReplacingFile f(dir.file(link), false);
    f.write_items({link});
    f.commit();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.file(link)))) << link;
  }
  EXPECT_EQ(dir.read("sub/REAL.DAT"), "\"LINK\"\r\n");
  EXPECT_EQ(dir.read("sub/NEW.DAT"), "\"DANGLING\"\r\n");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.file("sub/RELATIVE"))));
  EXPECT_EQ(names(dir), (std::vector<std::string>{"DANGLING", "LINK", "sub"}));
}

TEST(ReplacingFile, ReplacedFileKeepsItsMode) {
  TempDir dir;
  for (mode_t mode : {0600, 0640, 0444}) {
    const std::string out = dir.write("OUT.DAT", "earlier");
    chmod(out.c_str(), mode);
    con::ReplacingFile f(out, false);
    f.write_items({1});
    f.commit();
    EXPECT_EQ(mode_of(out), mode);
  }
}

// A new file gets the mode of any new file: 0666 less the umask.
TEST(ReplacingFile, NewFileTakesTheUmask) {
  TempDir dir;
  for (mode_t mask : {022, 077}) {
    const mode_t old = umask(mask);
    const std::string out = dir.file("NEW" + std::to_string(mask));
    con::ReplacingFile f(out, false);
    f.commit();
    umask(old);
    EXPECT_EQ(mode_of(out), 0666 & ~mask);
  }
}

TEST(ReplacingFile, RefusesAnythingButARegularFile) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("FIFO").c_str(), 0644), 0);
  fs::create_directory(dir.file("DIR"));
  fs::create_symlink("FIFO", dir.file("TO_FIFO"));
  fs::create_symlink("LOOP", dir.file("LOOP"));
  for (const char* name : {"FIFO", "DIR", "TO_FIFO", "LOOP", "DIR/"}) {
    const std::string target = dir.file(name);
    EXPECT_EQ(fault_of([&] { con::ReplacingFile f(target, false); }), "Bad file name: " + target);
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir.file("FIFO"))));
  EXPECT_EQ(fault_of([] { con::ReplacingFile f("", false); }), "Bad file name: ");
  const std::string missing = dir.file("NODIR/OUT.DAT");
  EXPECT_EQ(fault_of([&] { con::ReplacingFile f(missing, false); }), "Path not found: " + missing);
  EXPECT_EQ(names(dir), (std::vector<std::string>{"DIR", "FIFO", "LOOP", "TO_FIFO"}));
}

// The program's own inputs are never written over, by whatever name.
TEST(ReplacingFile, RefusesTheProgramsInputs) {
  TempDir dir;
  const std::string input = dir.write("STATIONS", "data\r\n");
  fs::create_symlink("STATIONS", dir.file("LINK"));
  fs::create_hard_link(input, dir.file("HARD"));
  const std::string other = dir.write("OTHER", "");
  for (const std::string& name : {input, dir.file("./STATIONS"), dir.file("LINK"), dir.file("HARD")})
    EXPECT_EQ(fault_of([&] { con::ReplacingFile f(name, false, {other, input}); }), "Bad file name: " + name);
  EXPECT_EQ(dir.read("STATIONS"), "data\r\n");
  EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
}

// A writer paused on a FIFO without a writer of its own, its temporary file
// open, ends on the signal: the temporary file goes, the target stays, and
// the program ends as the signal ends a program. A handler in place before
// (as the terminal's) still runs.
TEST(ReplacingFile, SignalRemovesTheTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (bool own_handler : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (own_handler ? " with a handler" : ""));
      TempDir dir;
      const std::string out = dir.write("OUT.DAT", "earlier\r\n");
      const std::string pause = dir.file("PAUSE"), marker = dir.file("HANDLED");
      ASSERT_EQ(mkfifo(pause.c_str(), 0600), 0);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        static std::string marker_name;
        marker_name = marker;
        if (own_handler)
          signal(sig, [](int s) {
            close(open(marker_name.c_str(), O_WRONLY | O_CREAT, 0600));
            signal(s, SIG_DFL);
            raise(s);
          });
        try {
          con::ReplacingFile f(out, false);
          f.write_items({"NEW"});
          open(pause.c_str(), O_RDONLY);  // waits for a writer that never comes
        } catch (...) {
        }
        _exit(2);
      }
      for (int waited = 0; temporary_files(dir).empty() && waited < 5000; ++waited) usleep(1000);
      ASSERT_EQ(temporary_files(dir).size(), 1u);
      kill(pid, sig);
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
      EXPECT_EQ(dir.read("OUT.DAT"), "earlier\r\n");
      EXPECT_EQ(fs::exists(marker), own_handler);
    }
  }
}

// The handlers are in place only while a temporary file is open.
TEST(ReplacingFile, HandlersOnlyWhileOpen) {
  TempDir dir;
  struct sigaction before {}, during {}, after {};
  sigaction(SIGTERM, nullptr, &before);
  {
    con::ReplacingFile f(dir.file("OUT.DAT"), false);
    sigaction(SIGTERM, nullptr, &during);
    f.commit();
  }
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_NE(during.sa_sigaction, before.sa_sigaction);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
