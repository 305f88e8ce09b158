#include "simulator/model/soil/salt.h"

#include <gtest/gtest.h>

#include <cmath>

#include "simulator/model/soil/hydraulics.h"
#include "simulator/model/state.h"
#include "tests/soil/soil_fixture.h"

using namespace verda;

namespace {

class Salt : public ::testing::Test {
 protected:
  void SetUp() override { soil_test::worked_day(S); }
  State S;
};

TEST_F(Salt, OsmoticSuction) {
  EXPECT_NEAR(soil::osmotic_suction(1), 409.839f, 1e-3);  // -15.99 + 424.6 + 1.229
  EXPECT_FLOAT_EQ(soil::osmotic_suction(0), -15.99f);
  // Negative below about 0.0377 mS/cm.
  EXPECT_LT(soil::osmotic_suction(0.0376f), 0);
  EXPECT_GT(soil::osmotic_suction(0.0377f), 0);
}

TEST_F(Salt, FirstDaySalinityFromTheSaturationExtract) {
  struct Case {
    float psiint, ece, ecsw;
  } cases[] = {
      {1, 1, 1},                  // saturation: the extract itself
      {200, 2, 2 * 0.45f / 0.3240f},  // ECe SM0 / theta(200): 2.7776
  };
  for (const Case& c : cases) {
    S.PSI = c.psiint;
    S.ECe = c.ece;
    soil::day_salinity(S);
    EXPECT_NEAR(S.ECSW[1], c.ecsw, 1e-3 * c.ecsw) << c.psiint;
    EXPECT_FLOAT_EQ(S.ECsw, S.ECSW[1]);
    EXPECT_FLOAT_EQ(S.ECEDAY[1], c.ece);
    EXPECT_FLOAT_EQ(S.PSITOT, S.PSI + S.PSIOS);
  }
  EXPECT_NEAR(S.PSIOS, -15.99 + 424.6 * 2.7776 + 1.229 * 2.7776 * 2.7776, 0.5);
}

TEST_F(Salt, LaterDaysKeepWhatYesterdaysBalanceLeft) {
  S.CROPDAY = 5;
  S.ECSW[5] = 3.5f;
  S.PSIOS = 1234;
  S.PSITOT = 1500;
  S.ECe = 9;
  soil::day_salinity(S);
  EXPECT_FLOAT_EQ(S.ECsw, 3.5f);
  EXPECT_FLOAT_EQ(S.PSIOS, 1234);
  EXPECT_FLOAT_EQ(S.PSITOT, 1500);
}

// A later day of the salt balance with a root zone of 10 cm at THETA = 0.3
// holding salt of EC 1.239 in a soil with SM0 = 0.3.
class SaltBalance : public Salt {
 protected:
  void SetUp() override {
    Salt::SetUp();
    S.SM0 = 0.3f;
    S.CROPDAY = 4;
    S.THETA = 0.3f;
    S.EQRD = S.EQRDprev = 10;
    S.ECSW[3] = 1.239f;
    S.SALT = 58.4f * 1.239f * 10 * 0.3f;  // 217.07
    S.INFCAP = 2;
    S.PSI = 100;
  }
};

TEST_F(SaltBalance, ReportedECeIsCutAfterTheSecondDecimal) {
  soil::salt_balance(S);
  EXPECT_NEAR(S.ECSW[5], 1.239f, 1e-5);
  EXPECT_FLOAT_EQ(S.ECEDAY[5], 1.23f);
  EXPECT_NEAR(S.PSIOS, -15.99 + 424.6 * 1.239 + 1.229 * 1.239 * 1.239, 1e-2);
  EXPECT_FLOAT_EQ(S.PSITOT, S.PSI + S.PSIOS);
}

TEST_F(SaltBalance, IrrigationSalt) {
  // SALTIRR = amount x EC x 58.4, where the amount is IRR, or, when IRR and
  // the storage exceed the capacity, the capacity left after the storage
  // (none when the storage alone fills it: irrigation never takes salt away).
  struct Case {
    float irr, ecwirr, ss, dsalt;
  } cases[] = {
      {1.5f, 2, 0, 1.5f * 2 * 58.4f},      // 175.2
      {3, 2, 0, 2 * 2 * 58.4f},            // capacity 2: 233.6
      {1, 2, 1.5f, 0.5f * 2 * 58.4f},      // 2 - 1.5 left: 58.4
      {1, 2, 2.5f, 0},                     // storage alone beyond capacity: no water, no salt
      {4, 0, 0, 0},                        // fresh water adds no salt
  };
  for (const Case& c : cases) {
    SetUp();
    S.IRR[4] = c.irr;
    S.ECWIRR[4] = c.ecwirr;
    S.SS = c.ss;
    const float before = S.SALT;
    soil::salt_balance(S);
    EXPECT_NEAR(S.SALT - before, c.dsalt, 1e-3) << c.irr << " " << c.ss;
    EXPECT_EQ(S.SALTIRR, 0);  // booked and cleared
  }
}

TEST_F(SaltBalance, DeepeningRootZoneTakesInYesterdaysSalinity) {
  S.EQRD = 12;  // 2 cm more, at THETA 0.3 and yesterday's EC 1.239
  const float before = S.SALT;
  soil::salt_balance(S);
  EXPECT_NEAR(S.SALT - before, 2 * 1.239f * 0.3f * 58.4f, 1e-3);  // 43.41
  EXPECT_NEAR(S.ECSW[5], 1.239f, 1e-5);  // the same EC over a deeper zone
}

// Leaching at the day's EC takes more salt than the zone holds: the zone is
// emptied, and the day's change of salt is what it held (no salt created,
// so that the season's changes add up to its salt).
TEST_F(SaltBalance, SaltContentNeverNegative) {
  S.PERCOL = -100;
  S.ECSW[4] = 10;
  const float held = S.SALT;
  soil::percolation_salt(S);
  soil::salt_balance(S);
  EXPECT_EQ(S.SALT, 0);
  EXPECT_FLOAT_EQ(S.DSALT, -held);
  EXPECT_EQ(S.ECSW[5], 0);
  EXPECT_FLOAT_EQ(S.PSIOS, -15.99f);
}

}  // namespace
