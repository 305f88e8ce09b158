// The weather generator: its random stream and distributions, and 1000
// generated years against the normals they come from, with tolerances of
// about three standard errors of the 1000-year means.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "converter/generator.h"
#include "converter/metdaily.h"

namespace {

using metdaily::MonthTable;

TEST(Random, DistributionsHaveTheirMoments) {
  metdaily::Random r(42, 1);
  constexpr int N = 400000;
  double su = 0, sn = 0, sn2 = 0, sg = 0, sg2 = 0, sg3 = 0;
  for (int i = 0; i < N; ++i) {
    const double u = r.uniform();
    ASSERT_TRUE(u > 0 && u < 1);
    su += u;
    const double z = r.normal();
    sn += z;
    sn2 += z * z;
    const double g = r.gamma(2.5), h = r.gamma(0.6);
    sg += g;
    sg2 += g * g;
    sg3 += h;
  }
  EXPECT_NEAR(su / N, 0.5, 0.002);          // standard error 0.00046
  EXPECT_NEAR(sn / N, 0, 0.006);            // 0.0016
  EXPECT_NEAR(sn2 / N, 1, 0.01);            // 0.0022
  EXPECT_NEAR(sg / N, 2.5, 0.01);           // mean = shape; 0.0025
  EXPECT_NEAR(sg2 / N - (sg / N) * (sg / N), 2.5, 0.05);   // variance = shape
  EXPECT_NEAR(sg3 / N, 0.6, 0.006);         // a shape below 1
}

TEST(Random, RainChainKeepsTheWetFraction) {
  // The chain's stationary wet fraction P(W|D) / (1 - P(W|W) + P(W|D)) is PW,
  // and P(W|D) = 0.75 PW.
  for (double PW : {0.05, 0.2, 0.5, 0.8, 0.95}) {
    const auto c = metdaily::rain_chain(PW);
    EXPECT_DOUBLE_EQ(c.wet_after_dry, 0.75 * PW);
    EXPECT_NEAR(c.wet_after_dry / (1 - c.wet_after_wet + c.wet_after_dry), PW, 1e-12);
  }
  // Geng et al.: scale = -2.16 + 1.83 x mean; 10 mm: 16.14, shape 10 / 16.14
  const auto a = metdaily::rain_amount(10);
  EXPECT_NEAR(a.scale, 16.14, 1e-12);
  EXPECT_NEAR(a.shape * a.scale, 10, 1e-12);
}

struct Station {
  float record;
  MonthTable wet_days;
};

// Plausible wet-day counts of Seville and De Bilt.
const Station STATIONS[] = {
    {2, {0, 8, 7, 9, 8, 6, 3, 1, 1, 3, 6, 7, 8}},
    {1, {0, 19, 16, 18, 15, 15, 15, 14, 14, 16, 17, 19, 19}},
};

TEST(Generator, ThousandYearsMatchTheNormals) {
  const auto data = climba::read_data_set(DATA_DIR "/climba");
  constexpr int YEARS = 1000;
  for (const Station& st : STATIONS) {
    const metdaily::Year y = metdaily::daily_year(data, st.record);
    const metdaily::Normals n{y.S, st.wet_days};
    ASSERT_EQ(metdaily::wet_days_fault(n), "");
    const auto& t = y.S.month;
    MonthTable rain{}, wet{}, tmax{}, tmin{}, tmax_normal{}, tmin_normal{};
    for (int k = 1; k <= YEARS; ++k) {
      const auto days = metdaily::generate_year(n, 7, k);
      ASSERT_EQ(days.size(), 365u);
      int m = 1, in_month = 0;
      for (const auto& d : days) {
        if (in_month == static_cast<int>(t.MDAYS[m])) {
          ++m;
          in_month = 0;
        }
        ++in_month;
        rain[m] += 10 * d.PREC;
        wet[m] += d.PREC > 0;
        tmax[m] += d.TMAX;
        tmin[m] += d.TMIN;
        if (k == 1) {
          tmax_normal[m] += y.S.day.TMAX[d.doy] / t.MDAYS[m];
          tmin_normal[m] += y.S.day.TMIN[d.doy] / t.MDAYS[m];
        }
      }
    }
    for (int m = 1; m <= 12; ++m) {
      SCOPED_TRACE(y.S.SNAME + " month " + std::to_string(m));
      const double normal = 10 * t.PREC[m];   // mm
      // A monthly total varies by about its mean from year to year: 5 % is
      // about three standard errors for a month of 6 wet days or more; 15 %
      // for the summer months of Seville with one.
      const double tolerance = st.wet_days[m] >= 6 ? 0.05 : 0.15;
      if (normal > 0) {
        EXPECT_NEAR(rain[m] / YEARS / normal, 1, tolerance) << "rain " << normal;
      }
      EXPECT_NEAR(wet[m] / YEARS, st.wet_days[m], 0.35) << "wet days";
      EXPECT_NEAR(tmax[m] / YEARS / t.MDAYS[m], tmax_normal[m], 0.15);
      EXPECT_NEAR(tmin[m] / YEARS / t.MDAYS[m], tmin_normal[m], 0.15);
    }
  }
}

TEST(Generator, SameSeedSameYearInAnyOrder) {
  const auto data = climba::read_data_set(DATA_DIR "/climba");
  const metdaily::Year y = metdaily::daily_year(data, 2);
  const metdaily::Normals n{y.S, STATIONS[0].wet_days};
  auto text = [&](std::uint64_t seed, int k) {
    return metdaily::year_file_text("G", y.S.LAT, y.S.LON, y.S.ALT, metdaily::generate_year(n, seed, k), "g");
  };
  const std::string third = text(11, 3);
  text(11, 1);
  EXPECT_EQ(text(11, 3), third);
  EXPECT_NE(text(12, 3), third);
  EXPECT_NE(text(11, 4), third);
  // the years written read back as a file of 365 days
  EXPECT_EQ(std::count(third.begin(), third.end(), '\n'), 366);
}

TEST(Generator, WetDaysThatDoNotFitAreRefused) {
  const auto data = climba::read_data_set(DATA_DIR "/climba");
  const metdaily::Year y = metdaily::daily_year(data, 2);
  MonthTable w = STATIONS[0].wet_days;
  w[2] = 29;
  EXPECT_EQ(metdaily::wet_days_fault({y.S, w}), "wet days of month 2 outside 0 to 28");
  w[2] = 0;
  EXPECT_EQ(metdaily::wet_days_fault({y.S, w}), "no wet days in month 2 for its rain");
}

// A station's generator kept for many years gives every year the bytes of
// the year generated on its own, in any order.
TEST(Generator, KeptGeneratorGivesTheYearsMadeAlone) {
  const auto data = climba::read_data_set(DATA_DIR "/climba");
  for (const Station& st : STATIONS) {
    const metdaily::Year y = metdaily::daily_year(data, st.record);
    const metdaily::Normals n{y.S, st.wet_days};
    const metdaily::Generator g(n);
    auto text = [&](const std::vector<metdaily::FileDay>& days) {
      return metdaily::year_file_text("G", y.S.LAT, y.S.LON, y.S.ALT, days, "g");
    };
    for (std::uint64_t seed : {0u, 3u})
      for (int k : {5, 1, 2}) EXPECT_EQ(text(g.year(seed, k)), text(metdaily::generate_year(n, seed, k)));
  }
}

}  // namespace
