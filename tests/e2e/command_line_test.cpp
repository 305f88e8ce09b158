// The command line of the built programs: --help, --version, and every other
// argument refused with a usage line, none of them starting the dialogue.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support.h"

using testing_support::TempDir;

namespace {

struct Result {
  // Stays -1 unless std::system reports a normal exit, so no expected status of 0, 1 or 2 can
  // match by accident.
  int status = -1;
  std::string out, err;
};

// Runs `program` with `args` (shell words) in a scratch directory, standard
// input closed, standard output to `out` (a file of the directory unless
// given).
Result run(const std::string& program, const std::string& args, const std::string& out = "") {
  TempDir dir;
  // `args` goes into the command unquoted so that the shell splits it: "--help --version" becomes
  // two arguments and '' one empty argument. The time limit turns a program that hangs into a
  // failed status check instead of a stalled test run.
  const std::string cmd = "cd '" + dir.path().string() + "' && timeout 20 '" + program + "' " +
                          args + " < /dev/null > " + (out.empty() ? "out.txt" : out) +
                          " 2> err.txt";
  Result r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // With `out` given, standard output went elsewhere and out.txt was not created by the command,
  // so such a caller should check only `status` and `err`.
  r.out = dir.read("out.txt");
  r.err = dir.read("err.txt");
  return r;
}

struct Program {
  std::string name;
  std::vector<std::string> files;  // named in its help
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Program;
// failures then show the program's name instead of the raw bytes of the struct.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class CommandLine : public testing::TestWithParam<Program> {
 protected:
  // A name that matches neither comparison falls through to "selector", so a program built in
  // another directory needs its own branch here.
  std::string path() const {
    const std::string& n = GetParam().name;
    const std::string dir = n == "verda" ? "simulator" : n == "metdaily" ? "converter" : "selector";
    return std::string(BINARY_DIR) + "/" + dir + "/" + n;
  }
  std::string usage() const { return "usage: " + GetParam().name + " [--help | --version]\n"; }
};

TEST_P(CommandLine, HelpTellsWhatTheProgramDoesAndEndsWithZero) {
  const Result r = run(path(), "--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // "starts with" check.
  EXPECT_EQ(r.out.rfind("Usage: " + GetParam().name + " [--help | --version]\n\n", 0), 0u) << r.out;
  for (const char* part : {"Files read", "Scripting:", "Exit status:", "130"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  for (const std::string& file : GetParam().files)
    EXPECT_NE(r.out.find(file), std::string::npos) << file;
  EXPECT_NE(r.out.find(GetParam().name + ": <fault>: <file>"), std::string::npos);
  // The help fits the 80 columns of the programs' screen.
  std::size_t start = 0;
  // `end - start` is the length of a line without its newline. Text after the last newline would
  // not be measured.
  for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << r.out.substr(start, end - start);
}

TEST_P(CommandLine, VersionIsOneLine) {
  const Result r = run(path(), "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // regex_match must cover the whole output, so "verda 1.2.3\n" passes while a second line or a
  // missing newline fails. The name enters the pattern unescaped and must hold no regex
  // metacharacters.
  EXPECT_TRUE(std::regex_match(r.out, std::regex(GetParam().name + " [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << r.out;
}

TEST_P(CommandLine, AnyOtherArgumentIsAUsageErrorWithStatusTwo) {
  const std::string& n = GetParam().name;
  // Two arguments are refused for their number even when each is valid alone, while a single empty
  // argument counts as an unknown one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-h", n + ": unknown argument \"-h\"; " + usage()},
      {"--helpme", n + ": unknown argument \"--helpme\"; " + usage()},
      {"CROPS.DAT", n + ": unknown argument \"CROPS.DAT\"; " + usage()},
      {"''", n + ": unknown argument \"\"; " + usage()},
      {"--help --version", n + ": too many arguments; " + usage()},
      {"--version extra", n + ": too many arguments; " + usage()},
  };
  for (const auto& [args, message] : cases) {
    const Result r = run(path(), args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;  // the dialogue did not start
    EXPECT_EQ(r.err, message) << args;
  }
}

TEST_P(CommandLine, HelpThatCannotBeWrittenIsAFailure) {
  // Linux's /dev/full accepts being opened and fails the write, so the program has to check its
  // output before it ends. Status 1 keeps this failure apart from the usage error's 2.
  const Result r = run(path(), "--help", "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, GetParam().name + ": Disk full: standard output\n");
}

// The last argument names each instance after its program, as in
// Programs/CommandLine.VersionIsOneLine/verda. GoogleTest requires these names to be unique and
// free of characters such as spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLine,
    testing::Values(Program{"verda", {"<site><year>.DAT", "crop file", "soil file"}},
                    Program{"metdaily", {"STATIONS", "PAR01", "PAR03", "PAR04", "PAR05", "PAR07",
                                         "PAR08", "<site><year>.DAT"}},
                    Program{"statfind", {"STATIONS", "STATFIND.DAT"}}),
    [](const testing::TestParamInfo<Program>& info) { return info.param.name; });

}  // namespace
