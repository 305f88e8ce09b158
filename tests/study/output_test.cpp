// The pieces of the output folder: number and field forms, checksums, the
// manifest, the ordered pool and the staging of files.
#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <set>
#include <thread>

#include <unistd.h>

#include "study/inputs/numbers.h"
#include "study/inputs/sha256.h"
#include "study/inputs/study_file.h"
#include "study/output/manifest.h"
#include "study/output/merge.h"
#include "study/output/output.h"
#include "study/run/ordered_pool.h"
#include "tests/support.h"

using namespace study;
using testing_support::TempDir;

namespace {

// The expected texts come from Python: the fewest "%g" digits that read
// back (through struct's float32) as the same single-precision value.
TEST(Numbers, ShortestFormThatReadsBackAsTheSameFloat) {
  const std::pair<float, const char*> cases[] = {
      {0.05f, "0.05"},   {113.0f, "113"},        {1.0f / 3.0f, "0.33333334"}, {-1.24f, "-1.24"},
      {1e-5f, "1e-05"},  {16351.0f, "16351"},    {0.0f, "0"},                 {3.4028235e38f, "3.4028235e+38"},
      {1.5e-7f, "1.5e-07"}, {6.58f, "6.58"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(number_text(value), text);
    EXPECT_EQ(std::strtof(number_text(value).c_str(), nullptr), value) << text;
  }
}

// Whole numbers are written by a faster way: the same text as to_chars of
// the float, for every whole number in the range it takes, and next to it.
TEST(Numbers, WholeNumbersAsTheShortestForm) {
  auto shortest = [](float v) {
    char b[32];
    return std::string(b, std::to_chars(b, b + sizeof b, v).ptr);
  };
  for (int i = -100001; i <= 100001; ++i)
    ASSERT_EQ(number_text(static_cast<float>(i)), shortest(static_cast<float>(i))) << i;
  for (float v : {-0.0f, 0.5f, -99999.5f, 1e5f, 1e10f, 16777217.0f})
    EXPECT_EQ(number_text(v), shortest(v)) << v;
  EXPECT_EQ(number_text(-0.0f), "-0");
}

TEST(Numbers, FieldsWithCommasOrQuotesAreQuoted) {
  std::string s;
  append_field(s, "CLAY LOAM");
  s += ',';
  append_field(s, "MAIZE, GRAIN");
  s += ',';
  append_field(s, "a \"b\"");
  EXPECT_EQ(s, "CLAY LOAM,\"MAIZE, GRAIN\",\"a \"\"b\"\"\"");
  EXPECT_EQ(json_string("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
}

// The digest of a million 'a' (the standard's test vector), given in parts
// that straddle the blocks in every way.
TEST(Checksum, Sha256InPartsIsTheDigestOfTheWhole) {
  for (std::size_t part : {1u, 7u, 63u, 64u, 65u, 1000u}) {
    Sha256 s;
    for (std::size_t done = 0; done < 1000000; done += part) s.add(std::string(std::min(part, 1000000 - done), 'a'));
    EXPECT_EQ(s.digest(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0") << part;
  }
}

// Digests from Python's hashlib, around the block and padding boundaries.
TEST(Checksum, Sha256OfKnownTexts) {
  EXPECT_EQ(sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256(std::string(55, 'a')),
            "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
  EXPECT_EQ(sha256(std::string(56, 'a')),
            "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
  EXPECT_EQ(sha256(std::string(64, 'a')),
            "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
  EXPECT_EQ(sha256(std::string(119, 'a')),
            "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb");
}

TEST(ManifestFile, ReadsBackWhatItWrites) {
  Manifest m;
  m.version = "1.0.0";
  m.command = {"verda-study", "s \"x\".toml", "--no-daily"};
  m.study_file = "s \"x\".toml";
  m.study_sha256 = sha256("s");
  m.title = "Salinity, \"Seville\"\n";
  m.scenarios = 7;
  m.outcomes = {4, 0, 1, 0, 0, 0, 2};
  m.inputs = {{"SEVILLE88.DAT", sha256("a")}, {"w/CROPS.DAT", sha256("b")}};
  m.shard = Manifest::Shard{2, 3, 20};
  const Manifest back = Manifest::parse(m.json(), "manifest.json");
  EXPECT_EQ(back.json(), m.json());
  EXPECT_EQ(back.command, m.command);
  EXPECT_EQ(back.inputs, m.inputs);
  EXPECT_EQ(back.shard->study_scenarios, 20);
  EXPECT_THROW(Manifest::parse("{\"program\": \"other\"}", "m"), std::runtime_error);
  EXPECT_THROW(Manifest::parse("{", "m"), std::runtime_error);
}

// Damaged manifests are "not a manifest of verda-study", whatever they hold:
// a nesting that would exhaust a recursive reader's stack, an escape that is
// not hexadecimal, counts that are not whole numbers.
TEST(ManifestFile, DamagedOnesAreNotManifests) {
  Manifest m;
  m.version = "1.0.0";
  m.command = {"verda-study", "s.toml"};
  m.study_file = "s.toml";
  m.scenarios = 7;
  const std::string good = m.json();
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const std::string damaged[] = {
      replaced("\"scenarios\": 7", "\"scenarios\": " + std::string(30000, '[') + std::string(30000, ']')),
      replaced("\"s.toml\"", "\"\\uZZZZ\""),
      replaced("\"scenarios\": 7", "\"scenarios\": 1e3"),
      replaced("\"scenarios\": 7", "\"scenarios\": 99999999999999999999"),
      replaced("\"scenarios\": 7", "\"scenarios\": -"),
  };
  for (const std::string& text : damaged) {
    try {
      Manifest::parse(text, "m.json");
      ADD_FAILURE() << "accepted: " << text.substr(0, 120);
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "m.json: not a manifest of verda-study");
    }
  }
}

TEST(Merge, DefaultFolderIsTheShardsCommonName) {
  EXPECT_EQ(merged_name({"out/s.shard-1-of-2", "out/s.shard-2-of-2/"}), "out/s");
  EXPECT_EQ(merged_name({"out/s.shard-1-of-2", "out/t.shard-2-of-2"}), "");
  EXPECT_EQ(merged_name({"out/s"}), "");
}

// Items that take uneven times come out in order, on any number of threads,
// and no item starts more than the window ahead of the oldest unconsumed one
// (the one being consumed has left the window).
TEST(Pool, ResultsInOrderWithinTheWindow) {
  for (int jobs : {1, 3, 8}) {
    OrderedPool<std::int64_t> pool(jobs, 5);
    std::atomic<std::int64_t> consumed{0};
    std::atomic<bool> outside{false};
    std::vector<std::int64_t> seen;
    const bool complete = pool.run(
        200,
        [&](std::int64_t i) {
          if (i >= consumed + 1 + 5) outside = true;
          if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
          return i * i;
        },
        [&](std::int64_t i, std::int64_t&& r) {
          EXPECT_EQ(r, i * i);
          seen.push_back(i);
          consumed = i + 1;
        },
        [] { return false; });
    EXPECT_TRUE(complete);
    ASSERT_EQ(seen.size(), 200u);
    for (std::int64_t i = 0; i < 200; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(outside) << jobs;
  }
}

TEST(Pool, StopsWhenAskedAndPassesFailuresOn) {
  OrderedPool<int> pool(4, 8);
  std::atomic<int> n{0};
  EXPECT_FALSE(pool.run(1000, [](std::int64_t) { return 1; }, [&](std::int64_t, int&&) { ++n; },
                        [&] { return n >= 10; }));
  EXPECT_LT(n, 1000);
  EXPECT_THROW(pool.run(
                   100,
                   [](std::int64_t i) -> int {
                     if (i == 40) throw std::runtime_error("fault");
                     return 0;
                   },
                   [](std::int64_t, int&&) {}, [] { return false; }),
               std::runtime_error);
}

// The entries of a folder, by name.
std::set<std::string> entries(const std::filesystem::path& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// A staged run of the output folder: summary.csv, the study copy and a
// manifest naming it, and the other names given.
void stage(OutputFolder& out, const std::string& summary, const std::vector<std::string>& also = {}) {
  write_file(out.staged("summary.csv"), summary);
  write_file(out.staged("s.toml"), "");
  Manifest m;
  m.version = "1.0.0";
  m.command = {"verda-study", "s.toml"};
  m.study_file = "s.toml";
  write_file(out.staged("manifest.json"), m.json());
  for (const std::string& n : also) {
    if (n == "reports") {
      std::filesystem::create_directory(out.staged("reports"));
      write_file(out.staged("reports") / "1.txt", "r1");
    } else {
      write_file(out.staged(n), n);
    }
  }
}

TEST(Folder, StagedFilesAppearOnlyOnCommitAndReplaceTheWholeEarlierRun) {
  TempDir dir;
  const auto folder = dir.path() / "out";
  {
    OutputFolder out(folder);
    stage(out, "new\n");
  }  // not committed: no folder, no staging folder; the lock file stays beside
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{".out.verda-study.lock"});
  {
    OutputFolder out(folder);
    stage(out, "one\n", {"daily.csv", "reports"});
    out.commit();
  }
  EXPECT_EQ(dir.read("out/summary.csv"), "one\n");
  std::filesystem::create_directory(folder / "plots");  // verda-plot's pictures
  OutputFolder::check(folder);
  {
    // A run without daily rows and reports replaces it all, pictures too.
    OutputFolder out(folder);
    stage(out, "two\n");
    out.commit();
  }
  EXPECT_EQ(entries(folder), (std::set<std::string>{"manifest.json", "s.toml", "summary.csv"}));
  EXPECT_EQ(dir.read("out/summary.csv"), "two\n");
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{".out.verda-study.lock", "out"}));
}

// A folder is written only when it is new, empty, or an earlier output with
// nothing but what its manifest names: the user's own files stay untouched.
TEST(Folder, OtherFoldersAreNotWrittenInto) {
  TempDir dir;
  const auto out = dir.path() / "e";
  std::filesystem::create_directories(out / "reports");
  dir.write("notes.txt", "mine");
  EXPECT_THROW(OutputFolder::check(dir.path() / "notes.txt"), StudyError);
  EXPECT_NO_THROW(OutputFolder::check(dir.path() / "new"));
  EXPECT_NO_THROW(OutputFolder::check(out / "reports"));  // empty
  dir.write("e/summary.csv", "");  // a summary without a manifest is not an output
  EXPECT_THROW(OutputFolder::check(out), StudyError);
  {
    OutputFolder o(out / "run");
    stage(o, "s\n", {"reports"});
    o.commit();
  }
  EXPECT_NO_THROW(OutputFolder::check(out / "run"));
  for (const char* mine : {"run/letter.txt", "run/reports/letter.txt", "run/daily.csv.bak"}) {
    SCOPED_TRACE(mine);
    dir.write(std::string("e/") + mine, "mine");
    try {
      OutputFolder::check(out / "run");
      ADD_FAILURE() << "accepted";
    } catch (const StudyError& e) {
      EXPECT_NE(std::string(e.what()).find("holds files that are not a study's output"), std::string::npos)
          << e.what();
    }
    std::filesystem::remove(dir.path() / "e" / mine);
  }
  std::filesystem::create_directory_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  EXPECT_THROW(OutputFolder::check(dir.path() / "dangling"), StudyError);
}

// One run at a time: a second run of the folder is refused at once, naming
// the process that holds it.
TEST(Folder, ASecondRunOfTheFolderIsRefused) {
  TempDir dir;
  OutputFolder first(dir.path() / "out");
  try {
    OutputFolder second(dir.path() / "out");
    ADD_FAILURE() << "two runs hold the folder";
  } catch (const StudyError& e) {
    EXPECT_EQ(std::string(e.what()), (dir.path() / "out").string() + ": another run (process " +
                                         std::to_string(getpid()) + ") is writing this output folder");
  }
}

// What a killed run leaves is cleared by the next run of the folder, which
// says so: a staging folder, and an earlier output moved aside in a commit.
TEST(Folder, TheNextRunClearsWhatAKilledRunLeft) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / ".out.verda-study-abc123/reports");
  dir.write(".out.verda-study-abc123/summary.csv", "half");
  {
    OutputFolder out(dir.path() / "out");
    ASSERT_EQ(out.notes().size(), 1u);
    EXPECT_NE(out.notes()[0].find("left by a run that did not finish"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".out.verda-study-abc123"));
  std::filesystem::create_directories(dir.path() / ".out.verda-study-def456.earlier");
  dir.write(".out.verda-study-def456.earlier/summary.csv", "good");
  {
    OutputFolder out(dir.path() / "out");
    ASSERT_EQ(out.notes().size(), 1u);
    EXPECT_NE(out.notes()[0].find("restored"), std::string::npos);
  }
  EXPECT_EQ(dir.read("out/summary.csv"), "good");
}

// A commit that fails leaves the earlier output whole.
TEST(Folder, AFailedCommitLeavesTheEarlierOutput) {
  if (getuid() == 0) GTEST_SKIP() << "root may rename in a read-only folder";
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "parent");
  const auto folder = dir.path() / "parent" / "out";
  {
    OutputFolder out(folder);
    stage(out, "good\n");
    out.commit();
  }
  {
    OutputFolder out(folder);
    stage(out, "new\n");
    std::filesystem::permissions(dir.path() / "parent", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    EXPECT_THROW(out.commit(), std::runtime_error);
    std::filesystem::permissions(dir.path() / "parent", std::filesystem::perms::owner_all);
  }
  EXPECT_EQ(dir.read("parent/out/summary.csv"), "good\n");
}

}  // namespace
