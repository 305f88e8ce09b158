// Monthly humidity, day length, sunshine hours and Penman evaporation.
// Expected values of the station DE BILT come from hand_calc.py, an
// independent calculation in single precision.

#include <gtest/gtest.h>

#include <cmath>

#include "console/files.h"
#include "converter/metdaily.h"

namespace {

using metdaily::State;

// DE BILT (52.1 N, 5.18 E, 2 m) as read from the CLIMBA fixture.
State debilt() {
  // The month tables are indexed 1 to 12; the leading 0 in each list below fills the unused
  // element 0.
  State S;
  metdaily::fill_month_lengths(S);
  S.LAT = 52.1f;
  S.LON = 5.18f;
  S.ALT = 2;
  S.month.TMAX = {0, 5.2f, 6.1f, 9.6f, 13.1f, 17.6f, 20.2f, 22.0f, 22.1f, 18.9f, 14.5f, 9.2f, 6.2f};
  S.month.TMIN = {0, -0.4f, -0.6f, 1.6f, 3.4f, 7.3f, 10.2f, 12.5f, 12.0f, 9.7f, 6.6f, 2.9f, 0.9f};
  // Raw file units: PREC in mm and SUNH in percent of the day length. Tests that need centimetres
  // and hours must run convert_all first.
  S.month.PREC = {0, 67, 48, 65, 49, 62, 72, 78, 72, 72, 76, 79, 75};
  S.month.VPA = {0, 6.5f, 6.4f, 7.3f, 8.4f, 10.9f, 13.3f, 15.0f, 15.2f, 13.6f, 11.3f, 8.7f, 7.2f};
  S.month.WIND = {0, 4.8f, 4.5f, 4.6f, 4.1f, 3.8f, 3.6f, 3.4f, 3.3f, 3.5f, 3.9f, 4.4f, 4.7f};
  S.month.SUNH = {0, 17, 25, 30, 38, 42, 40, 39, 42, 37, 32, 21, 15};
  return S;
}

// The conversions as the rows of PAR01, PAR05 and PAR08 do them.
void convert_all(State& S) {
  // The conversions overwrite PREC and SUNH in place, so convert_all may run only once on a State;
  // a second run would divide the rain by ten again.
  for (int m = 1; m <= 12; ++m) metdaily::precipitation(S, m);
  for (int m = 1; m <= 12; ++m) metdaily::humidity(S, m);
  // mid_month_sun adds up the month lengths in CUMD as it goes. The count must start at zero, and
  // the months must follow in order.
  S.CUMD = 0;
  for (int m = 1; m <= 12; ++m) {
    metdaily::mid_month_sun(S, m);
    metdaily::day_length(S, m);
  }
}

State at_latitude(float lat) {
  State S = debilt();
  S.LAT = lat;
  S.CUMD = 0;
  for (int m = 1; m <= 12; ++m) {
    metdaily::mid_month_sun(S, m);
    // Computes DL without turning the SUNH percentages into hours, which day_length does as well.
    metdaily::astronomical_day_length(S, m);
  }
  return S;
}

TEST(MidMonth, DaysOfTheYear) {
  State S = debilt();
  // Days before the month plus 16, 15 or 13 for a month of 31, 30 or 28 days: July is 181 + 16 =
  // 197 and February 31 + 13 = 44.
  const float expected[] = {16, 44, 75, 105, 136, 166, 197, 228, 258, 289, 319, 350};
  S.CUMD = 0;
  for (int m = 1; m <= 12; ++m) {
    metdaily::mid_month_sun(S, m);
    EXPECT_EQ(S.MIDDAY, expected[m - 1]) << "month " << m;
  }
}

TEST(DayLength, TwelveHoursAtTheEquator) {
  State S = at_latitude(0);
  for (int m = 1; m <= 12; ++m) {
    // SCRATIO contains the tangent of the latitude, which is exactly 0 here. That is why an exact
    // comparison with 12 hours is possible.
    EXPECT_EQ(S.SCRATIO, 0.0f);
    EXPECT_EQ(S.month.DL[m], 12.0f) << "month " << m;
  }
}

TEST(DayLength, SummerBelongsToTheHemisphere) {
  State S = at_latitude(-34.5f);
  EXPECT_GT(S.month.DL[12], S.month.DL[6]);
  EXPECT_GT(S.month.DL[12], 12);
  EXPECT_LT(S.month.DL[6], 12);
  S = at_latitude(34.5f);
  EXPECT_LT(S.month.DL[12], S.month.DL[6]);
}

TEST(Conversions, DeBiltAsWorkedOutByHand) {
  State S = debilt();
  convert_all(S);
  const auto& t = S.month;
  // Two decimals, cut and not rounded, and therefore compared exactly: 6.4 / 7.447 = 0.859 gives
  // 0.85.
  const float RHA[] = {0.89f, 0.85f, 0.8f, 0.76f, 0.75f, 0.76f, 0.76f, 0.78f, 0.83f, 0.88f, 0.92f, 0.91f};
  const float DL[] = {8.029037f, 9.504134f, 11.568203f, 13.623099f, 15.494058f, 16.479212f,
                      16.029034f, 14.402152f, 12.397308f, 10.277203f, 8.480738f, 7.506187f};
  const float SUNH[] = {1.3649364f, 2.3760335f, 3.4704609f, 5.1767778f, 6.5075045f, 6.5916843f,
                        6.2513232f, 6.0489039f, 4.5870042f, 3.2887048f, 1.7809548f, 1.1259282f};
  const float ES[] = {7.263906f, 7.4473524f, 9.100155f, 10.919097f, 14.460923f, 17.294136f,
                      19.712322f, 19.464022f, 16.317532f, 12.749995f, 9.388754f, 7.8821125f};
  for (int m = 1; m <= 12; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(t.TMEAN[m], (t.TMAX[m] + t.TMIN[m]) / 2);
    EXPECT_FLOAT_EQ(t.ES[m], ES[m - 1]);
    EXPECT_EQ(t.RHA[m], RHA[m - 1]);
    EXPECT_FLOAT_EQ(t.DL[m], DL[m - 1]);
    EXPECT_FLOAT_EQ(t.SUNH[m], SUNH[m - 1]);
  }
  EXPECT_EQ(t.PREC[7], 7.8f);
}

TEST(Conversions, FiftyFiveMillimetresAreFivePointFiveCentimetres) {
  State S = debilt();
  S.month.PREC[3] = 55;
  metdaily::precipitation(S, 3);
  EXPECT_EQ(S.month.PREC[3], 5.5f);
}

TEST(Conversions, HumidityIsNotLimitedToOne) {
  State S = debilt();
  S.month.VPA[1] = 20;   // ES is 7.26 mbar: 275 %
  // 20 / 7.2639 = 2.753, cut to 2.75. The test fixes that supersaturated input passes through
  // without a ceiling of 1.
  metdaily::humidity(S, 1);
  EXPECT_EQ(S.month.RHA[1], 2.75f);
}

TEST(Penman, DeBiltAsWorkedOutByHand) {
  State S = debilt();
  convert_all(S);
  // convert_all leaves CUMD at the end of the year, so evaporation has to start its own count
  // again for these results to come out.
  metdaily::evaporation(S);
  const float E0[] = {0.024f, 0.053f, 0.129f, 0.223f, 0.329f, 0.375f,
                      0.374f, 0.31f,  0.185f, 0.077f, 0.02f,  0.015f};
  const float ET0[] = {0.023f, 0.047f, 0.114f, 0.19f,  0.276f, 0.314f,
                       0.316f, 0.26f,  0.153f, 0.061f, 0.015f, 0.014f};
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(S.month.E0[m], E0[m - 1]) << "month " << m;
    EXPECT_EQ(S.month.ET0[m], ET0[m - 1]) << "month " << m;
  }
}

TEST(Penman, JulyStepByStep) {
  State S = debilt();
  convert_all(S);
  // A single month needs the days before it set by hand. mid_month_sun must then run before
  // penman, because convert_all left December's sun position in S.
  S.CUMD = 181;   // January to June
  metdaily::mid_month_sun(S, 7);
  metdaily::penman(S, 7);
  const auto& p = S.pen;
  EXPECT_EQ(S.MIDDAY, 197);
  EXPECT_FLOAT_EQ(S.DECL, 21.395216f);
  // tan(52.1) x tan(21.395) = 1.2846 x 0.3918 = 0.5033, the value from which the day length
  // follows.
  EXPECT_FLOAT_EQ(S.SCRATIO, 0.5032873f);
  EXPECT_FLOAT_EQ(p.PAIR, 1012.7627f);
  EXPECT_FLOAT_EQ(p.GAMMA, 0.6704489f);
  EXPECT_FLOAT_EQ(p.DELTA, 1.2484099f);
  EXPECT_FLOAT_EQ(p.MSINE, 0.5234096f);
  EXPECT_FLOAT_EQ(p.RAX, 39558048.0f);
  EXPECT_FLOAT_EQ(p.RSOL, 15069357.0f);
  EXPECT_FLOAT_EQ(p.RLNET, 3987299.5f);
  EXPECT_FLOAT_EQ(p.RADW, 4.215751f);
  EXPECT_FLOAT_EQ(p.RADC, 2.9855993f);
  EXPECT_FLOAT_EQ(p.WFAC, 0.54f);   // range 9.5 degrees
  EXPECT_FLOAT_EQ(p.AEROW, 2.8733945f);
  EXPECT_FLOAT_EQ(p.AEROC, 3.4884188f);
  // Radiation and wind terms weighted by DELTA and GAMMA: (1.2484 x 4.2158 + 0.6704 x 2.8734) /
  // (1.2484 + 0.6704) = 3.7467 mm. ET0mm uses RADC and AEROC in the same way.
  EXPECT_FLOAT_EQ(p.E0mm, 3.746732f);
  EXPECT_FLOAT_EQ(p.ET0mm, 3.1612844f);
  // The month table holds cm, cut to three decimals: 3.7467 mm is 0.37467 cm and becomes 0.374,
  // where rounding would give 0.375.
  EXPECT_EQ(S.month.E0[7], 0.374f);
  EXPECT_EQ(S.month.ET0[7], 0.316f);
}

struct WindCase {
  float TMAX, TMIN, WFAC;
};

TEST(Penman, WindFactorFollowsTheDailyRange) {
  // The factor is 0.54 up to a range of 12 degrees and 0.89 from 16 degrees, with a straight line
  // between: a range of 14 gives 0.54 + 0.35 x 2 / 4 = 0.715.
  const WindCase cases[] = {{15, 15, 0.54f}, {20, 8, 0.54f},   {22, 8, 0.715f},
                            {24, 8, 0.89f},  {30, 0, 0.89f}};
  for (const WindCase& c : cases) {
    State S = debilt();
    convert_all(S);
    S.month.TMAX[7] = c.TMAX;
    S.month.TMIN[7] = c.TMIN;
    // TMEAN, ES and RHA still belong to the old temperatures and must be renewed before penman
    // uses them.
    metdaily::humidity(S, 7);
    S.CUMD = 181;
    metdaily::mid_month_sun(S, 7);
    metdaily::penman(S, 7);
    EXPECT_FLOAT_EQ(S.pen.WFAC, c.WFAC) << c.TMAX << " - " << c.TMIN;
  }
}

TEST(Penman, SaturatedAirLeavesRadiationAlone) {
  State S = debilt();
  convert_all(S);
  // Set after the conversions, and humidity is not called again, since it would replace the 1 with
  // the value from VPA.
  S.month.RHA[7] = 1;
  S.CUMD = 181;
  metdaily::mid_month_sun(S, 7);
  metdaily::penman(S, 7);
  const auto& p = S.pen;
  EXPECT_EQ(p.VPDEF, 0);
  EXPECT_EQ(p.AEROW, 0);
  EXPECT_EQ(p.AEROC, 0);
  // With AEROW exactly 0 the wind term drops out of the sum, so the comparison needs no tolerance.
  EXPECT_EQ(p.E0mm, p.DELTA * p.RADW / (p.DELTA + p.GAMMA));
  EXPECT_EQ(p.ET0mm, p.DELTA * p.RADC / (p.DELTA + p.GAMMA));
}

// Inside the polar circle the sun neither sets at midsummer nor rises at
// midwinter; every month still has finite values.
TEST(Penman, PolarDayAndPolarNight) {
  State S = debilt();
  S.LAT = 80;
  convert_all(S);
  metdaily::evaporation(S);
  const auto& t = S.month;
  EXPECT_EQ(t.DL[6], 24);
  EXPECT_EQ(t.DL[12], 0);
  EXPECT_EQ(t.SUNH[12], 0);
  for (int m = 1; m <= 12; ++m) {
    EXPECT_TRUE(std::isfinite(t.E0[m]) && std::isfinite(t.ET0[m])) << "month " << m;
    EXPECT_GE(t.DL[m], 0);
    EXPECT_LE(t.DL[m], 24);
  }
  // December (the last month computed): no radiation from above.
  EXPECT_EQ(S.SCRATIO, -1);
  EXPECT_EQ(S.pen.RAX, 0);
  EXPECT_EQ(S.pen.RSOL, 0);
  // June: the sun circles the sky, its mean elevation is the noon-less SSPROD.
  S.CUMD = 151;
  // CUMD is now 151, the days from January to May, which puts the middle of June at day 166.
  metdaily::mid_month_sun(S, 6);
  metdaily::penman(S, 6);
  EXPECT_EQ(S.SCRATIO, 1);
  EXPECT_EQ(S.pen.MSINE, S.SSPROD);
  EXPECT_GT(S.pen.RAX, 0);
}

TEST(Penman, ImpossibleTemperaturesStopTheProgram) {
  // Either step, the conversions or the evaporation, may throw; the test requires only that one of
  // them does and that the fault names month 4.
  for (float tmean : {-239.0f, -273.0f}) {
    State S = debilt();
    S.month.TMAX[4] = tmean;
    S.month.TMIN[4] = tmean;
    try {
      for (int m = 1; m <= 12; ++m) metdaily::humidity(S, m);
      S.CUMD = 0;
      for (int m = 1; m <= 12; ++m) {
        metdaily::mid_month_sun(S, m);
        metdaily::day_length(S, m);
      }
      metdaily::evaporation(S);
      ADD_FAILURE() << "TMEAN " << tmean << " was computed";
    } catch (const con::FileError& e) {
      EXPECT_NE(e.fault.find("month 4"), std::string::npos) << e.fault;
    }
  }
}

}  // namespace
