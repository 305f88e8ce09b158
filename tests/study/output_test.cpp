// The pieces of the output folder: number and field forms, checksums, the
// manifest, the ordered pool and the staging of files.
#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <thread>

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

TEST(Folder, StagedFilesAppearOnlyOnCommit) {
  TempDir dir;
  const auto folder = dir.path() / "out";
  {
    OutputFolder out(folder);
    write_file(out.staged("summary.csv"), "new\n");
  }  // not committed
  EXPECT_FALSE(std::filesystem::exists(folder / "summary.csv"));
  EXPECT_TRUE(std::filesystem::is_empty(folder));  // the staging folder is gone too
  {
    OutputFolder out(folder);
    write_file(out.staged("summary.csv"), "one\n");
    write_file(out.staged("daily.csv"), "d\n");
    std::filesystem::create_directory(out.staged("reports"));
    write_file(out.staged("reports") / "1.txt", "r1");
    out.commit({"summary.csv", "daily.csv", "reports"});
  }
  EXPECT_EQ(dir.read("out/summary.csv"), "one\n");
  {
    // A run without daily rows and with other reports replaces them all.
    OutputFolder out(folder);
    write_file(out.staged("summary.csv"), "two\n");
    std::filesystem::create_directory(out.staged("reports"));
    write_file(out.staged("reports") / "2.txt", "r2");
    out.commit({"summary.csv", "reports"});
  }
  EXPECT_EQ(dir.read("out/summary.csv"), "two\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "daily.csv"));
  EXPECT_FALSE(std::filesystem::exists(folder / "reports/1.txt"));
  EXPECT_EQ(dir.read("out/reports/2.txt"), "r2");
  std::size_t entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 2u);  // summary.csv and reports/: no staging folder left
}

TEST(Folder, OtherFoldersAreNotWrittenInto) {
  TempDir dir;
  dir.write("notes.txt", "mine");
  EXPECT_THROW(OutputFolder::check(dir.path()), StudyError);
  EXPECT_THROW(OutputFolder::check(dir.path() / "notes.txt"), StudyError);
  EXPECT_NO_THROW(OutputFolder::check(dir.path() / "new"));
  dir.write("summary.csv", "");
  EXPECT_NO_THROW(OutputFolder::check(dir.path()));
}

}  // namespace
