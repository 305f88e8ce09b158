// The built verda program driven through pipes, as a script would run it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support.h"

using testing_support::crlf;
using testing_support::TempDir;

namespace {

struct Result {
  int status = -1;
  std::string out, err;
};

// Runs `program` in `dir` with standard input from `input` (a file name, or
// empty for a closed input).
Result run(const TempDir& dir, const std::string& program, const std::string& answers,
           bool closed_input = false) {
  dir.write("answers.txt", answers);
  const std::string in = closed_input ? "/dev/null" : "answers.txt";
  const std::string cmd = "cd '" + dir.path().string() + "' && timeout 20 '" + program + "' < " +
                          in + " > out.txt 2> err.txt";
  Result r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = dir.read("out.txt");
  r.err = dir.read("err.txt");
  return r;
}

const std::string VERDA = std::string(BINARY_DIR) + "/simulator/verda";

std::string weather_file() {
  std::vector<std::string> lines{"\"E2E STATION\",52,5,10"};
  for (int d = 1; d <= 365; ++d) lines.push_back(std::to_string(d) + ",20,10,.2,.7,.3,6,.25");
  return crlf(lines) + "\x1a";
}

const std::string CROP = crlf({"\"QUICK CROP\"", "C3,0,150,100,-5,.5,100,10,15000",
                               "30,18,.65,1.1,.03,.015,.015,.01,0", ".72,.72,.69,.74,0,0,0,0",
                               "3", "0,.5,1", ".5,.3,0", ".3,.2,.1", ".2,.3,.2", "0,.2,.7"});

TEST(VerdaProgram, ScriptedPS1ScenarioRunsToTheReportAndEnds) {
  TempDir dir;
  dir.write("SITE88.DAT", weather_file());
  dir.write("CROPS.DAT", CROP);
  const Result r = run(dir, VERDA, "\nSITE\n88\nn\nCROPS.DAT\nn\n1\n1\n100\n50\n0\nn\n\nn\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("    * SPECIFY THE NAME OF THE SITE (drv:name): ? SITE\n"), std::string::npos);
  EXPECT_NE(r.out.find(" QUICK CROP is grown at SITE88 from DAY 100 onwards."), std::string::npos);
  EXPECT_NE(r.out.find(" DAY     LAI    ECe    LIVSLEAF"), std::string::npos);
  EXPECT_NE(r.out.find("THANK YOU FOR KEEPING THE COMPUTER ROOM CLEAN."), std::string::npos);
  EXPECT_EQ(r.out.find("\x1b"), std::string::npos);  // no escape sequences in a pipe
  // The progress line is rewritten in place: one line in the transcript.
  EXPECT_EQ(r.out.find("Processing interval number"), r.out.rfind("Processing interval number"));
}

// The reports of a transcript, from the situation line to the key prompt.
std::vector<std::string> reports(const std::string& out) {
  std::vector<std::string> found;
  for (std::size_t p = out.find("\n PRODUCTION SITUATION"); p != std::string::npos;
       p = out.find("\n PRODUCTION SITUATION", p + 1))
    found.push_back(out.substr(p, out.find("PRESS ANY KEY TO CONTINUE", p) - p));
  return found;
}

// A scenario run after others in one program run gives the same report as in a
// fresh program: nothing of an earlier scenario leaks into a later one.
TEST(VerdaProgram, ScenariosDoNotLeakIntoEachOther) {
  const std::string data = DATA_DIR;
  const std::string start = "\n" + data + "/SEVILLE\n88\nn\n" + data + "/CROPS.DAT\nn\n5\n";
  // Grain maize from day 100: PS1; PS2 on clay loam over saline groundwater
  // with two irrigations. A PS2 scenario that is the first or follows a PS1
  // scenario chooses its soil without being asked; both end with the report.
  const std::string ps1 = "1\n100\n25\n0.05\nn\n\n";
  const std::string ps2 = "2\n" + data + "/SOILS.DAT\nn\n12\nn\n1.5\nn\n"
                          "100\n25\n0.05\n300\n5\n0\n200\nV\n4\nn\nn\ny\n"
                          "2\n20\n6\n1.2\n40\n6\n1.2\nn\n\n";
  const std::string again = "y\ny\ny\n";  // same site, same crop
  TempDir dir;
  const Result fresh_ps1 = run(dir, VERDA, start + ps1 + "n\n");
  const Result fresh_ps2 = run(dir, VERDA, start + ps2 + "n\n");
  const Result mixed =
      run(dir, VERDA, start + ps1 + again + ps2 + again + ps1 + again + ps2 + "n\n");
  ASSERT_EQ(fresh_ps1.status, 0) << fresh_ps1.err;
  ASSERT_EQ(fresh_ps2.status, 0) << fresh_ps2.err;
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  const auto one = reports(fresh_ps1.out), two = reports(fresh_ps2.out), all = reports(mixed.out);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(two.size(), 1u);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], one[0]);
  EXPECT_EQ(all[1], two[0]);
  EXPECT_EQ(all[2], one[0]);
  EXPECT_EQ(all[3], two[0]);
}

TEST(VerdaProgram, ClosedInputEndsWithAnErrorInsteadOfLooping) {
  TempDir dir;
  const Result r = run(dir, VERDA, "", true);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Input past end of file"), std::string::npos) << r.err;
}

TEST(VerdaProgram, InputEndingInsideTheDialogueEndsWithAnError) {
  TempDir dir;
  dir.write("SITE88.DAT", weather_file());
  dir.write("CROPS.DAT", CROP);
  // The answers stop at the production-situation question, which would
  // otherwise come back for ever.
  const Result r = run(dir, VERDA, "\nSITE\n88\nn\nCROPS.DAT\nn\n1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Input past end of file"), std::string::npos) << r.err;
}

TEST(VerdaProgram, MissingWeatherFileNamesTheFaultAndTheFile) {
  TempDir dir;
  const Result r = run(dir, VERDA, "\nNOSITE\n88\nn\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("File not found"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("NOSITE88.DAT"), std::string::npos) << r.err;
}

}  // namespace
