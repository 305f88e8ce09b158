// Seasons in sequence: each season after the first starts from the root
// zone's salinity and suction and the water table the season before left,
// on its planting day once that crop has left the field; a season is the
// same as a scenario of its own typed with that state; shards and merged
// shards give the same rows; a sequence whose weather runs out says so;
// [[sequence]] tables give each season its own values.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/study/programs.h"

using namespace study_test;
using testing_support::TempDir;

namespace {

// Grain maize at Seville on a clay loam over a falling water table of
// saline groundwater, irrigated with saline water.
std::string seville(const std::string& year, const std::string& start) {
  return "[defaults]\nsite = \"SEVILLE\"\nyear = " + year + "\nweather_dir = \"" + DATA +
         "\"\ncrop_file = \"" + DATA + "/CROPS.DAT\"\ncrop = \"MAIZE, GRAIN (MID-SEASON)\"\n"
         "PSOPT = 2\nsoil_file = \"" + DATA + "/SOILS.DAT\"\nsoil = \"CLAY LOAM\"\n"
         "PLANTDAY = 100\nSEED = 25\nMORT = 0.05\nASSC = 5\nSSint = 0\nWTMODE = \"V\"\nECwg = 4\n"
         "FALLOW = false\nirrigation = [[30, 6, 4], [50, 6, 4], [70, 6, 4]]\n" + start;
}

std::string shortest(float v) {
  char buf[32];
  return {buf, std::to_chars(buf, buf + sizeof buf, v).ptr};
}

using Rows = std::vector<std::vector<std::string>>;

// The rows of one scenario without the columns that name it.
Rows season_rows(const Rows& csv, const std::string& scenario) {
  const auto c = columns(csv[0]);
  Rows out;
  for (std::size_t i = 1; i < csv.size(); ++i) {
    if (csv[i][c.at("scenario")] != scenario) continue;
    std::vector<std::string> row;
    for (std::size_t k = 0; k < csv[0].size(); ++k) {
      const std::string& name = csv[0][k];
      if (name != "scenario" && name != "sequence" && name != "season" && name != "name") row.push_back(csv[i][k]);
    }
    out.push_back(row);
  }
  return out;
}

// The same two seasons as `sequence = 2`, or as [[sequence]] tables with
// season 2's own planting day and groundwater.
struct TwoSeasons {
  const char* why;
  std::string study;
  std::string second(const std::string& start) const {
    std::string text = seville("89", start);
    if (study.find("[[sequence]]") == std::string::npos) return text;
    text.replace(text.find("PLANTDAY = 100"), 14, "PLANTDAY = 110");
    text.replace(text.find("ECwg = 4"), 8, "ECwg = 8");
    return text;
  }
};

class SequenceForms : public testing::TestWithParam<TwoSeasons> {};

TEST_P(SequenceForms, EachSeasonStartsFromTheFieldTheSeasonBeforeLeft) {
  TempDir dir;
  dir.write("seq.toml", GetParam().study);
  const Result r = study(dir, "seq.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  const Rows summary = read_csv(dir.read("seq.out/summary.csv"));
  const Rows daily = read_csv(dir.read("seq.out/daily.csv"));
  const auto s = columns(summary[0]);
  const auto d = columns(daily[0]);
  ASSERT_EQ(summary.size(), 3u);
  for (std::size_t i = 1; i <= 2; ++i) {
    EXPECT_EQ(summary[i][s.at("sequence")], "1");
    EXPECT_EQ(summary[i][s.at("season")], std::to_string(i));
    EXPECT_EQ(summary[i][s.at("year")], i == 1 ? "88" : "89");
    EXPECT_EQ(summary[i][s.at("name")], "season=" + std::to_string(i));
    EXPECT_EQ(summary[i][s.at("outcome")], "matured");
  }

  // Season 1 is the scenario on its own.
  dir.write("one.toml", seville("88", "ECe = 1.5\nPSIint = 300\nZTint = 200\n"));
  ASSERT_EQ(study(dir, "one.toml").status, 0);
  EXPECT_EQ(season_rows(read_csv(dir.read("one.out/daily.csv")), "1"), season_rows(daily, "1"));

  // The field at the end of season 1: the last day's suction and water
  // table, and the root zone's salt per cm as a saturation extract's EC,
  // SALT / (58.4 EQRD SM0), SM0 = 0.47 for the clay loam.
  std::size_t last = 0;
  for (std::size_t i = 1; i < daily.size(); ++i)
    if (daily[i][d.at("scenario")] == "1") last = i;
  const float SALT = std::stof(summary[1][s.at("SALT")]);
  const float EQRD = std::stof(daily[last][d.at("EQRD")]);
  const float ECe = SALT / (58.4f * EQRD * 0.47f);
  const std::string PSI = daily[last][d.at("PSI")], ZT = daily[last][d.at("ZT")];
  // Season 2 is 1989's season typed with that field.
  dir.write("two.toml", GetParam().second("ECe = " + shortest(ECe) + "\nPSIint = " + PSI + "\nZTint = " + ZT + "\n"));
  ASSERT_EQ(study(dir, "two.toml").status, 0);
  const Rows two = read_csv(dir.read("two.out/daily.csv"));
  EXPECT_EQ(season_rows(two, "1"), season_rows(daily, "2"));
  EXPECT_EQ(season_rows(read_csv(dir.read("two.out/summary.csv")), "1"), season_rows(summary, "2"));
  // Its first day's ECe is the one carried.
  std::size_t first = 0;
  while (daily[first][d.at("scenario")] != "2") ++first;
  EXPECT_EQ(std::stof(daily[first][d.at("ECe")]), ECe);
  // More salt after two saline seasons than after one.
  EXPECT_GT(std::stof(summary[2][s.at("SALT")]) / std::stof(daily.back()[d.at("EQRD")]), SALT / EQRD);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SequenceForms,
    testing::Values(TwoSeasons{"sequence", "sequence = 2\n" + seville("88", "ECe = 1.5\nPSIint = 300\nZTint = 200\n")},
                    TwoSeasons{"tables", seville("88", "ECe = 1.5\nPSIint = 300\nZTint = 200\n") +
                                             "[[sequence]]\n[[sequence]]\nPLANTDAY = 110\nECwg = 8\n"}),
    [](const testing::TestParamInfo<TwoSeasons>& i) { return std::string(i.param.why); });

TEST(Sequence, ShardsRunTheSeasonsBeforeTheirOwn) {
  // Fewer shards than seasons run each sequence once for the scenarios of
  // theirs in it; more run the seasons before each of theirs again. (1990
  // and 1991 have no weather: the later seasons of four are errors, alike.)
  struct {
    int seasons, shards;
  } const cases[] = {{2, 4}, {4, 3}, {4, 2}, {4, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.seasons) + " seasons, " + std::to_string(c.shards) + " shards");
    TempDir dir;
    dir.write("seq.toml", "sequence = " + std::to_string(c.seasons) + "\n" +
                              seville("88", "PSIint = 300\nZTint = 200\n") + "\n[vary]\nECe = [1, 3, 6]\n");
    ASSERT_LE(study(dir, "seq.toml --jobs 3 --output whole").status, 1);
    const auto whole = folder_files(dir.path() / "whole");
    EXPECT_EQ(read_csv(whole.at("summary.csv")).size(), 3u * c.seasons + 1);
    std::string folders;
    for (int k = 1; k <= c.shards; ++k) {
      const std::string shard = std::to_string(k) + "/" + std::to_string(c.shards);
      const Result r = study(dir, "seq.toml --jobs 2 --shard " + shard);
      ASSERT_LE(r.status, 1) << r.err;
      folders += " seq.out.shard-" + std::to_string(k) + "-of-" + std::to_string(c.shards);
    }
    const Result merged = shell(dir, quoted(VERDA_STUDY) + " merge" + folders + " -o merged");
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(folder_files(dir.path() / "merged"), whole);
  }
}

TEST(Sequence, WeatherThatRunsOutEndsTheRestOfTheSequence) {
  TempDir dir;
  // Seville's files are those of 1988 and 1989.
  dir.write("seq.toml", "sequence = 4\n" + seville("88", "ECe = 1.5\nPSIint = 300\nZTint = 200\n"));
  const Result r = study(dir, "seq.toml");
  ASSERT_EQ(r.status, 1) << r.err;  // scenarios that could not run
  const Rows summary = read_csv(dir.read("seq.out/summary.csv"));
  const auto s = columns(summary[0]);
  const std::string outcomes[] = {"matured", "matured", "error", "error"};
  for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(summary[i][s.at("outcome")], outcomes[i - 1]);
  EXPECT_NE(summary[3][s.at("message")].find("SEVILLE90.DAT"), std::string::npos) << summary[3][s.at("message")];
  EXPECT_EQ(summary[4][s.at("message")], "the season before it in its sequence ended in an error");
}

TEST(Sequence, RefusedSequences) {
  struct {
    const char* text;
    const char* message;
  } const cases[] = {
      {"sequence = 0\n", "sequence must be a whole number of seasons within 1 to 1000"},
      {"sequence = 1001\n", "sequence must be a whole number of seasons within 1 to 1000"},
      {"sequence = 2.5\n", "sequence must be a whole number of seasons within 1 to 1000"},
      {"sequence = \"3\"\n", "sequence must be a whole number of seasons within 1 to 1000"},
      {"sequence = []\n", "or tables of the seasons: [[sequence]]"},
      {"[[sequence]]\nsite = \"DEBILT\"\n", "site cannot be given in [[sequence]]: the seasons of a sequence are on one field"},
      {"[[sequence]]\nECwg = 2\n[vary]\nECwg = [1, 4]\n", "ECwg is varied under [vary]: a [[sequence]] table cannot set it"},
      {"[[sequence]]\nsequence = 2\n", "sequence is a key of the study, above [defaults]"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // A top-level key before the tables, a table after them.
    const std::string given = c.text;
    const bool table = given.rfind("[[", 0) == 0;
    const std::string base = seville("88", "ECe = 1.5\nPSIint = 300\nZTint = 200\n");
    dir.write("s.toml", table ? base + given : given + base);
    const Result r = study(dir, "s.toml");
    EXPECT_EQ(r.status, 2) << c.text;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  dir.write("s.toml", seville("88", "ECe = 1.5\nPSIint = 300\nZTint = 200\nsequence = 2\n"));
  const Result r = study(dir, "s.toml");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("sequence is a key of the study, above [defaults]"), std::string::npos) << r.err;
}

// A year at 37 N with 28/15 degrees every day and rain on day `rain` alone.
std::string rain_on(int rain) {
  std::string text = "\"ONE RAIN\",37,-6,30\r\n";
  for (int d = 1; d <= 365; ++d) {
    char line[96];
    std::snprintf(line, sizeof line, "%d,28,15,%.1f,0.5,0.5,10,0.4\r\n", d, d == rain ? 2.0 : 0.0);
    text += line;
  }
  return text + "\x1a";
}

// A crop that never matures stays a year on the field: it is taken off at
// the start of its crop day 366, the day of the next 365-day year it was
// planted on, so it held the field until the day before.
std::string never_matures(const std::string& more) {
  return "[defaults]\nweather_dir = \".\"\ncrop_file = \"" + DATA +
         "/CROPS.DAT\"\nsite = \"ONE\"\nyear = 88\ncrop = 5\nPSOPT = 1\nSEED = 25\n"
         "MORT = 0.05\ncrop_values = { HEATSUM = 1e6 }\n" + more;
}

TEST(Sequence, ASeasonIsPlantedOnceTheCropBeforeHasLeftTheField) {
  struct {
    const char* why;
    int rain89;
    std::string study;
    const char* year;  // of season 2's first day
    const char* day;
  } const cases[] = {
      // Planted on day 150 of 1988 (its rain), held until day 149 of 1989:
      // the window is open after that day, and plants on its rain or its
      // last day.
      {"rain in the window after the field is free", 170,
       "sequence = 2\n" + never_matures("plant = { window = [100, 200], rain = 1 }\n"), "89", "170"},
      {"rain only before the field is free", 120,
       "sequence = 2\n" + never_matures("plant = { window = [100, 200], rain = 1 }\n"), "89", "200"},
      // Planted on day 300 of 1988, held until day 299 of 1989: day 200 of
      // 1989 has passed, and the next season is planted in 1990.
      {"the planting day has passed", 150,
       "[[sequence]]\nPLANTDAY = 300\n[[sequence]]\nPLANTDAY = 200\n" + never_matures(""), "90", "200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    dir.write("ONE88.DAT", rain_on(150));
    dir.write("ONE89.DAT", rain_on(c.rain89));
    for (const char* later : {"ONE90.DAT", "ONE91.DAT"}) dir.write(later, rain_on(150));
    dir.write("s.toml", c.study);
    const Result r = study(dir, "s.toml");
    ASSERT_EQ(r.status, 0) << r.err;
    const Rows summary = read_csv(dir.read("s.out/summary.csv"));
    const Rows daily = read_csv(dir.read("s.out/daily.csv"));
    const auto s = columns(summary[0]);
    const auto d = columns(daily[0]);
    EXPECT_EQ(summary[1][s.at("outcome")], "stop2");
    EXPECT_EQ(summary[2][s.at("outcome")], "stop2");
    EXPECT_EQ(summary[2][s.at("year")], c.year);
    std::size_t first = 1;
    while (daily[first][d.at("scenario")] != "2") ++first;
    EXPECT_EQ(daily[first][d.at("YEAR")], c.year);
    EXPECT_EQ(daily[first][d.at("DAY")], c.day);
  }
}

}  // namespace
