// Whole VERDA dialogues on the virtual screen, from the banner to the goodbye.

#include <gtest/gtest.h>

#include <cmath>

#include "console/files.h"
#include "simulator/dialogue/dialogue.h"
#include "tests/support.h"

using namespace verda;
using testing_support::crlf;
using testing_support::Dialogue;
using testing_support::TempDir;

namespace {

// A weather year: temperature `tmax`/`tmin` every day, except the days in
// [cold_from, cold_to] with minimum `cold_tmin`.
std::string weather(int ndays, float tmax, float tmin, int cold_from = 0, int cold_to = -1,
                    float cold_tmin = 0) {
  std::vector<std::string> lines{"\"TESTSTATION\",52,5,10"};
  for (int d = 1; d <= ndays; ++d) {
    const float lo = (d >= cold_from && d <= cold_to) ? cold_tmin : tmin;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%d,%g,%g,.2,.7,.3,6,.25", d, tmax, lo);
    lines.push_back(buf);
  }
  return crlf(lines) + "\x1a";
}

// A crop record; HEATSUM sets the season length at the fixture's
// temperatures, PSIcrit the zero-transpiration limit, Tlow the cold limit.
std::string crop(const std::string& name, float heatsum, float tlow = -5, float psicrit = 15000,
                 float floodtol = 0) {
  char l2[160], l3[160];
  std::snprintf(l2, sizeof l2, "C3,0,%g,%g,%g,.5,100,10,%g", heatsum, heatsum * 0.7f, tlow,
                psicrit);
  std::snprintf(l3, sizeof l3, "30,18,.65,1.1,.03,.015,.015,.01,%g", floodtol);
  return crlf({"\"" + name + "\"", l2, l3, ".72,.72,.69,.74,0,0,0,0", "3", "0,.5,1", ".5,.3,0",
               ".3,.2,.1", ".2,.3,.2", "0,.2,.7"});
}

const std::string SOIL = crlf({"\"LOAM\"", ".45,.0117", "100,10,.02,100", "5,1", "0"});

class Verda : public ::testing::Test {
 protected:
  // Answers up to and including the crop choice.
  std::vector<std::string> start(const std::string& site = "SITE", const std::string& year = "88") {
    return {"", dir.file(site), year, "n", dir.file("CROPS.DAT"), "n", "1"};
  }
  void run(std::vector<std::string> answers) {
    d.screen.add_answers(answers);
    run_verda(D);
    EXPECT_EQ(d.screen.answers_left(), 0u);
  }
  // The screen that holds `text`, as it stood before it was cleared.
  std::string screen_with(const std::string& text) const {
    for (const auto& s : d.screen.screens())
      if (s.find(text) != std::string::npos) return s;
    return {};
  }
  static std::string row(const std::string& screen, int r) {
    std::size_t p = 0;
    for (int i = 1; i < r; ++i) p = screen.find('\n', p) + 1;
    return screen.substr(p, screen.find('\n', p) - p);
  }
  TempDir dir;
  Dialogue d;
  Session D;
};

// PS1 answers after the production situation: day, seed, mortality, no change.
std::vector<std::string> ps1_conditions(const std::string& day = "100") {
  return {day, "50", "0", "n"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Verda, BannerIsFramedAndWaitsForAKey) {
  dir.write("SITE88.DAT", weather(365, 20, 10));
  dir.write("CROPS.DAT", crop("QUICK", 100));
  run(start() + std::vector<std::string>{"1"} + ps1_conditions() +
      std::vector<std::string>{"", "n"});
  const std::string banner = d.screen.screens().at(0);
  EXPECT_EQ(row(banner, 1), "");
  EXPECT_EQ(row(banner, 2), "   " + std::string(64, '*'));
  EXPECT_EQ(row(banner, 4), "   **" + std::string(60, ' ') + "**");
  for (int r = 5; r <= 9; ++r) {
    const std::string line = row(banner, r);
    EXPECT_EQ(line.substr(0, 5), "   **");
    EXPECT_NE(line.find("░"), std::string::npos);
    EXPECT_EQ(line.substr(line.size() - 2), "**");
  }
  EXPECT_EQ(row(banner, 12), "   **      A MODEL OF THE WATER-LIMITED PRODUCTION POTENTIAL     **");
  EXPECT_EQ(row(banner, 18), "   **                        Last modification: 26 November 1997 **");
  EXPECT_EQ(row(banner, 22), "   Press any key");
  EXPECT_EQ(d.screen.row(10), "         THANK YOU FOR KEEPING THE COMPUTER ROOM CLEAN.");
}

// The progress line stands at row 10, column 12, overwritten every day: the
// screen the report clears shows the last crop day.
TEST_F(Verda, ProgressLineAtRowTenColumnTwelve) {
  dir.write("SITE88.DAT", weather(365, 20, 10));
  dir.write("CROPS.DAT", crop("QUICK", 100));
  run(start() + std::vector<std::string>{"1"} + ps1_conditions() +
      std::vector<std::string>{"", "n"});
  const std::string days = std::to_string(static_cast<int>(D.season->state().CROPDAY));
  const std::string screen = screen_with("Processing interval number");
  EXPECT_EQ(row(screen, 10), std::string(11, ' ') + "Processing interval number " + days);
  EXPECT_EQ(screen.find("Processing"), screen.rfind("Processing"));  // at one place only
  EXPECT_EQ(d.count("Processing interval number"), std::stoul(days));  // once a day
}

TEST_F(Verda, ProductionSituationAnswers) {
  dir.write("SITE88.DAT", weather(365, 20, 10));
  dir.write("CROPS.DAT", crop("QUICK", 100));
  // 0, 3, an empty line and abc bring the question back; 1 runs PS1.
  run(start() + std::vector<std::string>{"0", "3", "", "abc", "1"} + ps1_conditions() +
      std::vector<std::string>{"", "n"});
  EXPECT_EQ(d.count("WHICH PRODUCTION SITUATION DO YOU WISH TO ANALYSE ?"), 5u);
  EXPECT_FALSE(d.saw("SOIL FILE"));
  EXPECT_TRUE(d.saw("PRODUCTION SITUATION 1"));
}

TEST_F(Verda, SoilIsAskedAfterPS1AndOfferedAfterPS2) {
  dir.write("SITE88.DAT", weather(365, 20, 10));
  dir.write("CROPS.DAT", crop("QUICK", 100));
  const std::string soil = dir.write("SOILS.DAT", SOIL);
  const std::vector<std::string> soil_choice{soil, "n", "1", "n"};
  const std::vector<std::string> ec{"2", "n"};
  // PS2 water state, fallow, irrigation.
  const std::vector<std::string> water{"100", "50", "0", "200", "1", "0", "500", "V", "0", "n",
                                       "n", "n"};
  // The key after the report, then another scenario with the same site and crop.
  const std::vector<std::string> same{"", "y", "y", "y"};
  run(start() + std::vector<std::string>{"1"} + ps1_conditions() + same +
      std::vector<std::string>{"2"} + soil_choice + ec + water + same +
      std::vector<std::string>{"1.5", "n"} + ec + water + std::vector<std::string>{"", "n"});
  // After PS1 the soil dialogue runs without the question; after PS2 it is asked.
  EXPECT_EQ(d.count("SPECIFY THE NAME OF THE SOIL FILE"), 1u);
  EXPECT_EQ(d.count("     DO YOU WISH TO SELECT ANOTHER SOIL (Y/N)? "), 1u);
  EXPECT_EQ(d.count("SPECIFY THE ELECTRICAL CONDUCTIVITY OF THE SATURATION EXTRACT"), 2u);
  EXPECT_EQ(D.soil.SOILNAME, "LOAM");
}

TEST_F(Verda, LowTemperatureStopOnTheEleventhColdDay) {
  // Days 100 to 109 at Tlow (10 cold days) are tolerated; day 110 is the 11th.
  dir.write("SITE88.DAT", weather(365, 20, 10, 100, 110, -5));
  dir.write("CROPS.DAT", crop("SLOW", 5000, -5));
  run(start() + std::vector<std::string>{"1"} + ps1_conditions() +
      std::vector<std::string>{"", "", "n"});
  const std::string day = screen_with(" 110\n");
  EXPECT_EQ(row(day, 1), " 110");
  const std::string stop = screen_with("NOT VIABLE");
  EXPECT_EQ(row(stop, 10), "         THIS SCENARIO IS NOT VIABLE DUE TO LOW TEMPERATURES");
  EXPECT_EQ(row(stop, 12), "              CALCULATIONS TERMINATED. PRESS ANY KEY");
}

TEST_F(Verda, FrostBelowMinusTwoStopsAtOnceWhenBelowTlow) {
  dir.write("SITE88.DAT", weather(365, 20, 10, 105, 105, -2.1f));
  dir.write("CROPS.DAT", crop("SLOW", 5000, 0));
  run(start() + std::vector<std::string>{"1"} + ps1_conditions() +
      std::vector<std::string>{"", "", "n"});
  EXPECT_EQ(row(screen_with(" 105\n"), 1), " 105");
}

TEST_F(Verda, ZeroTranspirationLimitOfZeroDaysStopsOnDayOne) {
  dir.write("SITE88.DAT", weather(365, 20, 10));
  dir.write("CROPS.DAT", crop("THIRSTY", 5000, -5, 400));
  run(start() + std::vector<std::string>{"1"} + ps1_conditions() + std::vector<std::string>{"", "n"});
  const std::string stop = screen_with("CROP PERISHES");
  EXPECT_EQ(row(stop, 5), "          CROP PERISHES AFTER  1  DAYS AS A CONSEQUENCE OF");
  EXPECT_EQ(row(stop, 6), "          0 CONSECUTIVE DAYS OF ZERO TRANSPIRATION");
  EXPECT_EQ(row(stop, 9), "          THE STATE OF THE SYSTEM WHEN THE CROP DIED:");
  EXPECT_EQ(row(stop, 10), "         " + std::string(48, '_'));
  EXPECT_EQ(row(stop, 12), "          DAY IN THE YEAR:       100");
  EXPECT_EQ(row(stop, 14), "          ECONOMIC PRODUCE:      0  kg/ha");
  EXPECT_EQ(row(stop, 15), "          CROP RESIDUE:          0  kg/ha");
  EXPECT_EQ(row(stop, 20), "          CALCULATIONS TERMINATED. PRESS ANY KEY");
  EXPECT_FALSE(d.saw("LIVSLEAF"));  // no report after a stop
}

TEST_F(Verda, CropMoreThanOneYearOnTheField) {
  dir.write("SITE88.DAT", weather(365, 20, 10));
  dir.write("SITE89.DAT", weather(365, 20, 10));
  dir.write("CROPS.DAT", crop("ENDLESS", 1e6f));
  run(start() + std::vector<std::string>{"1"} + ps1_conditions("1") +
      std::vector<std::string>{"", "n"});
  const std::string stop = screen_with("MORE THAN ONE YEAR");
  EXPECT_EQ(row(stop, 10), "            CROP MORE THAN ONE YEAR ON THE FIELD");
  EXPECT_EQ(row(stop, 12), "            CALCULATIONS TERMINATED. PRESS ANY KEY");
  // Stopped on crop day 366, before its processes ran: day 365 was the last.
  EXPECT_EQ(D.season->state().CROPDAY, 366);
  EXPECT_EQ(D.season->state().NEWYEAR, 1);
  EXPECT_TRUE(D.NEWYEAR);
  EXPECT_EQ(D.WFILE, dir.file("SITE89.DAT"));
}

TEST_F(Verda, KeepingTheSiteAfterAYearChangeReloadsTheFirstYear) {
  dir.write("SITE88.DAT", weather(365, 20, 10));
  dir.write("SITE89.DAT", weather(365, 30, 20));
  dir.write("CROPS.DAT", crop("ENDLESS", 1e6f));
  run(start() + std::vector<std::string>{"1"} + ps1_conditions("300") +
      std::vector<std::string>{"", "y", "y", "y", "1"} + ps1_conditions("300") +
      std::vector<std::string>{"", "n"});
  EXPECT_EQ(D.WFILE, dir.file("SITE89.DAT"));
  EXPECT_FLOAT_EQ(D.weather.TMAX[1], 30);
  // Day 300 of the second scenario had the first year's 20/10 degrees again.
  EXPECT_LT(D.season->state().TDHIST[300], 25);
  // The second scenario started again on the first year's weather.
  EXPECT_EQ(d.count("MORE THAN ONE YEAR"), 2u);
}

TEST_F(Verda, ClosedInputEndsTheProgram) {
  dir.write("SITE88.DAT", weather(365, 20, 10));
  dir.write("CROPS.DAT", crop("QUICK", 100));
  d.screen.add_answers(start());
  try {
    run_verda(D);
    FAIL();
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "Input past end of file");
  }
}

}  // namespace
