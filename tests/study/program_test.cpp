// verda-study as a user runs it: the same folder on any number of threads
// and from merged shards, the errors of a study file with their messages and
// exit status, a scenario that cannot run, an interrupted run, --list.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "tests/study/programs.h"

using namespace study_test;
using testing_support::TempDir;
namespace fs = std::filesystem;

// Runs the verda-study program as a separate process on studies put together as text, then checks
// its exit status, what it prints and the files it leaves. defaults() is the table that most of
// the studies extend, and mixed_study() and bad_studies() build on it. Ordinary runs go through
// study() or shell(), which hand back a finished result; the two tests that send a signal start
// the program with spawn() instead, to hold its process id while it runs. The expected statuses
// are 0 for a run whose scenarios have results, 1 when a scenario cannot run or output cannot be
// written, and 2 for refused input.
extern char** environ;

namespace {

// A [defaults] table with no scenario of its own, which by itself runs as a single scenario. The
// table is still open at the end of the text, so keys appended without a new header belong to
// [defaults].
std::string defaults() {
  return "[defaults]\nweather_dir = \"" + DATA + "\"\ncrop_file = \"" + DATA +
         "/CROPS.DAT\"\nsoil_file = \"" + DATA + "/SOILS.DAT\"\n"
         "site = \"SEVILLE\"\nyear = 88\ncrop = 5\nPSOPT = 2\nsoil = 12\nECe = 1.5\n"
         "PLANTDAY = 100\nSEED = 25\nMORT = 0.05\nPSIint = 300\nASSC = 5\nSSint = 0\n"
         "ZTint = 200\nWTMODE = \"V\"\nECwg = 4\nFALLOW = false\n"
         "irrigation = [[20, 6, 1.2], [32, 6, 1.2], [44, 6, 1.2], [56, 6, 1.2]]\n";
}

// Scenarios that end every way: matured in PS1 and PS2, crossing the year,
// drowned, dry and cold; 60 in all.
std::string mixed_study() {
  // Three scenarios times four ECw values times five PLANTDAY values make the 60. The varied
  // PLANTDAY replaces the one a scenario gives, so 288 and 180 do not reach a season. PLANTDAY
  // turns fastest: scenarios 1 to 20 are the irrigated ones, 21 to 40 those of De Bilt, 41 to 60
  // the dry sand.
  return defaults() +
         "\n[[scenario]]\nname = \"irrigated\"\n"
         "\n[[scenario]]\nname = \"PS1 winter wheat at De Bilt\"\nsite = \"DEBILT\"\ncrop = 2\n"
         "PSOPT = 1\nPLANTDAY = 288\nSEED = 150\n"
         "\n[[scenario]]\nname = \"dry sand\"\nsoil = 1\nPSIint = 15000\nZTint = 1000\n"
         "irrigation = []\nPLANTDAY = 180\n"
         "\n[vary]\nECw = [0.5, 4, 8, 16]\nPLANTDAY = [60, 100, 140, 200, 300]\n";
}

// The single-threaded folder is the reference, and the other ways of running must equal it file
// for file. The manifest is among the files, so it may not depend on the number of threads or on
// the run having been split.
TEST(Program, SameFolderOnOneAndEightThreadsAndFromMergedShards) {
  TempDir dir;
  dir.write("mixed.toml", mixed_study());
  ASSERT_EQ(study(dir, "mixed.toml --jobs 1 --output one").status, 0);
  const Result eight = study(dir, "mixed.toml --jobs 8 --output eight");
  ASSERT_EQ(eight.status, 0) << eight.err;
  // Read once and kept, since the later comparisons are all against this first run.
  const auto one = folder_files(dir.path() / "one");
  EXPECT_EQ(one.size(), 60u + 4u);  // reports, summary, daily, study, manifest
  EXPECT_EQ(folder_files(dir.path() / "eight"), one);

  // No --output is given, so each shard goes to a folder named after the study,
  // mixed.out.shard-K-of-3, which the merge commands below rely on.
  for (int k = 1; k <= 3; ++k) {
    const Result shard = study(dir, "mixed.toml --jobs 2 --shard " + std::to_string(k) + "/3");
    ASSERT_EQ(shard.status, 0) << shard.err;
  }
  // The shards are named in order here and as 3, 1, 2 in the second merge; both must give the same
  // folder, so the order of the arguments may not show in the result.
  const Result merged = shell(dir, quoted(VERDA_STUDY) +
                                       " merge mixed.out.shard-1-of-3 mixed.out.shard-2-of-3 "
                                       "mixed.out.shard-3-of-3 --output merged");
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(folder_files(dir.path() / "merged"), one);
  // The default merged folder is the shards' name without the suffix, which
  // is the folder an unsharded run writes.
  ASSERT_EQ(shell(dir, quoted(VERDA_STUDY) + " merge mixed.out.shard-3-of-3 mixed.out.shard-1-of-3 "
                                             "mixed.out.shard-2-of-3").status, 0);
  EXPECT_EQ(folder_files(dir.path() / "mixed.out"), one);
}

// Each case has shards that are sound by themselves but do not form one whole set, so the refusal
// must come from comparing them with each other.
TEST(Program, MergeRefusesAnIncompleteOrMixedSetOfShards) {
  TempDir dir;
  dir.write("mixed.toml", mixed_study());
  // The added comment line leaves the scenarios as they were. Its shards must still be refused
  // beside those of mixed.toml, so equal scenarios are not enough: the text of the study has to
  // agree.
  dir.write("other.toml", mixed_study() + "# another study\n");
  for (const char* run : {"mixed.toml --shard 1/2", "mixed.toml --shard 2/2",
                          "other.toml --shard 2/2", "mixed.toml --no-daily --shard 2/2 -o nodaily"})
    ASSERT_EQ(study(dir, run).status, 0) << run;
  // In the last case the shard names lead to two default folders, mixed.out and other.out, so
  // there is no single name to merge into. That message is expected although the set also holds
  // shard 2 twice.
  const std::pair<const char*, const char*> cases[] = {
      {"mixed.out.shard-1-of-2 --output m", "shard 2 of 2 is missing"},
      {"mixed.out.shard-1-of-2 mixed.out.shard-1-of-2 --output m", "shard 1 of 2 is given twice"},
      {"mixed.out.shard-1-of-2 other.out.shard-2-of-2 --output m", "is a shard of another study"},
      {"mixed.out.shard-1-of-2 nodaily --output m", "was run with other options"},
      {"mixed.out.shard-1-of-2 mixed.out.shard-2-of-2 other.out.shard-2-of-2", "give --output"},
  };
  for (const auto& [args, message] : cases) {
    const Result r = shell(dir, quoted(VERDA_STUDY) + " merge " + args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find(message), std::string::npos) << args << ": " << r.err;
    // A refused merge must not leave its output folder behind, not even an empty one. This also
    // keeps one case from disturbing the next, as they share the name m.
    EXPECT_FALSE(fs::exists(dir.path() / "m")) << args;
  }
}

// A damaged shard is refused with what is wrong, whatever the damage: each
// case damages a fresh copy of shard 1 of 2 and merges it with shard 2.
TEST(Program, MergeRefusesAShardThatIsNotAsItsRunWroteIt) {
  TempDir dir;
  dir.write("mixed.toml", mixed_study());
  for (const char* run : {"mixed.toml --shard 1/2 -o s1", "mixed.toml --shard 2/2 -o s2"})
    ASSERT_EQ(study(dir, run).status, 0) << run;
  // Replaces the first occurrence of `from` only. The whole file is read before the output stream
  // is opened, because opening it empties the file. The ASSERT leaves just this lambda, not the
  // test, but still marks the test as failed, so a text that no longer occurs in the shard's files
  // is noticed.
  auto replace_in = [](const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    std::ofstream(file, std::ios::binary) << text.replace(at, from.size(), to);
  };
  struct Damage {
    const char* what;
    // Changes the shard folder it is given in place; the loop hands it the copy d1, not s1.
    std::function<void(const fs::path&)> damage;
    const char* message;
  };
  // The texts replaced depend on what shard 1 of 2 holds: the odd ids, thus scenario 1 and 30
  // scenarios in all. With the count raised to 31, the two shards add up to 31 + 30 = 61 against
  // the 60 of the study.
  const Damage cases[] = {
      {"daily.csv removed", [](const fs::path& s) { fs::remove(s / "daily.csv"); }, "daily.csv is missing"},
      {"reports removed", [](const fs::path& s) { fs::remove_all(s / "reports"); }, "reports/ is missing"},
      {"a scenario's daily rows removed",
       [&](const fs::path& s) { replace_in(s / "daily.csv", "\n1,1,", "\n1000001,1,"); },
       "daily.csv is not as its run wrote it"},
      {"an edited summary.csv", [&](const fs::path& s) { replace_in(s / "summary.csv", "matured", "stop1"); },
       "summary.csv is not as its run wrote it"},
      {"an edited study copy", [&](const fs::path& s) { replace_in(s / "mixed.toml", "SEED = 25", "SEED = 26"); },
       "mixed.toml is not the study the shard ran"},
      {"a wrong count in the manifest",
       [&](const fs::path& s) { replace_in(s / "manifest.json", "\"scenarios\": 30,", "\"scenarios\": 31,"); },
       "the shards hold 61 scenarios of 60"},
      {"a link in reports/",
       [](const fs::path& s) { fs::create_symlink("/etc/hostname", s / "reports" / "99.txt"); },
       "reports/99.txt is not a regular file"},
      {"a FIFO as summary.csv",
       [](const fs::path& s) {
         // Opening a FIFO to read blocks until someone opens it to write, and nobody does here.
         // The merge has to look at the type of the file before opening it, or this case would
         // hang rather than fail.
         fs::remove(s / "summary.csv");
         mkfifo((s / "summary.csv").c_str(), 0644);
       },
       "summary.csv is not a regular file"},
      {"manifest.json a link to /dev/zero",
       [](const fs::path& s) {
         // /dev/zero never comes to an end, so a merge that read the manifest through the link
         // until its end would not return. The case passes only if the reading is bounded or the
         // link is turned down first.
         fs::remove(s / "manifest.json");
         fs::create_symlink("/dev/zero", s / "manifest.json");
       },
       "manifest.json is not a manifest of verda-study"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    // d1 is made anew from s1 for every case, otherwise the damages would pile up and a later case
    // could be refused for an earlier reason.
    fs::remove_all(dir.path() / "d1");
    fs::copy(dir.path() / "s1", dir.path() / "d1", fs::copy_options::recursive);
    c.damage(dir.path() / "d1");
    const Result r = shell(dir, quoted(VERDA_STUDY) + " merge d1 s2 --output m");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "m"));
  }
  // The counterpart of the cases above: the same two shards undamaged do merge, so the refusals
  // were due to the damage and not to the command or the shards.
  EXPECT_EQ(shell(dir, quoted(VERDA_STUDY) + " merge s1 s2 --output m").status, 0);
}

// One refused command line. Entries are filled by position, and `files` has a default so that most
// of them can leave it out.
struct Bad {
  const char* what;
  // When empty, no bad.toml is written at all, which is how the case of a missing study file is
  // made.
  std::string study;     // the whole file
  // If it begins with "/", it stands in place of the file name instead of after it, as in the case
  // that gives a folder as the study.
  std::string args;      // after the file name
  // The text that follows "verda-study: ". It may stop short of the full message; where it ends in
  // a line end, the message must end there too.
  std::string message;   // part of standard error
  std::vector<std::pair<std::string, std::string>> files = {};  // beside the study file
};

// A crop file of `n` records, each the first of CROPS.DAT (ten lines),
// under `name`.
std::string spring_wheat_records(int n, const std::string& name = "SPRING WHEAT") {
  std::ifstream in(DATA + "/CROPS.DAT");
  std::string record, line;
  // Reads the record's own name line only to step over it; the given name takes its place, and the
  // nine lines after it are kept as they are.
  std::getline(in, line);
  record = "\"" + name + "\"\n";
  for (int i = 1; i < 10 && std::getline(in, line); ++i) record += line + "\n";
  std::string file;
  for (int i = 0; i < n; ++i) file += record;
  return file;
}

// The list that a message shows for a file of spring wheat records: ten names at most, then a
// count of the rest. For 2000 records that is these ten and "1990 more".
std::string spring_wheat_names() {
  std::string names;
  for (int k = 1; k <= 10; ++k) names += (k > 1 ? "; " : "") + std::to_string(k) + " SPRING WHEAT";
  return names;
}

// [vary] with `keys` keys of 100 values each.
std::string hundred_each(int keys) {
  // `keys` may be at most 7, the length of this array. A study that adds ECwg itself, as the large
  // one below does, has to stay at 5 or fewer, since ECwg is the sixth name and a TOML table
  // cannot hold a key twice.
  const char* names[] = {"PLANTDAY", "SEED", "ECe", "PSIint", "ZTint", "ECwg", "MORT"};
  std::string vary;
  for (int k = 0; k < keys; ++k) {
    vary += std::string(names[k]) + " = [";
    // The last value closes the list and the line in place of a comma, so each key takes exactly
    // one line of the file.
    for (int v = 1; v <= 100; ++v) vary += std::to_string(v) + (v < 100 ? "," : "]\n");
  }
  return vary;
}

std::vector<Bad> bad_studies() {
  const std::string d = defaults();
  return {
      {"unknown key", d + "PLANTDATE = 120\n", "", "bad.toml:22:1: unknown key \"PLANTDATE\" in [defaults] (did you mean PLANTDAY?)"},
      {"wrong type", d + "[[scenario]]\nSEED = \"25\"\n", "",
       "bad.toml:23:8: SEED must be a number, not a text"},
      {"value out of range", d + "[[scenario]]\nname = \"x\"\nMORT = 1.5\n", "",
       "bad.toml:24:8: scenario 1 (x): MORT must lie within 0 to 1, not 1.5"},
      {"value out of range in a later scenario, after a schedule over many lines",
       d + "[[scenario]]\nirrigation = [\n[20, 6, 1.2], # \"[x]\"\n[32, 6, 1.2]\n]\n"
           "[[scenario]]\nname = 'y'\nMORT = 1.5\n", "",
       "bad.toml:29:8: scenario 2 (y): MORT must lie within 0 to 1, not 1.5"},
      {"planting day beyond the weather year", d + "[vary]\nPLANTDAY = [100, 366]\n", "",
       "bad.toml:23:18: scenario 2 (PLANTDAY=366): PLANTDAY must lie within 1 to 365, not 366"},
      {"an EC of [vary] out of range", d + "[vary]\nECw = [1, 2000]\n", "",
       "bad.toml:23:11: scenario 2 (ECw=2000): ECw must lie within 0 to 1000"},
      {"an irrigation day beyond the year", d + "[[scenario]]\nirrigation = [[400, 1, 1]]\n", "",
       "bad.toml:23:14: scenario 1: an irrigation day must lie within 1 to 365"},
      {"a water table mode", d + "[[scenario]]\nWTMODE = \"X\"\n", "",
       "bad.toml:23:10: scenario 1: WTMODE must be \"F\" (fixed) or \"V\" (variable), not \"X\""},
      {"missing weather file", d + "[[scenario]]\nsite = \"NOWHERE\"\n", "",
       "bad.toml:23:8: scenario 1: site: File not found: " + DATA + "/NOWHERE88.DAT"},
      {"missing crop file", d + "[[scenario]]\ncrop_file = \"NOCROPS.DAT\"\n", "",
       "bad.toml:23:13: scenario 1: crop_file: File not found: NOCROPS.DAT"},
      {"a crop name not on file", d + "[[scenario]]\ncrop = \"Maize, mid-season\"\n", "",
       "bad.toml:23:8: scenario 1: crop: no record of the crop file is named \"Maize, mid-season\" "
       "(1 SPRING WHEAT; 2 WINTER WHEAT; 3 WINTER BARLEY; 4 RICE, IRRIGATED LOWLAND; "
       "5 MAIZE, GRAIN (MID-SEASON); 6 MAIZE, EARLY (COOL TEMPERATE); 7 SORGHUM, GRAIN; "
       "8 POTATO; 9 SUGAR BEET; 10 SOYBEAN; and 7 more)\n"},
      {"a crop name not on a file of 2000 records",
       d + "[[scenario]]\ncrop_file = \"BIG.DAT\"\ncrop = \"Maize\"\n", "",
       "bad.toml:24:8: scenario 1: crop: no record of the crop file is named \"Maize\" (" +
           spring_wheat_names() + "; and 1990 more)\n",
       {{"BIG.DAT", spring_wheat_records(2000)}}},
      // A name is cut to 80 bytes, here before an e acute, whose two bytes
      // are the 80th and the 81st.
      {"a crop name not on a file of a long name",
       d + "[[scenario]]\ncrop_file = \"LONG.DAT\"\ncrop = \"Maize\"\n", "",
       "bad.toml:24:8: scenario 1: crop: no record of the crop file is named \"Maize\" (1 " +
           std::string(79, 'A') + "...)\n",
       {{"LONG.DAT", spring_wheat_records(1, std::string(79, 'A') + "\xc3\xa9" + std::string(400, 'B'))}}},
      {"name under [vary]", d + "[vary]\nname = [\"a\"]\n", "",
       "bad.toml:23:1: name cannot be varied: each [[scenario]] has its name, to which the varied "
       "values are added\n"},
      {"ECw in [[scenario]]", d + "[[scenario]]\nECw = 2\n", "",
       "bad.toml:23:1: ECw cannot be given in [[scenario]]: it is varied under [vary], where it "
       "sets the EC of every application of irrigation\n"},
      {"an empty output", "output = \"\"\n" + d, "",
       "bad.toml:1:10: output is an empty text: give a folder name\n"},
      {"an output holding a NUL", "output = \"x\\u0000y\"\n" + d, "",
       "bad.toml:1:10: output holds the control character U+0000: give a folder name without one\n"},
      {"an output holding a line end", "output = \"x\\ny\"\n" + d, "",
       "bad.toml:1:10: output holds the control character U+000A: give a folder name without one\n"},
      {"a station number beyond a float's whole numbers",
       d + "[defaults.weather]\nclimba = \"climba\"\nstations = [1e39]\n", "",
       "bad.toml:24:13: a station's record number must be a whole number within 1 to 16777216, "
       "not 1e+39\n"},
      {"a soil number beyond the file", d + "[[scenario]]\nsoil = 19\n", "",
       "bad.toml:23:8: scenario 1: soil 19 is not a record of the soil file, which holds 18"},
      {"an empty [vary] list", d + "[vary]\nECw = []\n", "",
       "bad.toml:23:7: ECw under [vary] is an empty list"},
      {"--shard 0/3", d, "--shard 0/3", "--shard 0/3: K must lie within 1 to N"},
      {"--shard 4/3", d, "--shard 4/3", "--shard 4/3: K must lie within 1 to N"},
      {"--shard without N", d, "--shard 2", "--shard 2: give K/N"},
      {"--jobs 0", d, "--jobs 0", "--jobs"},
      {"--jobs 5000", d, "--jobs 5000", "--jobs"},
      {"a study of 10^14 scenarios", d + "[vary]\n" + hundred_each(7), "",
       "bad.toml:22:1: the study has 100000000000000 scenarios; one study runs at most 100000000"},
      {"no study file", "", "", "bad.toml: cannot open the study file"},
      {"a folder for the study file", "", "/ --output x", "/: the study file is not a regular file"},
  };
}

TEST(Program, BadStudyFilesGiveTheirMessageExitTwoAndWriteNothing) {
  for (const Bad& b : bad_studies()) {
    SCOPED_TRACE(b.what);
    // A new folder for every case, because the count of files at the end would otherwise include
    // those of earlier cases.
    TempDir dir;
    if (!b.study.empty()) dir.write("bad.toml", b.study);
    for (const auto& [name, text] : b.files) dir.write(name, text);
    const Result r = study(dir, (b.args.rfind("/", 0) == 0 ? "" : "bad.toml ") + b.args);
    EXPECT_EQ(r.status, 2);
    // Looks for the message with its prefix, so a position that is off by one fails as surely as
    // wrong wording.
    EXPECT_NE(r.err.find("verda-study: " + b.message), std::string::npos) << r.err;
    // Exactly one line end means one error is reported and nothing follows it, such as a usage
    // text.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_LT(r.err.size(), 1000u);  // a line or two, whatever the size of the files
    EXPECT_EQ(r.out, "");
    // Nothing but the study file (and the files given with it) is there.
    EXPECT_EQ(folder_files(dir.path()).size(), b.files.size() + (b.study.empty() ? 0u : 1u));
  }
}

// /dev/full takes no byte: what was to be printed did not arrive.
TEST(Program, AFullStandardOutputIsAFaultWithExitOne) {
  TempDir dir;
  dir.write("good.toml", defaults());
  for (const char* args : {"--help", "--version", "--list good.toml", "merge --help"}) {
    SCOPED_TRACE(args);
    // The redirection belongs to the inner sh, so it is the program's own standard output that is
    // full. A text as short as the version may sit in a buffer until it is flushed, so the program
    // has to check the flush as well as the writes to notice the fault.
    const Result r = shell(dir, "sh -c \"" + quoted(VERDA_STUDY) + " " + args + " > /dev/full\"");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "verda-study: Disk full: standard output\n");
  }
}

TEST(Program, AKeyNotGivenIsNamedWithItsScenario) {
  TempDir dir;
  dir.write("bad.toml", "[defaults]\nsite = \"SEVILLE\"\n\n[[scenario]]\nname = \"half\"\nyear = 88\n");
  const Result r = study(dir, "bad.toml");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "verda-study: bad.toml:4:1: scenario 1 (half): PSOPT is not given\n");
}

// A scenario whose season needs a next year's weather file that is missing
// cannot run: its row says so, the others run, and the exit status is 1.
TEST(Program, AScenarioThatCannotRunIsNamedAndTheOthersRun) {
  TempDir dir;
  // The weather of one year under a new site name, so that no file for 1989 can be found for it.
  fs::copy_file(DATA + "/DEBILT88.DAT", dir.file("ONLY88.DAT"));
  // Planted on day 288, the crop is still growing when the year ends and needs ONLY89.DAT; planted
  // on day 80 it ripens within 1988. One study thus holds a scenario that fails and one that
  // succeeds.
  dir.write("one-year.toml", "[defaults]\nsite = \"ONLY\"\nyear = 88\ncrop_file = \"" + DATA +
                                 "/CROPS.DAT\"\ncrop = 2\nPSOPT = 1\nSEED = 150\nMORT = 0.05\n"
                                 "[vary]\nPLANTDAY = [288, 80]\n");
  const Result r = study(dir, "one-year.toml");
  EXPECT_EQ(r.status, 1) << r.err;
  const auto rows = read_csv(dir.read("one-year.out/summary.csv"));
  ASSERT_EQ(rows.size(), 3u);
  const auto col = columns(rows[0]);
  EXPECT_EQ(rows[1][col.at("outcome")], "error");
  EXPECT_EQ(rows[1][col.at("message")], "File not found: ONLY89.DAT");
  EXPECT_EQ(rows[1][col.at("TDM")], "");
  EXPECT_EQ(rows[2][col.at("outcome")], "matured");  // winter wheat sown in spring ripens
  // A scenario that fails still gets a report, holding its message, so the reports keep matching
  // the rows of the summary.
  EXPECT_EQ(dir.read("one-year.out/reports/1.txt"), "File not found: ONLY89.DAT\n");
  // The manifest lists what was read, and the one error.
  const std::string manifest = dir.read("one-year.out/manifest.json");
  EXPECT_NE(manifest.find("\"error\": 1"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("{\"file\": \"ONLY88.DAT\""), std::string::npos) << manifest;
  EXPECT_EQ(manifest.find("ONLY89.DAT"), std::string::npos) << manifest;
}

// Starts the program directly, without a shell between, so the id returned is that of the program:
// a signal reaches it and waitpid gives its own status. Gives -1 on failure, which callers must
// rule out before kill(), as kill(-1, ...) signals every process the user may signal.
pid_t spawn(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers refer to the strings in `args`, which must therefore outlive the call below.
  // posix_spawn does not change them; the cast is there because its parameter type lacks the
  // const.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams go to /dev/null, so the child cannot stall on a pipe that nobody reads.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const fs::path previous = fs::current_path();
  // The child inherits the working directory, so it is switched for the whole test process and put
  // back right after the start. No other thread may depend on it meanwhile, and a relative path to
  // the program would be looked up from the new folder.
  fs::current_path(dir.path());
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  fs::current_path(previous);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// The staging folder of a run in progress (beside its output folder), once
// its daily rows are growing.
bool writing(const fs::path& folder) {
  // The dash at the end matters: the lock file beside the folder, .out.verda-study.lock, has a dot
  // in that place and is not taken for a staging folder.
  const std::string staging = "." + folder.filename().string() + ".verda-study-";
  for (const auto& e : fs::directory_iterator(folder.parent_path()))
    if (e.path().filename().string().rfind(staging, 0) == 0) {
      std::error_code ec;
      if (fs::file_size(e.path() / "daily.csv", ec) > 100000) return true;
    }
  return false;
}

TEST(Program, ATerminatedRunLeavesTheEarlierFolderAsItWas) {
  TempDir dir;
  // Ten ECw values times the 200 days from 60 to 259 make 2000 scenarios, enough to keep two
  // threads busy while the test waits. The list of days ends in a comma, which TOML allows in an
  // array.
  dir.write("big.toml", defaults() + "[vary]\nECw = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]\n"
                                     "PLANTDAY = [" + [] {
                                       std::string days;
                                       for (int d = 60; d < 260; ++d) days += std::to_string(d) + ",";
                                       return days;
                                     }() + "]\n");
  dir.write("small.toml", defaults());
  // The single scenario of small.toml fills the folder that the large run is then told to replace.
  ASSERT_EQ(study(dir, "small.toml --output out").status, 0);
  const auto good = folder_files(dir.path() / "out");

  const pid_t pid = spawn(dir, {VERDA_STUDY, "big.toml", "--jobs", "2", "--output", "out"});
  ASSERT_GT(pid, 0);
  const auto start = std::chrono::steady_clock::now();
  // Polls every 5 ms and gives up after 60 s, so a run that never gets going fails the test
  // instead of holding it up.
  while (!writing(dir.path() / "out") && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(writing(dir.path() / "out")) << "the run did not get to its writing";
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The program must end by the signal itself. An exit with a status of its own, even one after
  // tidying up, would make WIFSIGNALED false.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  // The earlier run's files, and nothing else: no staging folder is left.
  EXPECT_EQ(folder_files(dir.path() / "out"), good);
  // Counts the names at the top level, folders included, so a stray empty folder would show as
  // well.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path() / "out")) ++entries;
  EXPECT_EQ(entries, 5u);  // summary.csv, daily.csv, reports, small.toml, manifest.json
  // No staging folder beside it either: the two studies, the folder, its lock.
  std::set<std::string> beside;
  for (const auto& e : fs::directory_iterator(dir.path())) beside.insert(e.path().filename().string());
  // The lock file is expected to stay after the run; it is not counted as a leftover.
  EXPECT_EQ(beside, (std::set<std::string>{"big.toml", "small.toml", "out", ".out.verda-study.lock"}));
}

// A study of fifty million scenarios takes minutes to check: SIGINT ends
// the checking, of a run and of --list, at once, and nothing is written.
TEST(Program, ASignalEndsTheCheckingOfALargeStudy) {
  TempDir dir;
  // Three keys of 100 values and ECwg with 50 make 100 * 100 * 100 * 50 = 50,000,000 scenarios,
  // which is below the limit of 100,000,000, so the study is checked and not refused for its size.
  dir.write("large.toml", defaults() + "[vary]\n" + hundred_each(3) + "ECwg = [" + [] {
                            std::string v;
                            for (int i = 1; i <= 50; ++i) v += std::to_string(i) + (i < 50 ? "," : "]\n");
                            return v;
                          }());
  for (std::vector<std::string> args : {std::vector<std::string>{VERDA_STUDY, "large.toml"},
                                        std::vector<std::string>{VERDA_STUDY, "large.toml", "--list"}}) {
    SCOPED_TRACE(args.back());
    const pid_t pid = spawn(dir, args);
    ASSERT_GT(pid, 0);
    // Time for the program to start and get into the checking. The checking must last longer than
    // this, or the child would end by itself and the test of the signal would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // waitpid waits without limit, so a program that ignored the signal would be found out here
    // once it had finished, by the time it took.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_FALSE(fs::exists(dir.path() / "large.out"));
  }
}

TEST(Program, ListShowsEveryScenarioWithItsValuesAndRunsNothing) {
  TempDir dir;
  dir.write("mixed.toml", mixed_study());
  const Result all = study(dir, "mixed.toml --list");
  ASSERT_EQ(all.status, 0) << all.err;
  const auto rows = read_csv(all.out);
  ASSERT_EQ(rows.size(), 61u);
  const auto col = columns(rows[0]);
  EXPECT_EQ(rows[1][col.at("scenario")], "1");
  // The varied values are added to the scenario's name in the order of the keys under [vary].
  EXPECT_EQ(rows[1][col.at("name")], "irrigated ECw=0.5 PLANTDAY=60");
  // The ECw of 0.5 has replaced the third number of each application, 1.2 in defaults(); days and
  // amounts are unchanged.
  EXPECT_EQ(rows[1][col.at("irrigation")], "[[20,6,0.5],[32,6,0.5],[44,6,0.5],[56,6,0.5]]");
  // Row 0 is the header, so the row number is the scenario's id. Id 22 is the second of De Bilt's
  // twenty: the first ECw with the second PLANTDAY, 100 in place of the scenario's own 288.
  EXPECT_EQ(rows[22][col.at("name")], "PS1 winter wheat at De Bilt ECw=0.5 PLANTDAY=100");
  EXPECT_EQ(rows[22][col.at("site")], "DEBILT");
  EXPECT_EQ(rows[22][col.at("PLANTDAY")], "100");
  EXPECT_EQ(rows[60][col.at("soil")], "1");
  // With no application there is no EC to set, so the empty schedule stays empty whatever ECw is.
  EXPECT_EQ(rows[60][col.at("irrigation")], "[]");
  // Shard K of N takes every Nth id from K on: 2 + 8 * 7 = 58 is the ninth, and the next, 65, lies
  // beyond 60.
  const Result shard = study(dir, "mixed.toml --list --shard 2/7");
  const auto some = read_csv(shard.out);
  ASSERT_EQ(some.size(), 1u + 9u);  // ids 2, 9, ..., 58
  EXPECT_EQ(some[1][0], "2");
  EXPECT_EQ(some[9][0], "58");
  EXPECT_FALSE(fs::exists(dir.path() / "mixed.out"));
}

TEST(Program, OneClosingLineOnStandardErrorWhenItIsNoTerminal) {
  TempDir dir;
  dir.write("mixed.toml", mixed_study());
  const Result r = study(dir, "mixed.toml");
  // Some of these seasons end without ripening, which is an outcome and not an error; only a
  // scenario that could not run would make the status 1.
  EXPECT_EQ(r.status, 0);  // stops are results
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.rfind("verda-study: 60 scenarios (", 0), 0u) << r.err;
  // A carriage return would be the mark of a progress line that rewrites itself, which has no
  // place in output that is captured.
  EXPECT_EQ(r.err.find('\r'), std::string::npos);
}

TEST(Program, HelpAndVersion) {
  TempDir dir;
  const Result help = study(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--shard"), std::string::npos);
  const Result version = study(dir, "--version");
  EXPECT_EQ(version.status, 0);
  // Only the start is compared, so the test does not change with the version number.
  EXPECT_EQ(version.out.rfind("verda-study ", 0), 0u);
  EXPECT_EQ(study(dir, "").status, 2);  // no study file
}

}  // namespace
