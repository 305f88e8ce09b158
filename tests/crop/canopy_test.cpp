#include <cmath>

#include "simulator/model/procedures.h"
#include "tests/crop/crop_fixture.h"

using namespace verda;
using crop_testing::CropTest;
using crop_testing::expect_worked;

namespace {

constexpr int D = 172;

// The typical summer day: daytime air 21.313 C, RHA 0.6, 8 h of sunshine,
// DAYL 16.496 h, RGLOB 1.7785E7, LAI 2, KEXT 0.6, ET0 0.5, E0 0.6, crop
// factor 1.1 and no water stress the day before.
class Canopy : public CropTest {
 protected:
  void SetUp() override {
    CropTest::SetUp();
    S.DAY = D;
    S.CROPDAY = 20;
    S.TDHIST[D] = 21.313f;
    S.RHA[D] = 0.6f;
    S.SUNH[D] = 8;
    S.DAYL = 16.496f;
    S.RGLOB = 1.7785e7f;
    S.TNIGHT = 17.113f;
    S.LAI = 2;
    S.KEXT = 0.6f;
    S.ET0[D] = 0.5f;
    S.E0[D] = 0.6f;
    S.CROPFAC = 1.1f;
    S.CFWATER = 1;
  }
};

TEST_F(Canopy, TypicalDay) {
  canopy_energy_balance(S);
  expect_worked(S, {
      {"ES", 25.39f, 0.005f}, {"EA", 15.24f, 0.005f}, {"RLWN", 4.760e6f, 500},
      {"RNET", 5.746e6f, 500}, {"FINT", 0.6988f, 0.00005f}, {"TREF", 0.47f, 1e-6f},
      {"CFCOVER", 1.0699f, 5e-5f}, {"TRPOT", 0.3514f, 5e-5f}, {"LETR", 8.609e6f, 500},
      {"DTCAN", -0.954f, 5e-4f},
  });
  EXPECT_NEAR(S.RNET / S.FINT, 8.223e6f, 500);  // before interception
  EXPECT_EQ(S.TRAEST, S.TRPOT);
}

// The correction puts the canopy excess into the day's history element;
// T24 weights it with the day length against the night.
TEST_F(Canopy, CorrectionAndDayMean) {
  canopy_energy_balance(S);
  canopy_correction(S);
  EXPECT_NEAR(S.TDHIST[D], 21.313f - 0.9543f, 1e-4);
  EXPECT_NEAR(S.T24, ((21.313 - 0.9543) * 16.496 + (24 - 16.496) * 17.113) / 24, 1e-4);
  EXPECT_EQ(S.T24HIST[D], S.T24);
}

TEST_F(Canopy, NoLeavesMeansASlightlyCoolerCanopy) {
  S.LAI = 0;
  S.CFWATER = 0.5f;
  canopy_energy_balance(S);
  EXPECT_EQ(S.FINT, 0);
  EXPECT_EQ(S.RNET, 0);
  EXPECT_EQ(S.TRPOT, 0.01f);
  EXPECT_NEAR(S.DTCAN, -10 * 0.01 * 0.5 * 2.45e6 / 3.0e6, 1e-6);
}

TEST_F(Canopy, NegligibleReferenceDemandKeepsTheFloor) {
  S.ET0[D] = 0.02f;  // below 0.05 x E0
  canopy_energy_balance(S);
  EXPECT_LT(S.TREF, 0);
  EXPECT_EQ(S.TRPOT, 0.01f);
}

TEST_F(Canopy, UnitCropFactor) {
  S.CROPFAC = 1;
  canopy_energy_balance(S);
  EXPECT_EQ(S.CFCOVER, 1);
  EXPECT_NEAR(S.TRPOT, 0.47 * (1 - std::exp(-1.2)), 1e-6);
}

// With no transpiration all absorbed net radiation heats the canopy.
TEST_F(Canopy, FullWaterStressWarmsTheCanopy) {
  S.CFWATER = 0;
  canopy_energy_balance(S);
  EXPECT_EQ(S.LETR, 0);
  EXPECT_NEAR(S.DTCAN, 5.746e6 / 3.0e6, 1e-3);
}

// On the first crop day the leaf area comes from the initial leaves and
// there is no water stress, whatever an earlier scenario left.
TEST_F(Canopy, FirstCropDayStartsFresh) {
  S.CROPDAY = 1;
  S.LIVSLEAF = 30.15f;
  S.SLAmax = 30;
  S.LAI = 4.5f;
  S.CFWATER = 0.2f;
  canopy_energy_balance(S);
  EXPECT_NEAR(S.LAI, 30.15 * 30 * 1e-4, 1e-7);
  EXPECT_EQ(S.CFWATER, 1);
  EXPECT_EQ(S.TRAEST, S.TRPOT);
}

}  // namespace
