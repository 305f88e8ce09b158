// A season built directly from the files' values and the answers gives the
// same day records, report and stop screens as the dialogue for the same
// inputs; the next weather year is asked for only when the season reaches
// it; a day the loaded weather does not supply ends the season with a fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "console/files.h"
#include "simulator/dialogue/dialogue.h"
#include "simulator/io/readers.h"
#include "simulator/model/answers.h"
#include "simulator/model/season.h"
#include "simulator/report/screens.h"
#include "tests/support.h"

using namespace verda;
using testing_support::crlf;
using testing_support::Dialogue;
using testing_support::TempDir;

namespace {

// A weather year of mild days; days from `cold_from` to `cold_to` have the
// minimum `cold_tmin`; days listed in `gaps` have no line.
std::string weather(float tmax, float tmin, int cold_from = 0, int cold_to = -1,
                    float cold_tmin = 0, std::vector<int> gaps = {}) {
  std::vector<std::string> lines{"\"SEASON TEST\",45,5,10"};
  for (int d = 1; d <= 365; ++d) {
    if (std::find(gaps.begin(), gaps.end(), d) != gaps.end()) continue;
    const float lo = (d >= cold_from && d <= cold_to) ? cold_tmin : tmin;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%d,%g,%g,%s,.65,.35,7,.3", d, tmax, lo, d % 4 ? "0" : ".6");
    lines.push_back(buf);
  }
  return crlf(lines) + "\x1a";
}

// A C3 crop; HEATSUM sets the season length at about 15 C a day.
std::string crop(float heatsum, float tlow = -5, float psicrit = 15000, float floodtol = 1) {
  char l2[160], l3[160];
  std::snprintf(l2, sizeof l2, "C3,0,%g,%g,%g,.5,100,10,%g", heatsum, heatsum * 0.7f, tlow,
                psicrit);
  std::snprintf(l3, sizeof l3, "30,18,.65,1.1,.03,.015,.015,.01,%g", floodtol);
  return crlf({"\"TEST CROP\"", l2, l3, ".72,.72,.69,.74,0,0,0,0", "3", "0,.5,1", ".5,.3,0",
               ".3,.2,.1", ".2,.3,.2", "0,.2,.7"});
}

const std::string SOIL = crlf({"\"LOAM\"", ".45,.0117", "100,10,.02,100", "5,1", "0"});

// One scenario: the files and the answers, as numbers.
struct Scenario {
  const char* name;
  std::string year88, year89, crops;
  Production ps;
  float plantday, seed, mort;
  // PS2.
  float ece = 1, psiint = 200, assc = 1, ssint = 0, ztint = 300;
  const char* wtmode = "V";
  float ecwg = 1;
  bool fallow = false;
  std::vector<std::array<float, 3>> irrigation = {};
  Outcome expected = Outcome::Matured;
};

void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

// The answers of one scenario from the banner to the goodbye.
std::vector<std::string> answers(const Scenario& c, const TempDir& dir) {
  std::vector<std::string> a{"", dir.file("SITE"), "88", "n", dir.file("CROPS.DAT"), "n", "1"};
  auto add = [&](std::vector<std::string> more) { a.insert(a.end(), more.begin(), more.end()); };
  const bool ps2 = c.ps == Production::PS2;
  add({ps2 ? "2" : "1"});
  if (ps2) add({dir.file("SOILS.DAT"), "n", "1", "n", num(c.ece), "n"});
  add({num(c.plantday), num(c.seed), num(c.mort)});
  if (ps2)
    add({num(c.psiint), num(c.assc), num(c.ssint), num(c.ztint), c.wtmode, num(c.ecwg)});
  add({"n"});
  if (ps2) {
    add({c.fallow ? "y" : "n", c.irrigation.empty() ? "n" : "y"});
    if (!c.irrigation.empty()) {
      add({num(static_cast<float>(c.irrigation.size()))});
      for (const auto& i : c.irrigation) add({num(i[0]), num(i[1]), num(i[2])});
      add({"n"});
    }
  }
  // The key after the report or stop screen (two keys after stop 1), no more.
  if (c.expected == Outcome::LowTemperature) add({""});
  add({"", "n"});
  return a;
}

Management management(const Scenario& c) {
  Management m;
  m.PS = c.ps;
  m.PLANTDAY = c.plantday, m.SEED = c.seed, m.MORT = c.mort;
  if (c.ps == Production::PS2) {
    m.ECe = c.ece;
    m.PSIint = c.psiint, m.ASSC = c.assc, m.SSint = c.ssint, m.ZTint = c.ztint;
    m.WTMODE = water_table(c.wtmode);
    m.ECwg = c.ecwg;
    m.FALLOW = c.fallow;
    m.NIRR = static_cast<float>(c.irrigation.size());
    for (const auto& i : c.irrigation) answers::add_application(m, i[0], i[1], i[2]);
  }
  return m;
}

std::vector<Scenario> scenarios() {
  const std::string mild = weather(20, 10);
  std::vector<Scenario> t;
  t.push_back({"PS1", mild, mild, crop(1500), Production::PS1, 120, 50, 0.1f});
  Scenario ps2{"PS2 irrigated with saline water", mild, mild, crop(1500), Production::PS2, 120,
               50, 0.1f};
  ps2.ece = 2, ps2.ecwg = 3, ps2.irrigation = {{20, 4, 2.5f}, {40, 4, 2.5f}, {60, 3, 4}};
  t.push_back(ps2);
  Scenario crossing{"PS2 across the year, fixed table", mild, weather(24, 12), crop(1500),
                    Production::PS2, 300, 40, 0};
  crossing.wtmode = "F", crossing.ztint = 150, crossing.fallow = true;
  t.push_back(crossing);
  Scenario cold{"stop 1: low temperatures", weather(20, 10, 130, 145, -6), mild, crop(5000, -5),
                Production::PS1, 120, 50, 0};
  cold.expected = Outcome::LowTemperature;
  t.push_back(cold);
  Scenario endless{"stop 2: a year on the field", mild, mild, crop(1e6f), Production::PS1, 200,
                   50, 0};
  endless.expected = Outcome::YearOnField;
  t.push_back(endless);
  Scenario dry{"stop 3: zero transpiration", mild, mild, crop(5000, -5, 400), Production::PS2,
               120, 50, 0};
  dry.expected = Outcome::ZeroTranspiration;
  t.push_back(dry);
  Scenario wet{"stop 4: wetness", mild, mild, crop(5000, -5, 15000, 0), Production::PS2, 120,
               50, 0};
  wet.psiint = 2, wet.ztint = 30, wet.wtmode = "F", wet.ssint = 1;
  wet.expected = Outcome::Wetness;
  t.push_back(wet);
  Scenario drowned{"stop 5: drowned", mild, mild, crop(1500), Production::PS2, 120, 50, 0};
  drowned.ztint = 5, drowned.wtmode = "F";
  drowned.expected = Outcome::Drowned;
  t.push_back(drowned);
  return t;
}

class SeasonAndDialogue : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    const Scenario& c = GetParam();
    dir.write("SITE88.DAT", c.year88);
    dir.write("SITE89.DAT", c.year89);
    dir.write("CROPS.DAT", c.crops);
    dir.write("SOILS.DAT", SOIL);
  }
  // The season built from the files' values; the next year read when asked.
  Season direct() {
    return Season(read_weather(dir.file("SITE88.DAT")), read_crop(dir.file("CROPS.DAT"), 1),
                  read_soil(dir.file("SOILS.DAT"), 1), management(GetParam()),
                  [this]() -> const WeatherYear& {
                    ++next_years;
                    next = read_weather(dir.file("SITE89.DAT"));
                    return next;
                  });
  }
  TempDir dir;
  WeatherYear next;
  int next_years = 0;
};

TEST_P(SeasonAndDialogue, SameRecordsAndScreens) {
  const Scenario& c = GetParam();
  Session D;
  Dialogue dialogue(answers(c, dir));
  run_verda(D);
  EXPECT_EQ(dialogue.screen.answers_left(), 0u);
  const State& shown = D.season->state();

  Season season = direct();
  int observed = 0;
  const Outcome outcome = season.run([&](const State& S, Outcome day) {
    ++observed;
    EXPECT_EQ(S.CROPDAY, observed);
    EXPECT_NE(day, Outcome::YearOnField);
  });
  ASSERT_EQ(outcome, c.expected);
  EXPECT_EQ(D.season->outcome(), c.expected);
  EXPECT_EQ(season.step(), c.expected);  // the end stays
  const State& S = season.state();
  EXPECT_EQ(S.CROPDAY, shown.CROPDAY);
  EXPECT_EQ(observed, c.expected == Outcome::YearOnField ? S.CROPDAY - 1 : S.CROPDAY);
  EXPECT_EQ(next_years, S.NEWYEAR == 1 ? 1 : 0);
  EXPECT_EQ(S.NEWYEAR, shown.NEWYEAR);
  if (c.expected == Outcome::Matured || c.expected == Outcome::YearOnField) {
    EXPECT_GT(S.CROPDAY, 60);
  }
  for (int k = 0; k < DAYS; ++k) {
    for (auto records : {&DayRecords::LAIDAY, &DayRecords::SLEAFDAY, &DayRecords::LIVSDAY,
                         &DayRecords::SROOTDAY, &DayRecords::SSTEMDAY, &DayRecords::SSODAY,
                         &DayRecords::TDMDAY, &DayRecords::DEVSUMDAY, &DayRecords::CFWDAY,
                         &DayRecords::ECSW, &DayRecords::ECEDAY})
      ASSERT_EQ((S.*records)[k], (shown.*records)[k]) << "crop day " << k;
  }
  // The screen that ends the season, as the dialogue showed it.
  const Page page = end_page(c.ps == Production::PS1 ? "1" : "2", dir.file("SITE") + "88", S,
                             outcome);
  Dialogue alone({"", ""});
  show(page);
  EXPECT_NE(dialogue.screen.transcript().find(alone.screen.transcript()), std::string::npos)
      << alone.screen.transcript();
  if (outcome == Outcome::Matured) {
    EXPECT_EQ(report_rows(S).back().CROPDAY, S.CROPDAY);
  }
}

// The page's plain text is what the built program writes to a pipe.
TEST_P(SeasonAndDialogue, PlainTextAsThePipeShowsIt) {
  const Scenario& c = GetParam();
  std::string script;
  for (const std::string& a : answers(c, dir)) script += a + "\n";
  dir.write("answers.txt", script);
  const std::string cmd = "cd '" + dir.path().string() + "' && '" BINARY_DIR "/simulator/verda' < answers.txt > out.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  Season season = direct();
  const Outcome outcome = season.run();
  const std::string text =
      plain_text(end_page(c.ps == Production::PS1 ? "1" : "2", dir.file("SITE") + "88",
                          season.state(), outcome));
  EXPECT_GT(text.size(), 80u);
  EXPECT_NE(dir.read("out.txt").find(text), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SeasonAndDialogue, ::testing::ValuesIn(scenarios()),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// ---- Weather a season may use -------------------------------------------------

WeatherYear year_with(std::vector<int> days, float tmax = 20, float tmin = 10) {
  WeatherYear w;
  w.file = "GAPS88.DAT";
  w.LAT = 45;
  w.NDAYS = 365;
  for (int d : days) {
    w.TMAX[d] = tmax, w.TMIN[d] = tmin, w.RHA[d] = 0.65f, w.E0[d] = 0.35f, w.SUNH[d] = 7,
    w.ET0[d] = 0.3f;
    w.SUPPLIED[d] = true;
  }
  return w;
}

std::vector<int> days(int from, int to) {
  std::vector<int> v;
  for (int d = from; d <= to; ++d) v.push_back(d);
  return v;
}

CropParameters test_crop(float heatsum) {
  TempDir dir;
  return read_crop(dir.write("CROPS.DAT", crop(heatsum)), 1);
}

Management ps1_at(float plantday) {
  Management m;
  m.PLANTDAY = plantday, m.SEED = 50;
  return m;
}

TEST(SeasonWeather, ADayTheFileDoesNotSupplyEndsTheSeason) {
  // Days 1 to 100 and 365 only: planted on day 90, the season reaches day 101.
  std::vector<int> supplied = days(1, 100);
  supplied.push_back(365);
  Season season(year_with(supplied), test_crop(1500), SoilParameters{}, ps1_at(90));
  try {
    season.run();
    FAIL() << "no fault";
  } catch (const InputFault& e) {
    EXPECT_EQ(e.reason, "No weather for day 101");
    EXPECT_EQ(e.file, "GAPS88.DAT");
    EXPECT_FALSE(e.file_system);
  }
  EXPECT_EQ(season.state().CROPDAY, 12);
}

TEST(SeasonWeather, DaysTheSeasonDoesNotReachMayBeMissing) {
  Season gaps(year_with(days(100, 250)), test_crop(1500), SoilParameters{}, ps1_at(120));
  Season full(year_with(days(1, 365)), test_crop(1500), SoilParameters{}, ps1_at(120));
  ASSERT_EQ(gaps.run(), Outcome::Matured);
  ASSERT_EQ(full.run(), Outcome::Matured);
  EXPECT_EQ(gaps.state().CROPDAY, full.state().CROPDAY);
  EXPECT_EQ(gaps.state().TDMDAY, full.state().TDMDAY);
}

// The next year is laid over the arrays: its days are used, the days it
// leaves out may not be, even though the arrays still hold the first year's.
TEST(SeasonWeather, TheNextYearIsAskedForOnceWhenReached) {
  const WeatherYear first = year_with(days(1, 365));
  WeatherYear next = year_with(days(1, 20), 30, 18);
  next.file = "GAPS89.DAT";
  int asked = 0;
  Season season(first, test_crop(1500), SoilParameters{}, ps1_at(330), [&]() -> const WeatherYear& {
    ++asked;
    return next;
  });
  for (int k = 1; k <= 35; ++k) ASSERT_EQ(season.step(), Outcome::Growing) << k;
  EXPECT_EQ(asked, 0);  // crop day 36 is still day 365
  ASSERT_EQ(season.step(), Outcome::Growing);
  EXPECT_EQ(asked, 1);
  const State& S = season.state();
  EXPECT_EQ(S.DAY, 1);
  EXPECT_EQ(S.NEWYEAR, 1);
  EXPECT_EQ(S.TMAX[1], 30);   // the next year's
  EXPECT_EQ(S.TMAX[25], 20);  // still the first year's
  EXPECT_FALSE(S.SUPPLIED[25]);
  try {
    season.run();
    FAIL() << "no fault";
  } catch (const InputFault& e) {
    EXPECT_EQ(e.reason, "No weather for day 21");
    EXPECT_EQ(e.file, "GAPS89.DAT");
  }
  EXPECT_EQ(asked, 1);
}

TEST(SeasonWeather, WithoutANextYearTheEndOfTheYearIsAFault) {
  Season season(year_with(days(1, 365)), test_crop(1e6f), SoilParameters{}, ps1_at(360));
  EXPECT_THROW(season.run(), InputFault);
}

// The dialogue ends the program with the fault: a site whose file leaves out
// days the season needs fails the same whether it runs first or after a
// scenario on another site's complete file.
TEST(SeasonWeather, TheDialogueEndsWithTheFault) {
  TempDir dir;
  dir.write("FULL88.DAT", weather(20, 10));
  dir.write("GAP88.DAT", weather(20, 10, 0, -1, 0, days(101, 364)));
  dir.write("CROPS.DAT", crop(1500));
  const std::vector<std::string> gap_site{dir.file("GAP"), "88", "n"};
  const std::vector<std::string> ps1{"1", "90", "50", "0", "n"};
  for (bool after_another_site : {false, true}) {
    std::vector<std::string> a{""};
    if (after_another_site) {
      a.insert(a.end(), {dir.file("FULL"), "88", "n", dir.file("CROPS.DAT"), "n", "1"});
      a.insert(a.end(), ps1.begin(), ps1.end());
      a.insert(a.end(), {"", "y", "n", "y"});
      a.insert(a.end(), gap_site.begin(), gap_site.end());
    } else {
      a.insert(a.end(), gap_site.begin(), gap_site.end());
      a.insert(a.end(), {dir.file("CROPS.DAT"), "n", "1"});
    }
    a.insert(a.end(), ps1.begin(), ps1.end());
    Dialogue d(a);
    Session D;
    try {
      run_verda(D);
      ADD_FAILURE() << "no fault";
    } catch (const con::FileError& e) {
      EXPECT_EQ(e.fault, "No weather for day 101") << after_another_site;
      EXPECT_EQ(e.file, dir.file("GAP88.DAT"));
    }
    EXPECT_EQ(d.screen.answers_left(), 0u);
  }
}

}  // namespace
