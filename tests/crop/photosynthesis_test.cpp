#include <cmath>
#include <limits>
#include <string>

#include "simulator/model/crop/running_mean.h"
#include "simulator/model/procedures.h"
#include "tests/crop/crop_fixture.h"

using namespace verda;
using crop_testing::CropTest;

namespace {

using Photosynthesis = CropTest;

TEST_F(Photosynthesis, TypicalCanopyDay) {
  S.AMAX = 40;
  S.KEXT = 0.6f;
  S.PARAV = 150;
  S.LAI = 3;
  S.DAYL = 16.5f;
  canopy_assimilation(S);
  EXPECT_EQ(S.EKP, 45);
  EXPECT_NEAR(S.PGASS, 641.5f, 0.05f);
}

TEST_F(Photosynthesis, NoLeavesOrNoLightNoAssimilation) {
  S.AMAX = 40;
  S.KEXT = 0.6f;
  S.DAYL = 12;
  S.PARAV = 150;
  S.LAI = 0;
  canopy_assimilation(S);
  EXPECT_EQ(S.PGASS, 0);
  S.PARAV = 0;
  S.LAI = 3;
  canopy_assimilation(S);
  EXPECT_EQ(S.PGASS, 0);
}

struct AmaxCase {
  const char* pathway;
  float tbase, tdrun, tday;  // tdrun: the day's history value on crop day 1
  float amax;
};

// On the first crop day the running mean is today's history value.
TEST_F(Photosynthesis, TemperatureResponse) {
  const AmaxCase cases[] = {
      {"C3", 0, 20, 20, 36},           // 1.8 x 20
      {"c3", 0, 20, 20, 36},
      {"C3", 0, 45, 45, 75},           // 81, capped
      {"C3", 0, 20, 24, 33.6f},        // 36 - 0.15 x 16
      {"C3", 10, 5, 4, 12.6f},         // the mean raised to Tbase: 18 - 0.15 x 36
      {"C3", 0, -3, -10, 1},           // the mean raised to 0; 0 - 0.15 x 100, at least 1
      {"C4", 10, 25, 25, 75},          // 110, capped
      {"C4", 10, 25, 21, 70},          // 110 - 10 x 4
      {"C4", 10, 25, 21.5f, 75},       // 3.5 below: just 75
      {"C4", 10, 25, 43, 74},          // 110 - 2 x 18
      {"c4", 10, 25, 21, 70},
      {"", 10, 25, 21, 70},
      {"C3 ", 10, 25, 21, 70},         // only the exact texts select C3
      {"C4", 10, 25, 14, 1},           // 110 - 110 = 0, at least 1
  };
  for (const AmaxCase& c : cases) {
    S.PATHWAY = pathway(c.pathway);
    S.Tbase = c.tbase;
    S.CROPDAY = 1;
    S.DAY = S.PLANTDAY = 120;
    S.TDHIST[120] = c.tdrun;
    S.TDAY = c.tday;
    max_assimilation(S);
    EXPECT_NEAR(S.AMAX, c.amax, 2e-5f) << c.pathway << " " << c.tdrun << " " << c.tday;
  }
}

// The weights run from 1/NAVG for the oldest day to 1 for today.
TEST_F(Photosynthesis, RunningMeanWeights) {
  S.DAY = 121;
  S.CROPDAY = 2;
  S.TDHIST[120] = 10;
  S.TDHIST[121] = 16;
  S.TDHIST[119] = std::numeric_limits<float>::quiet_NaN();  // outside the window
  max_assimilation(S);
  EXPECT_EQ(S.NAVG, 2);
  EXPECT_EQ(S.WSUM, 1.5f);
  EXPECT_NEAR(S.TDRUN, (10 * 0.5 + 16) / 1.5, 1e-5);

  S.CROPDAY = 25;
  S.DAY = 150;
  for (int d = 141; d <= 150; ++d) S.TDHIST[d] = static_cast<float>(d - 140);
  S.TDHIST[140] = std::numeric_limits<float>::quiet_NaN();
  max_assimilation(S);
  EXPECT_EQ(S.NAVG, 10);
  EXPECT_NEAR(S.WSUM, 5.5f, 1e-6);
  // sum of i x i / 10 over i = 1..10, divided by 5.5
  EXPECT_NEAR(S.TDRUN, 38.5 / 5.5, 1e-5);
}

// Wrap at the start of a new weather year: on DAY 2 with NAVG 10 the days -7
// to 0 are the last eight days of the year before, whose length counts.
struct WrapCase {
  float ndays_prev, ndays;
  int first, last;  // elements of the old year inside the window
};

TEST_F(Photosynthesis, WindowWrapsIntoTheYearBefore) {
  const WrapCase cases[] = {{365, 365, 358, 365}, {365, 366, 358, 365}, {366, 365, 359, 366}};
  const float poison = std::numeric_limits<float>::quiet_NaN();
  for (const WrapCase& c : cases) {
    S.TDHIST.fill(poison);
    for (int d = c.first; d <= c.last; ++d) S.TDHIST[d] = 10;
    S.TDHIST[1] = S.TDHIST[2] = 20;
    S.NEWYEAR = 1;
    S.NDAYSprev = c.ndays_prev;
    S.NDAYS = c.ndays;
    S.DAY = 2;
    S.CROPDAY = 40;
    max_assimilation(S);
    // (10 x (0.1 + ... + 0.8) + 20 x (0.9 + 1.0)) / 5.5
    EXPECT_NEAR(S.TDRUN, 74 / 5.5, 1e-5) << c.ndays_prev << " " << c.ndays;
  }
}

// A fractional day index is rounded before it wraps: on DAY 0.6 the window
// holds day 1 and the days 357 to 365 of the year before.
TEST_F(Photosynthesis, FractionalDayWrapsOnTheRoundedIndex) {
  S.TDHIST.fill(std::numeric_limits<float>::quiet_NaN());
  for (int d = 357; d <= 365; ++d) S.TDHIST[d] = 10;
  S.TDHIST[1] = 20;
  S.NEWYEAR = 1;
  S.NDAYSprev = S.NDAYS = 365;
  S.DAY = 0.6f;
  S.CROPDAY = 12;
  max_assimilation(S);
  EXPECT_NEAR(S.TDRUN, (10 * 4.5 + 20) / 5.5, 1e-5);
}

// The same window and weights serve the 24-hour history.
TEST_F(Photosynthesis, SharedWindowForTheDayMeans) {
  S.DAY = 200;
  S.CROPDAY = 3;
  S.TDHIST[198] = 12, S.TDHIST[199] = 15, S.TDHIST[200] = 18;
  S.T24HIST[198] = 6, S.T24HIST[199] = 9, S.T24HIST[200] = 12;
  max_assimilation(S);
  EXPECT_NEAR(S.WSUM, 2, 1e-6);
  EXPECT_NEAR(S.TDRUN, (12 / 3.0 + 15 * 2 / 3.0 + 18) / 2, 1e-5);
  EXPECT_NEAR(crop::running_mean(S, S.T24HIST), (6 / 3.0 + 9 * 2 / 3.0 + 12) / 2, 1e-5);
}

}  // namespace
