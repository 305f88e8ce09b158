#include <cmath>

#include "simulator/model/procedures.h"
#include "tests/crop/crop_fixture.h"

using namespace verda;
using crop_testing::CropTest;

namespace {

// A crop that grows leaves only, converts without loss and does not respire,
// so that every day adds GASS to the leaves; the development rate of a day
// is set by T24 alone (Tbase 0, HEATSUM 1000).
class Growth : public CropTest {
 protected:
  void SetUp() override {
    CropTest::SetUp();
    S.Tbase = 0;
    S.HEATSUM = 1000;
    S.LEAFSPAN = 1000;
    S.SLAmax = 30;
    S.SLAend = 15;
    S.NDEV = 2;
    S.DEVTAB[1] = 0, S.DEVTAB[2] = 1;
    S.PFleaf[1] = 1, S.PFleaf[2] = 1;
    S.CONVleaf = 1;
    S.PLANTDAY = S.DAY = 100;
    S.CROPDAY = 1;
    S.CFWATER = 1;
    S.SLEAF = S.LIVSLEAF = 10;
    S.NAVG = 1, S.WSUM = 1;
  }
  // One day with the given 24-hour temperature and gross assimilation.
  void day(float t24, float pgass = 44) {
    S.T24 = t24;
    S.T24HIST[ix(S.DAY)] = t24;
    development_first_half(S);
    leaf_area(S);
    S.NAVG = 1, S.WSUM = 1;  // today's temperature is the recent mean
    S.PGASS = pgass;
    growth(S);
    S.DAY = S.DAY + 1;
    S.CROPDAY = S.CROPDAY + 1;
  }
  // Rows 0, 0.5 and 1 of a leaf table 0.6, 0.4, 0 with the rest to stems.
  void three_rows() {
    S.NDEV = 3;
    S.DEVTAB[1] = 0, S.DEVTAB[2] = 0.5f, S.DEVTAB[3] = 1;
    S.PFleaf[1] = 0.6f, S.PFleaf[2] = 0.4f, S.PFleaf[3] = 0;
    S.PFstem[1] = 0.4f, S.PFstem[2] = 0.6f, S.PFstem[3] = 1;
  }
};

TEST_F(Growth, InterpolatedPartitioning) {
  three_rows();
  S.RELDEV = 0.3f;
  S.PGASS = 641.5f;
  growth(S);
  EXPECT_NEAR(S.FLEAF, 0.48f, 1e-6);
  EXPECT_NEAR(S.FSTEM, 0.52f, 1e-6);
  EXPECT_NEAR(S.GASS, 437.4f, 0.05f);
  EXPECT_NEAR(S.ASleaf, 209.9f, 0.05f);
  S.RELDEV = 0.3f;
  S.PGASS = 641.54f;  // the unrounded canopy day
  growth(S);
  EXPECT_NEAR(S.ASleaf, 210.0f, 0.05f);
}

struct RowCase {
  float reldev, fleaf;
};

// A development equal to a row takes that row; from 1 on the last row holds
// whatever its development; below the first row and from the last row on
// (while below 1) the nearest row is taken.
TEST_F(Growth, TableRows) {
  three_rows();
  S.DEVTAB[1] = 0.1f;
  S.DEVTAB[3] = 0.9f;
  const RowCase cases[] = {{0.5f, 0.4f}, {0.1f, 0.6f}, {0.05f, 0.6f}, {0.9f, 0},
                           {0.95f, 0},   {1.0f, 0},    {0.3f, 0.5f}};
  for (const RowCase& c : cases) {
    S.RELDEV = c.reldev;
    growth(S);
    EXPECT_NEAR(S.FLEAF, c.fleaf, 1e-6) << c.reldev;
  }
  S.DEVTAB[3] = 1.2f;  // from 1 on: the last row, not an interpolation
  S.RELDEV = 1.0f;
  growth(S);
  EXPECT_EQ(S.FLEAF, 0);
}

// Maintenance is referred to the running mean of T24: as warm as the recent
// days gives 1, 10 C warmer 2, 10 C cooler 0.5. With a two-day window
// (weights 1/2 and 1) the mean lies a third of the way back to yesterday.
TEST_F(Growth, MaintenanceTemperatureFactor) {
  struct Case {
    float yesterday, today, teff;
  } cases[] = {{15, 15, 1}, {0, 30, 2}, {30, 0, 0.5f}};
  for (const Case& c : cases) {
    S.DAY = 101;
    S.CROPDAY = 2;
    S.T24HIST[100] = c.yesterday;
    S.T24HIST[101] = S.T24 = c.today;
    S.NAVG = 2, S.WSUM = 1.5f;
    S.MAINTleaf = 0.03f;
    S.LIVSLEAF = S.SLEAF = 100;
    S.RELDEV = 0.5f;
    S.PGASS = 0;
    growth(S);
    EXPECT_EQ(S.TEFF, c.teff) << c.today;
    EXPECT_NEAR(S.RMleaf, 3 * c.teff, 1e-6);
    EXPECT_NEAR(S.SLEAF, 100 - 3 * c.teff, 1e-5);  // no assimilates: weight lost
  }
}

TEST_F(Growth, SpecificLeafAreaAndLeafArea) {
  S.RELDEV = 0.1f;  // below exp(-2): the young crop's value
  S.LIVSLEAF = 500;
  leaf_area(S);
  EXPECT_EQ(S.SLA, 30);
  EXPECT_NEAR(S.LAI, 1.5f, 1e-6);
  EXPECT_EQ(S.LAIDAY[1], S.LAI);
  S.RELDEV = 1;
  leaf_area(S);
  EXPECT_EQ(S.SLA, 15);
  S.RELDEV = 0.5f;
  leaf_area(S);
  EXPECT_NEAR(S.SLA, 15 - 7.5 * std::log(0.5), 1e-5);
}

// Half the day's rate before growth, half after; the rate's sum follows.
TEST_F(Growth, DevelopmentInTwoHalfSteps) {
  S.T24 = 20;
  development_first_half(S);
  EXPECT_NEAR(S.DVR, 0.02f, 1e-8);
  EXPECT_NEAR(S.RELDEV, 0.01f, 1e-8);
  S.PGASS = 0;
  S.NAVG = 1, S.WSUM = 1;
  S.T24HIST[100] = 20;
  growth(S);
  EXPECT_NEAR(S.RELDEV, 0.02f, 1e-8);
  EXPECT_NEAR(S.DEVSUM, 0.02f, 1e-8);
  EXPECT_EQ(S.DEVSUMDAY[1], S.DEVSUM);
}

// A first day at or below Tbase leaves RELDEV 0.01 ahead of DEVSUM for good;
// a later cold day moves neither.
TEST_F(Growth, ColdFirstDay) {
  day(-3);
  EXPECT_EQ(S.DVR, 0);
  EXPECT_EQ(S.RELDEV, 0.01f);
  EXPECT_EQ(S.DEVSUM, 0);
  EXPECT_TRUE(std::isfinite(S.LAI));
  day(10);
  EXPECT_NEAR(S.RELDEV, 0.02f, 1e-8);
  EXPECT_NEAR(S.DEVSUM, 0.01f, 1e-8);
  const float reldev = S.RELDEV;
  day(0);
  EXPECT_EQ(S.RELDEV, reldev);
  EXPECT_NEAR(S.SLEAF, 10 + 3 * 30, 1e-3);  // growth still runs: 44 CO2 = 30 CH2O
}

// Leaves live LEAFSPAN degree-days: with a span of 3.5 days at 1 C.d/day the
// leaves of the first day (with the initial leaves) die on the fourth.
TEST_F(Growth, LeavesDieAfterTheirSpan) {
  S.LEAFSPAN = 3.5f;
  day(1), day(1), day(1);
  EXPECT_EQ(S.LIVSLEAF, S.SLEAF);
  day(1);
  EXPECT_NEAR(S.SLEAF, 10 + 4 * 30, 1e-3);
  EXPECT_EQ(S.LIVSLEAF, S.SLEAFDAY[4] - S.SLEAFDAY[1]);  // 3 days' leaves live
  EXPECT_EQ(S.LIVSDAY[4], S.LIVSLEAF);
  // A day whose own rate exceeds the span kills every leaf.
  day(5);
  EXPECT_EQ(S.LIVSLEAF, 0);
}

// With LEAFSPAN = HEATSUM no leaf dies while DEVSUM stays at or below 1; the
// last day's DEVSUM above 1 kills the leaves formed up to DEVSUM - 1.
TEST_F(Growth, LeafSpanEqualToHeatSumOnTheLastDay) {
  S.HEATSUM = S.LEAFSPAN = 100;
  day(30), day(30), day(30);  // DEVSUM 0.3, 0.6, 0.9
  EXPECT_EQ(S.LIVSLEAF, S.SLEAF);
  day(30);  // mid-day 1.05: the last row; DEVSUM 1.2
  EXPECT_GE(S.RELDEV, 1);
  EXPECT_EQ(S.LIVSDAY[4], S.SLEAFDAY[4] - S.SLEAFDAY[1]);
  EXPECT_LT(S.LIVSDAY[4], S.SLEAFDAY[4]);
}

// More maintenance than assimilates: weights fall; the living leaves never
// go below 0 when the leaves shrink under the cut-off day's weight.
TEST_F(Growth, LossesNeverLeaveNegativeLivingLeaves) {
  S.LEAFSPAN = 1.5f;
  day(1), day(1);
  S.MAINTleaf = 0.5f;
  day(1, 0);  // the living leaves (30) respire 15 away
  EXPECT_LT(S.SLEAFDAY[3], S.SLEAFDAY[2]);
  EXPECT_EQ(S.LIVSLEAF, 0);
  EXPECT_EQ(S.LIVSDAY[3], 0);
}

TEST_F(Growth, TotalDryMatterIncludesDeadLeaves) {
  three_rows();
  S.CONVstem = 0.7f;
  S.SROOT = 5, S.SSTEM = 7, S.SSO = 1;
  S.LEAFSPAN = 0.5f;
  day(5), day(5);
  EXPECT_LT(S.LIVSLEAF, S.SLEAF);
  EXPECT_EQ(S.TDM, S.SLEAF + S.SROOT + S.SSTEM + S.SSO);
  EXPECT_EQ(S.TDMDAY[2], S.TDM);
  EXPECT_EQ(S.SSTEMDAY[2], S.SSTEM);
  EXPECT_EQ(S.SSODAY[2], 1);
}

}  // namespace
