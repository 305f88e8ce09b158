// Whole seasons in the biophysical production situation. The pinned numbers
// were checked against an independent single-precision re-computation of
// the same seasons; the rest are physical facts of a cereal crop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "simulator/model/season.h"
#include "simulator/model/state_fields.h"
#include "simulator/report/screens.h"
#include "tests/crop/season.h"

using namespace verda;
using namespace crop_testing;

namespace {

struct Day {
  float reldev, devsum, lai, sso, tdm, pgass;
};

class CropSeason : public ::testing::Test {
 protected:
  // The season on the climate's weather, the next year of `next_ndays` days.
  Outcome run(const Climate& climate, const CropParameters& crop, const Management& m,
              int next_ndays) {
    const WeatherYear first = weather_year(climate, 365);
    const WeatherYear next = weather_year(climate, next_ndays);
    verda::Season season(first, crop, SoilParameters{}, m,
                         [&]() -> const WeatherYear& { return next; });
    const Outcome o = season.run([&](const State& s, Outcome) { record(s); });
    S = season.state();
    return o;
  }
  void record(const State& S) {
    const int d = ix(S.DAY);
    expect_running_means_of_this_season(S);
    ASSERT_EQ(non_finite(S), "") << "crop day " << S.CROPDAY;
    EXPECT_GE(S.TDAY, S.TMIN[d]);
    EXPECT_LE(S.TDAY, S.TMAX[d]);
    EXPECT_GE(S.TNIGHT, S.TMIN[d]);
    EXPECT_LE(S.TNIGHT, S.TMAX[d]);
    EXPECT_GT(S.TRPOT, 0);  // a divisor of the water balance
    EXPECT_LE(S.LIVSLEAF, S.SLEAF);
    days.push_back({S.RELDEV, S.DEVSUM, S.LAI, S.SSO, S.TDM, S.PGASS});
  }
  // The running means of the day are those of the histories over the last
  // NAVG days of this season (whatever the arrays held before it), weighted
  // in the model's order.
  void expect_running_means_of_this_season(const State& S) {
    visited.push_back(ix(S.DAY));
    const int n = static_cast<int>(visited.size());
    ASSERT_LE(S.NAVG, n);
    float td = 0, t24 = 0;
    for (int i = 1; i <= S.NAVG; ++i) {
      const int j = visited[n - ix(S.NAVG) + i - 1];
      td = td + S.TDHIST[j] * i / S.NAVG;
      t24 = t24 + S.T24HIST[j] * i / S.NAVG;
    }
    EXPECT_EQ(S.TDRUN, std::max(td / S.WSUM, S.Tbase)) << "crop day " << S.CROPDAY;
    EXPECT_EQ(S.T24RUN, t24 / S.WSUM) << "crop day " << S.CROPDAY;
  }
  std::string report() const { return plain_text(report_page("1", "SITE88", S)); }
  const Day& on(int cropday) const { return days.at(cropday - 1); }
  // The crop day of the largest leaf area.
  int peak() const {
    auto it = std::max_element(days.begin(), days.end(),
                               [](const Day& a, const Day& b) { return a.lai < b.lai; });
    return static_cast<int>(it - days.begin()) + 1;
  }
  void expect_development_monotone() const {
    for (std::size_t k = 1; k < days.size(); ++k) {
      EXPECT_GE(days[k].reldev, days[k - 1].reldev) << k + 1;
      EXPECT_GE(days[k].devsum, days[k - 1].devsum) << k + 1;
    }
  }
  // Leaf area rises to one peak and falls from it.
  void expect_leaf_area_rises_then_falls() const {
    const int p = peak();
    for (int k = 2; k <= static_cast<int>(days.size()); ++k) {
      if (k <= p) {
        EXPECT_GE(on(k).lai, on(k - 1).lai - 1e-3f) << k;
      } else {
        EXPECT_LE(on(k).lai, on(k - 1).lai + 1e-3f) << k;
      }
    }
  }
  // Nothing goes to the storage organs before flowering (0.45).
  void expect_storage_organs_fill_late() const {
    for (const Day& d : days) {
      if (d.reldev < 0.45f) {
        EXPECT_EQ(d.sso, 0) << d.reldev;
      }
    }
    const Day& last = days.back();
    EXPECT_GT(last.sso / last.tdm, 0.4f);
    EXPECT_LT(last.sso / last.tdm, 0.65f);
  }
  std::vector<Day> days;
  std::vector<int> visited;  // the day of the year of every crop day so far
  State S;                   // at the end of the season
};

// Spring wheat emerging on 1 April at 52 N.
TEST_F(CropSeason, SpringWheatAt52North) {
  ASSERT_EQ(run(TEMPERATE, spring_wheat(), planted(91, 150, 0.1f), 365), Outcome::Matured);
  ASSERT_EQ(days.size(), 127u);  // maturity on 5 August
  EXPECT_EQ(S.CROPDAY, 127);
  expect_development_monotone();
  expect_leaf_area_rises_then_falls();
  expect_storage_organs_fill_late();
  EXPECT_EQ(peak(), 69);
  const struct {
    int cropday;
    float Day::*field;
    float value;
  } pinned[] = {
      {1, &Day::lai, 0.141102f},   {1, &Day::pgass, 15.95375f}, {30, &Day::tdm, 1274.228f},
      {60, &Day::lai, 6.461307f},  {60, &Day::tdm, 7022.083f},  {69, &Day::lai, 6.840293f},
      {100, &Day::sso, 7065.053f}, {100, &Day::tdm, 16276.48f}, {127, &Day::sso, 9363.734f},
      {127, &Day::tdm, 17458.46f},
  };
  for (const auto& p : pinned)
    EXPECT_NEAR(on(p.cropday).*p.field, p.value, 1e-3 * p.value) << "crop day " << p.cropday;

  // The report: ECe 0 and no water stress on every row; the last row shows
  // the maturity day's weights.
  const std::string t = report();
  EXPECT_NE(t.find(" 218    0.00    0.00        0      823     4534     9364    17458     1.00\n"),
            std::string::npos);
  std::size_t rows = 0;
  for (std::size_t p = t.find("\n"); p != std::string::npos; p = t.find("\n", p + 1)) {
    const std::string line = t.substr(p + 1, t.find('\n', p + 1) - p - 1);
    if (line.size() == 74) {
      ++rows;
      EXPECT_EQ(line.substr(12, 8), "    0.00") << line;
      EXPECT_EQ(line.substr(65), "     1.00") << line;
    }
  }
  EXPECT_EQ(rows, 14u);
}

// Grain maize sown on 17 October at 34 S, maturing in February of a leap
// year: the running means read the old year's last days across the change.
TEST_F(CropSeason, GrainMaizeAcrossTheYearAt34South) {
  ASSERT_EQ(run(SUBTROPICAL, grain_maize(), planted(290, 20, 0.05f), 366), Outcome::Matured);
  ASSERT_EQ(days.size(), 112u);
  EXPECT_EQ(S.NEWYEAR, 1);
  EXPECT_EQ(S.DAY, 36);
  expect_development_monotone();
  expect_leaf_area_rises_then_falls();
  expect_storage_organs_fill_late();
  EXPECT_NEAR(on(77).tdm, 19240.80f, 20);  // crop day 77 is 1 January
  EXPECT_NEAR(days.back().tdm, 26077.36f, 26);
  EXPECT_NEAR(days.back().sso, 14572.87f, 15);

  const std::vector<std::string> table = {
      " 290    0.02    0.00        9        4        2        0       15     1.00",
      " 300    0.10    0.00       61       25       18        0      104     1.00",
      " 310    0.62    0.00      370      144      148        0      662     1.00",
      " 320    2.45    0.00     1484      534      761        0     2779     1.00",
      " 330    5.14    0.00     3128     1062     2071        0     6262     1.00",
      " 340    6.83    0.00     4263     1447     4251        0     9961     1.00",
      " 350    7.22    0.00     4636     1610     7077      199    13522     1.00",
      " 360    6.74    0.00     4495     1552     7748     3296    17091     1.00",
      "   5    6.02    0.00     4163     1448     7606     7342    20633     1.00",
      "  15    4.59    0.00     3050     1350     7364    11317    24011     1.00",
      "  25    1.38    0.00      861     1259     7009    14418    26512     1.00",
      "  35    0.00    0.00        0     1177     6581    14630    26192     1.00",
      "  37    0.00    0.00        0     1168     6533    14573    26077     1.00",
  };
  std::string expected;
  for (const auto& row : table) expected += row + "\n";
  EXPECT_NE(report().find(expected), std::string::npos) << report();
}

// Without planting material nothing grows, yet the crop develops to maturity.
TEST_F(CropSeason, NoSeedNoCrop) {
  ASSERT_EQ(run(TEMPERATE, spring_wheat(), planted(91, 0, 0), 365), Outcome::Matured);
  for (const Day& d : days) {
    EXPECT_EQ(d.lai, 0);
    EXPECT_EQ(d.tdm, 0);
    EXPECT_EQ(d.pgass, 0);
  }
  EXPECT_GE(S.RELDEV, 1);
}

}  // namespace
