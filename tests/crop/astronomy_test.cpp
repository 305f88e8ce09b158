#include <cmath>
#include <string>

#include "simulator/model/procedures.h"
#include "simulator/model/state_fields.h"
#include "tests/crop/crop_fixture.h"

using namespace verda;
using crop_testing::CropTest;
using crop_testing::expect_worked;
using crop_testing::finite;

namespace {

class Astronomy : public CropTest {
 protected:
  void day(float lat, float day, float tmax, float tmin, float sunh, float ndays = 365) {
    S.LAT = lat;
    S.DAY = day;
    S.NDAYS = ndays;
    S.CROPDAY = 7;
    S.TMAX[ix(day)] = tmax;
    S.TMIN[ix(day)] = tmin;
    S.SUNH[ix(day)] = sunh;
    daily_astronomy(S);
  }
  // A plausible canopy after the astronomy, so that the day's T24 is formed.
  void canopy() {
    const int d = ix(S.DAY);
    S.RHA[d] = 0.8f;
    S.ET0[d] = 0.1f;
    S.E0[d] = 0.12f;
    S.KEXT = 0.6f;
    S.CROPFAC = 1.1f;
    S.LAI = 2;
    S.CFWATER = 1;
    canopy_energy_balance(S);
    canopy_correction(S);
  }
  void expect_all_finite() { EXPECT_EQ(non_finite(S), "") << "latitude " << S.LAT << ", day " << S.DAY; }
  void expect_temperatures_within_extremes() {
    const int d = ix(S.DAY);
    EXPECT_GE(S.TDAY, S.TMIN[d]);
    EXPECT_LE(S.TDAY, S.TMAX[d]);
    EXPECT_GE(S.TNIGHT, S.TMIN[d]);
    EXPECT_LE(S.TNIGHT, S.TMAX[d]);
  }
};

// 52 N on day 172 of a 365-day year, TMAX 25, TMIN 15, 8 h of sunshine.
TEST_F(Astronomy, TypicalDayAt52North) {
  day(52, 172, 25, 15, 8);
  expect_worked(S, {
      {"DEC", 23.449f, 0.0005f}, {"DAYL", 16.496f, 0.0005f}, {"SINBM", 0.5311f, 0.00005f},
      {"SC", 1309.08f, 0.005f}, {"ATMTR", 0.4307f, 0.00005f}, {"PARAV", 149.74f, 0.005f},
      {"RADEXT", 4.129e7f, 5e3f}, {"RGLOB", 1.778e7f, 5e3f}, {"TSR", 3.752f, 0.0005f},
      {"TSS", 20.248f, 0.0005f}, {"TDAY", 21.313f, 0.0005f}, {"TNIGHT", 17.113f, 0.0005f},
  });
  EXPECT_EQ(S.FPAR, 0.5f);
  EXPECT_EQ(S.TDHIST[172], S.TDAY);
}

// At the equator the day lasts 12 h all year; the sine course then puts the
// daytime mean 0.3001 TAMPL above TAV and the night mean as far below.
TEST_F(Astronomy, EquatorRules) {
  for (float d : {1.0f, 80.0f, 172.0f, 264.0f, 355.0f}) {
    day(0, d, 31, 21, 6);
    EXPECT_EQ(S.DAYL, 12) << d;
    EXPECT_EQ(S.TSR, 6) << d;
    EXPECT_EQ(S.TSS, 18) << d;
    EXPECT_NEAR(S.SINBM, 2 * std::cos(S.DEC * 3.14159 / 180) / 3.14159, 1e-6) << d;
    EXPECT_NEAR(S.TDAY, 26 + 0.3001 * 5, 5e-4) << d;
    EXPECT_NEAR(S.TNIGHT, 26 - 0.3001 * 5, 5e-4) << d;
    day_mean_temperature(S);
    EXPECT_NEAR(S.T24, 26, 1e-5) << d;
  }
}

// The declination runs from -23.45 on day NDAYS - 10 to +23.45 half a year on.
TEST_F(Astronomy, DeclinationExtremes) {
  day(52, 355, 5, 0, 1);
  EXPECT_NEAR(S.DEC, -23.45f, 1e-4);
  day(52, 172, 25, 15, 8);
  const float d172 = S.DEC;
  day(52, 173, 25, 15, 8);
  EXPECT_NEAR(d172, 23.449f, 5e-4);
  EXPECT_NEAR(S.DEC, 23.449f, 5e-4);
  day(52, 356, 5, 0, 1, 366);
  EXPECT_NEAR(S.DEC, -23.45f, 1e-4);
}

TEST_F(Astronomy, NoSunshineStillGivesRadiation) {
  day(52, 172, 20, 12, 0);
  EXPECT_NEAR(S.ATMTR, 0.29 * std::cos(52 * 3.14159 / 180), 1e-6);
  EXPECT_GT(S.RGLOB, 0);
}

TEST_F(Astronomy, EqualExtremesGiveTheMeanDayAndNight) {
  day(52, 120, 14, 14, 5);
  EXPECT_EQ(S.TDAY, 14);
  EXPECT_EQ(S.TNIGHT, 14);
}

// Midsummer at 70 N: the sun never sets.
TEST_F(Astronomy, PolarDay) {
  day(70, 175, 20, 10, 12);
  EXPECT_EQ(S.AOB, 1);
  EXPECT_EQ(S.DAYL, 24);
  EXPECT_EQ(S.SINBM, S.SINLD);
  EXPECT_EQ(S.TSR, 0);
  EXPECT_EQ(S.TSS, 24);
  EXPECT_NEAR(S.TDAY, 15, 1e-4);  // a whole sine period: the mean of the extremes
  EXPECT_EQ(S.TNIGHT, 10);        // the limit TAV - TAMPL
  EXPECT_GT(S.RADEXT, 4e7);       // 24 h of sun near the solstice
  expect_all_finite();
  canopy();
  EXPECT_EQ(S.T24, S.TDHIST[175]);
  EXPECT_EQ(S.T24HIST[175], S.T24);
  EXPECT_TRUE(finite(S.TRPOT));
}

// Midwinter at 70 N: the sun never rises.
TEST_F(Astronomy, PolarNight) {
  day(70, 355, -5, -15, 0.5f);
  EXPECT_EQ(S.AOB, -1);
  EXPECT_EQ(S.DAYL, 0);
  for (float v : {S.SINBM, S.PARAV, S.RADEXT, S.RGLOB}) EXPECT_EQ(v, 0);
  EXPECT_NEAR(S.ATMTR, 0.29 * std::cos(70 * 3.14159 / 180), 1e-6);
  EXPECT_EQ(S.TDAY, -10);
  EXPECT_EQ(S.TNIGHT, -10);
  expect_all_finite();
  canopy();
  // Only long-wave loss: the canopy is cooler than the air; a day without
  // daylight has the night mean.
  EXPECT_LT(S.DTCAN, 0);
  EXPECT_TRUE(finite(S.RLWN));
  EXPECT_EQ(S.T24, S.TNIGHT);
}

// A day of just over an hour: the sine formula would put the daytime mean
// hundreds of degrees below the minimum; it is kept at the minimum.
TEST_F(Astronomy, VeryShortDayKeepsWithinTheExtremes) {
  day(66.55f, 355, 0, -10, 0);
  EXPECT_GT(S.DAYL, 0);
  EXPECT_LT(S.DAYL, 0.1f);
  EXPECT_EQ(S.TDAY, -10);
  expect_temperatures_within_extremes();
  expect_all_finite();
}

// Sweeps latitudes from the equator to the pole on the solstices and the
// equinoxes: every value finite, the means within the day's extremes.
TEST_F(Astronomy, EveryLatitudeStaysFinite) {
  for (float d : {1.0f, 80.0f, 172.0f, 264.0f, 355.0f, 365.0f})
    for (float lat = -90; lat <= 90; lat += 0.25f) {
      day(lat, d, 12, 2, 4);
      expect_all_finite();
      expect_temperatures_within_extremes();
      EXPECT_GE(S.DAYL, 0);
      EXPECT_LE(S.DAYL, 24);
      canopy();
      EXPECT_TRUE(finite(S.T24)) << lat << " " << d;
    }
}

// The 4-hour day (sunrise 10 h, sunset 14 h) puts the temperature maximum at
// sunset and TPHASE at exactly 0, where sin(TPHASE)/TPHASE is taken as 1.
// Such days exist at about 64 to 66 N in late November and December; find
// one whose sunset comes out at exactly 14 h.
TEST_F(Astronomy, FourHourDay) {
  bool found = false;
  for (float d = 320; d <= 345 && !found; ++d) {
    float lo = 55, hi = 66.5f;
    for (int it = 0; it < 60; ++it) {
      const float mid = (lo + hi) / 2;
      day(mid, d, 2, -6, 1);
      (S.DAYL > 4 ? lo : hi) = mid;
    }
    float lat = lo;
    for (int k = 0; k < 300; ++k) lat = std::nextafter(lat, 0.0f);
    for (int k = 0; k < 600 && !found; ++k, lat = std::nextafter(lat, 90.0f)) {
      day(lat, d, 2, -6, 1);
      found = S.TSS == 14;
    }
  }
  ASSERT_TRUE(found);
  EXPECT_NEAR(S.DAYL, 4, 1e-5);
  EXPECT_EQ(S.TPHASE, 0);
  EXPECT_EQ(S.TDAY, -2);
  EXPECT_EQ(S.TNIGHT, -2);
  expect_all_finite();
  // A slightly longer day is close to it: the limit is continuous.
  day(S.LAT - 0.05f, S.DAY, 2, -6, 1);
  EXPECT_GT(S.DAYL, 4);
  EXPECT_NEAR(S.TDAY, -2, 0.1);
}

}  // namespace
