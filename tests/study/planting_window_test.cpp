// Planting windows on a weather file whose rain is known: the first day of
// the window on which the rain of that day and the days before it reaches
// the amount; the window's last day or `not planted` when none does; a
// season planted by a window is the season with that PLANTDAY given.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/study/programs.h"

using namespace study_test;
using testing_support::TempDir;

namespace {

// A mild year at 37 N, dry but for days 120 (0.4 cm), 131 (0.8), 132 (0.9)
// and 150 (3).
std::string known_rain() {
  std::string text = "\"KNOWN RAIN\",37,-6,30\r\n";
  for (int d = 1; d <= 365; ++d) {
    const double prec = d == 120 ? 0.4 : d == 131 ? 0.8 : d == 132 ? 0.9 : d == 150 ? 3 : 0;
    char line[96];
    std::snprintf(line, sizeof line, "%d,28,15,%.1f,0.5,0.5,10,0.4\r\n", d, prec);
    text += line;
  }
  return text + "\x1a";
}

std::string study_of(const std::string& planting) {
  return "[defaults]\nweather_dir = \".\"\ncrop_file = \"" + DATA + "/CROPS.DAT\"\n"
         "site = \"KNOWN\"\nyear = 88\ncrop = 5\nPSOPT = 1\nSEED = 25\nMORT = 0.05\n" + planting;
}

TEST(PlantingWindow, TheFirstDayTheRainHasCome) {
  struct {
    const char* plant;
    const char* day;  // PLANTDAY in summary.csv; empty: not planted
  } const cases[] = {
      {"{ window = [100, 160], rain = 1.5, days = 2 }", "132"},  // 0.8 + 0.9 on 131 and 132
      {"{ window = [100, 160], rain = 0.3 }", "120"},
      {"{ window = [100, 160], rain = 2 }", "150"},
      {"{ window = [133, 149], rain = 1, days = 3 }", "133"},  // 131 to 133: 1.7
      {"{ window = [1, 5], days = 10 }", "1"},                  // no rain needed
      {"{ window = [100, 160], rain = 5, days = 3 }", "160"},  // none: the last day
      {"{ window = [100, 160], rain = 5, days = 3, if_none = \"skip\" }", ""},
  };
  TempDir dir;
  dir.write("KNOWN88.DAT", known_rain());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plant);
    dir.write("w.toml", study_of(std::string("plant = ") + c.plant + "\n"));
    const Result r = study(dir, "w.toml");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto summary = read_csv(dir.read("w.out/summary.csv"));
    const auto daily = read_csv(dir.read("w.out/daily.csv"));
    const auto s = columns(summary[0]);
    const auto d = columns(daily[0]);
    EXPECT_EQ(summary[1][s.at("PLANTDAY")], c.day);
    if (*c.day == 0) {
      EXPECT_EQ(summary[1][s.at("outcome")], "not planted");
      EXPECT_EQ(summary[1][s.at("NCYCLE")], "");
      EXPECT_EQ(daily.size(), 1u);
      EXPECT_NE(dir.read("w.out/manifest.json").find("\"not planted\": 1"), std::string::npos);
      continue;
    }
    EXPECT_EQ(daily[1][d.at("DAY")], c.day);
    // The same season with the day given.
    dir.write("p.toml", study_of(std::string("PLANTDAY = ") + c.day + "\n"));
    ASSERT_EQ(study(dir, "p.toml").status, 0);
    EXPECT_EQ(read_csv(dir.read("p.out/daily.csv")), daily);
    EXPECT_EQ(dir.read("p.out/reports/1.txt"), dir.read("w.out/reports/1.txt"));
  }
}

TEST(PlantingWindow, TheWindowVariedOnItsOwn) {
  TempDir dir;
  dir.write("KNOWN88.DAT", known_rain());
  dir.write("v.toml", study_of("plant = { rain = 1, days = 3 }\n[vary]\nplant.window = [[100, 160], [133, 149]]\n"));
  const Result r = study(dir, "v.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto summary = read_csv(dir.read("v.out/summary.csv"));
  const auto s = columns(summary[0]);
  ASSERT_EQ(summary.size(), 3u);
  // 0.8 + 0.9 cm on days 131 and 132: the three days to 132, and to 133.
  const char* const expected[][3] = {{"plant.window=[100,160]", "[100,160]", "132"},
                                     {"plant.window=[133,149]", "[133,149]", "133"}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(summary[i + 1][s.at("name")], expected[i][0]);
    EXPECT_EQ(summary[i + 1][s.at("plant.window")], expected[i][1]);
    EXPECT_EQ(summary[i + 1][s.at("PLANTDAY")], expected[i][2]);
  }
}

TEST(PlantingWindow, RefusedWindows) {
  struct {
    const char* plant;
    const char* message;
  } const cases[] = {
      {"{ window = [160, 100] }", "plant.window must be whole days with 1 <= FIRST <= LAST <= 365"},
      {"{ window = [100] }", "plant.window must be [FIRST, LAST]"},
      {"{ window = [100, 400] }", "plant.window must be whole days"},
      {"{ window = [100, 160], days = 0 }", "plant.days must be a whole number"},
      {"{ window = [100, 160], if_none = \"first\" }", "plant.if_none must be \"last\" or \"skip\""},
      {"{ window = [100, 160], rian = 2 }", "plant has no entry \"rian\""},
  };
  TempDir dir;
  dir.write("KNOWN88.DAT", known_rain());
  for (const auto& c : cases) {
    dir.write("w.toml", study_of(std::string("plant = ") + c.plant + "\n"));
    const Result r = study(dir, "w.toml");
    EXPECT_EQ(r.status, 2) << c.plant;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
