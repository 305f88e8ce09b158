#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "simulator/model/procedures.h"
#include "simulator/model/soil/hydraulics.h"
#include "simulator/model/state.h"
#include "tests/soil/soil_fixture.h"

using namespace verda;
using soil_test::FIRST_DAY;
using soil_test::run_days;

namespace {

class WaterBalance : public ::testing::Test {
 protected:
  void SetUp() override { soil_test::worked_day(S); }
  // A later crop day whose root zone starts at moisture `theta`: the state
  // as yesterday's balance would have left it.
  void later_day(float theta, float psios = 1000) {
    S.CROPDAY = 2;
    S.DAY = FIRST_DAY + 1;
    soil_test::weather(S, FIRST_DAY + 1, 1.5f, 0.6f, 0.5f);
    S.PSI = static_cast<float>(std::exp(std::sqrt(std::log(0.45 / theta) / 0.0117)));
    S.PSIOS = psios;
    S.PSITOT = S.PSI + S.PSIOS;
    S.ECSW[1] = S.ECSW[2] = 2;
    S.EQRD = 11.6f;
    S.ROOTD = 13.6f;
    S.RELDEV = 0.03f;
  }
  State S;
};

TEST_F(WaterBalance, WorkedCropDay) {
  const bool drowned = water_balance(S);
  // The day's total suction, seen through the humidity of soil air (PSITOT
  // itself already holds tomorrow's).
  EXPECT_NEAR(soil::psiair(S.RHSOIL, 20), 1373, 1);
  EXPECT_NEAR(S.EVSP, 0.369f, 5e-4);
  EXPECT_FLOAT_EQ(S.EVSA, S.EVSP);
  EXPECT_NEAR(S.ZEVAP, 3.29f, 5e-3);
  EXPECT_NEAR(S.WSUP, 0.284f, 5e-4);
  EXPECT_FLOAT_EQ(S.INFIL, S.WSUP);
  EXPECT_NEAR(S.INFCAP, 1.70f, 5e-3);
  EXPECT_NEAR(S.CAPRISE, 0.119f, 5e-4);
  EXPECT_EQ(S.PERCOL, 0);
  EXPECT_NEAR(S.TRW, 1.58f, 5e-3);
  EXPECT_FLOAT_EQ(S.TRA, 0.3f);
  EXPECT_FLOAT_EQ(S.CFWATER, 1);
  EXPECT_FLOAT_EQ(S.CFWDAY[1], 1);
  EXPECT_NEAR(S.THETA, 0.333f, 5e-4);
  EXPECT_NEAR(S.PSI, 160, 0.5);
  EXPECT_NEAR(S.ZT, 152, 0.5);
  EXPECT_NEAR(S.EQRD, 11.6f, 1e-5);
  EXPECT_NEAR(S.SALT, 547, 0.5);
  EXPECT_NEAR(S.ECSW[2], 2.43f, 5e-3);
  EXPECT_FLOAT_EQ(S.ECEDAY[2], 1.79f);
  EXPECT_FLOAT_EQ(S.ECEDAY[1], 2);
  // Tomorrow's total suction from the new suction and salinity.
  EXPECT_NEAR(S.PSITOT, S.PSI + (-15.99f + 424.6f * S.ECSW[2] + 1.229f * S.ECSW[2] * S.ECSW[2]),
              0.01);
  EXPECT_FLOAT_EQ(S.RELDEV, 0.01f);  // development is not advanced here
  EXPECT_EQ(S.NZT, 0);
  EXPECT_EQ(S.NWET, 0);
  EXPECT_FALSE(drowned);
}

// The worked day with more water on the surface. The drying layer takes up
// 1.5 - 0.3695 - 0.2843 = 0.8462 cm of any input, so a rain P offers
// P - 0.3695 - 0.8462 cm to a capacity of 1.6999 cm/d, with ASSC = 1 cm.
TEST_F(WaterBalance, SurfaceStorageAndRunoff) {
  struct Case {
    float prec, ss, wsup, infil, ssflow, runoff, ss_end;
    const char* what;
  } cases[] = {
      {3.5f, 0, 2.2843f, 1.6999f, -0.5844f, 0, 0.5844f, "excess fits the storage"},
      {10, 0, 8.7843f, 1.6999f, -1, 6.0844f, 1, "storage fills, the rest runs off"},
      {10, 1, 8.7843f, 1.6999f, 0, 7.0844f, 1, "full storage: every excess runs off"},
      {0, 0.5f, 0, 0.5f, 0.5f, 0, 0, "the storage drains into the spare capacity"},
  };
  for (const Case& c : cases) {
    soil_test::worked_day(S);
    S.PREC[FIRST_DAY] = c.prec;
    S.SS = c.ss;
    water_balance(S);
    EXPECT_NEAR(S.WSUP, c.wsup, 2e-4) << c.what;
    EXPECT_NEAR(S.INFIL, c.infil, 2e-4) << c.what;
    EXPECT_NEAR(S.SSFLOW, c.ssflow, 2e-4) << c.what;
    EXPECT_NEAR(S.RUNOFF, c.runoff, 2e-4) << c.what;
    EXPECT_NEAR(S.SS, c.ss_end, 2e-4) << c.what;
    EXPECT_FLOAT_EQ(S.EVSA, S.EVSP) << c.what;  // with ponded water or without
  }
}

// The drying layer is refilled to the root zone's moisture before any rain
// or irrigation moves on, and its water is not carried to the next day. A
// layer reaching below the root zone (ZEVAP >= EQRD, as under a closing
// canopy whose soil evaporation falls towards 0) is not refilled: the whole
// net input is offered for infiltration. A thinner layer still takes its
// share. Values from tests/soil/hand_calc.py.
TEST_F(WaterBalance, RainPassesADryingLayerDeeperThanTheRootZone) {
  struct Case {
    float lai, prec;
    float zevap, evsa, wsup, thsurf, infil, runoff, ss, percol, theta;
    const char* what;
  } cases[] = {
      {0.5f, 1.5f, 3.29365516f, 0.369470239f, 0.284330964f, 0.33289659f, 0.284330964f, 0, 0, 0,
       0.33289659f, "a 3.3 cm layer over a 10.8 cm root zone takes 0.85 cm"},
      {4, 1.5f, 26.8956318f, 0, 1.5f, 0.324019343f, 1.5f, 0, 0, -0.202624381f, 0.41f,
       "a 26.9 cm layer: all of it infiltrates, the excess over SM0 - 0.04 drains"},
      {4, 3, 26.8956318f, 0, 3, 0.324019343f, 1.69989252f, 0.300107479f, 1, -0.402516633f, 0.41f,
       "beyond the infiltration capacity the storage fills, the rest runs off"},
  };
  for (const Case& c : cases) {
    SetUp();
    S.LAI = c.lai;
    S.PREC[FIRST_DAY] = c.prec;
    water_balance(S);
    const float tol = 2e-6f;
    EXPECT_NEAR(S.ZEVAP, c.zevap, 1e-6f * c.zevap) << c.what;
    EXPECT_NEAR(S.EVSA, c.evsa, tol) << c.what;
    EXPECT_NEAR(S.WSUP, c.wsup, tol) << c.what;
    EXPECT_NEAR(S.INFIL, c.infil, tol) << c.what;
    EXPECT_NEAR(S.RUNOFF, c.runoff, tol) << c.what;
    EXPECT_NEAR(S.SS, c.ss, tol) << c.what;
    EXPECT_NEAR(S.PERCOL, c.percol, tol) << c.what;
    EXPECT_NEAR(S.THETA, c.theta, tol) << c.what;
    // The rain fills the zone to the cap: the capillary rise of the day
    // (0.119 cm/d) would only drain again, and does not come.
    if (c.theta == S.SM0 - 0.04f) {
      EXPECT_EQ(S.CAPRISE, 0) << c.what;
    }
    if (c.lai > 1) {
      // The layer is left at the root zone's moisture, theta(200 hPa).
      EXPECT_NEAR(S.THSURF, c.thsurf, tol) << c.what;
      EXPECT_FLOAT_EQ(S.WSURF, c.prec) << c.what;
    }
  }
}

// Coarse sand drains a thin wet root zone fast: at 8.8 hPa the day's
// percolation would be K0 exp(-ALFA 8.8) = 175 cm against 3.18 cm stored,
// and the zone would dry far past equilibrium with the water table 290 cm
// below it (theta(290 hPa) = 0.154). It takes only the water held above that
// equilibrium, with its salt; the zone ends in equilibrium with the table,
// which therefore stays where it is. At 60 hPa the drainage stays short of
// equilibrium and the table rises by the water that left, over the pore
// space of soil at equilibrium moisture (0.154, drier than the zone's
// 0.217). Values from tests/soil/hand_calc.py.
TEST_F(WaterBalance, DrainageStopsAtEquilibriumWithTheWaterTable) {
  struct Case {
    float psi, theta0, percol, theta, zt, salt;
    bool bounded;
  } cases[] = {
      {8.8f, 0.317593127f, -1.64017344f, 0.153575778f, 299.999969f, 208.427734f, true},
      {60, 0.23087284f, -0.134920448f, 0.217380792f, 298.69278f, 384.241302f, false},
  };
  for (const Case& c : cases) {
    SetUp();
    S.SM0 = 0.36f;  // coarse sand
    S.GAM = 0.0265f;
    S.PSImax = 70;
    S.K0 = 600;
    S.ALFA = 0.14f;
    S.AK = 12.7f;
    S.S0 = 8;
    S.Ktr = 50;
    S.CROPDAY = 2;  // no leaves yet, no development today
    S.DAY = FIRST_DAY + 1;
    soil_test::weather(S, FIRST_DAY + 1, 0, 0.6f, 0.5f);
    S.LAI = 0;
    S.RELDEV = 0;
    S.DVR = 0;
    S.PSI = c.psi;
    S.PSIOS = 1000;
    S.PSITOT = S.PSI + S.PSIOS;
    S.EQRD = 10;
    S.ROOTD = 10;
    S.ZT = 300;
    S.SALT = 400;
    S.ECSW[1] = S.ECSW[2] = 2;
    const bool drowned = water_balance(S);
    SCOPED_TRACE(::testing::Message() << c.psi << " hPa");
    ASSERT_FALSE(drowned);
    ASSERT_EQ(S.EQRD, 10);
    EXPECT_EQ(S.INFIL, 0);
    EXPECT_EQ(S.CAPRISE, 0);
    EXPECT_EQ(S.TRA, 0);
    EXPECT_NEAR(S.PERCOL, c.percol, 2e-6f * -c.percol);
    EXPECT_FLOAT_EQ(S.THETA, c.theta);
    // The root zone's water: the morning's plus the day's flows.
    EXPECT_NEAR(c.theta0 * S.EQRD + S.CAPRISE + S.PERCOL - S.TRA + S.INFIL, S.THETA * S.EQRD,
                1e-5f);
    const float equilibrium = soil::theta(S, 290);
    if (c.bounded) {
      // Drained to equilibrium, and the suction is the distance to the table.
      EXPECT_NEAR(S.THETA, equilibrium, 1e-6f);
      EXPECT_NEAR(S.PSI, S.ZT - S.EQRD, 0.05f);
    } else {
      EXPECT_GT(S.THETA, equilibrium);
      EXPECT_NEAR((S.ZT - 300) * (S.SM0 - equilibrium) / 2, S.PERCOL, 1e-5f);
    }
    EXPECT_NEAR(S.ZT, c.zt, 2e-5f);
    // The salt leaves with that water at today's soil-solution EC.
    EXPECT_NEAR(S.SALT, 400 + 2 * S.PERCOL * 58.4f, 1e-3f);
    EXPECT_NEAR(S.SALT, c.salt, 1e-3f);
  }
}

// The worked day over a shallow water table: the day's capillary rise from
// 30 cm would overfill the 11.6 cm root zone many times (17.6 cm). It stops
// where zone and table meet in equilibrium - the zone's suction equal to its
// distance to the table at the end of the day: the fixed table's, or the
// variable table's after it fell with the rise - and, from 20 cm, where
// equilibrium would be wetter than that, at the cap SM0 - 0.04. None of it
// drains, and the salt it brings is that of the water that came. Values
// from tests/soil/hand_calc.py.
TEST_F(WaterBalance, CapillaryRiseStopsAtEquilibriumWithTheWaterTable) {
  struct Case {
    float zt;
    WaterTable mode;
    float caprise, theta, psi, zt_end, salt;
  } cases[] = {
      {30, WaterTable::Fixed, 0.983901799f, 0.407487661f, 18.4000092f, 30, 718.455933f},
      {30, WaterTable::Variable, 0.709967792f, 0.383872658f, 39.8727455f, 51.4727478f, 664.151672f},
      {20, WaterTable::Fixed, 1.01304209f, 0.41f, 16.7888985f, 20, 724.233093f},
      {20, WaterTable::Variable, 0.77222544f, 0.389239937f, 33.8188553f, 45.4188538f, 676.494019f},
  };
  for (const Case& c : cases) {
    SetUp();
    S.ZT = S.ZTint = c.zt;
    S.WTMODE = c.mode;
    SCOPED_TRACE(::testing::Message() << "table at " << c.zt << " cm, "
                                      << (c.mode == WaterTable::Fixed ? "fixed" : "variable"));
    ASSERT_FALSE(water_balance(S));
    EXPECT_NEAR(S.CAPRISE, c.caprise, 1e-5f * c.caprise);
    EXPECT_EQ(S.PERCOL, 0);
    EXPECT_FLOAT_EQ(S.THETA, c.theta);
    EXPECT_NEAR(S.PSI, c.psi, 1e-5f * c.psi);
    EXPECT_NEAR(S.ZT, c.zt_end, 1e-5f * c.zt_end);
    EXPECT_NEAR(S.SALT, c.salt, 1e-5f * c.salt);
    if (S.THETA < S.SM0 - 0.04f) {
      EXPECT_NEAR(S.PSI, S.ZT - S.EQRD, 0.01f);  // in equilibrium
    }
  }
}

TEST_F(WaterBalance, WetnessDecidesTheTranspiration) {
  // SM0 = 0.45: waterlogged from 0.41, reduced between 0.37 and 0.41.
  struct Case {
    float theta, cfwater, nwet;
  } cases[] = {
      {0.42f, 0, 6},      // waterlogged: one more wet day
      {0.39f, 0.5f, 0},   // (0.41 - 0.39) / 0.04
      {0.375f, 0.875f, 0},
      {0.36f, 1, 0},      // dry enough: TRW (large) or TRPOT
  };
  for (const Case& c : cases) {
    SetUp();
    later_day(c.theta);
    S.NWET = 5;
    water_balance(S);
    EXPECT_NEAR(S.CFWATER, c.cfwater, 2e-3) << c.theta;
    EXPECT_FLOAT_EQ(S.CFWDAY[2], S.CFWATER);
    EXPECT_EQ(S.NWET, c.nwet) << c.theta;
  }
  // A carried suction of 5 hPa or less starts the day at SM0 - 0.01.
  SetUp();
  later_day(0.4f);
  S.PSI = 5;
  S.PSITOT = 5 + S.PSIOS;
  water_balance(S);
  EXPECT_EQ(S.TRA, 0);
  EXPECT_EQ(S.NWET, 1);
}

// A fixed water table 25 cm deep under a 10.8 cm root zone keeps the root
// zone at the cap SM0 - 0.04 through capillary rise: every day after the
// first is waterlogged, and the twentieth ends the crop (stop 4).
TEST_F(WaterBalance, ShallowFixedWaterTableWaterlogsForTwentyDays) {
  const float cap = S.SM0 - 0.04f;
  // The suction round trip of the cap lands below it in float arithmetic,
  // which is what the comparison must see through.
  ASSERT_LT(soil::theta(S, soil::suction(S, cap)), cap);
  S.ZTint = S.ZT = 25;
  S.WTMODE = WaterTable::Fixed;
  S.DVR = 0;
  S.PREC[FIRST_DAY] = 0;
  std::vector<float> nwet;
  ASSERT_FALSE(run_days(S, 25, {}, [&](int) { nwet.push_back(S.NWET); }));
  ASSERT_EQ(nwet.size(), 25u);
  EXPECT_EQ(nwet[0], 0);  // day 1 starts at theta(200 hPa)
  for (int d = 2; d <= 21; ++d) EXPECT_EQ(nwet[d - 1], d - 1) << "crop day " << d;
  EXPECT_EQ(nwet[20], 20);  // NWET reaches 20 on crop day 21
}

TEST_F(WaterBalance, ZeroUptakeDaysAreCounted) {
  // PSIcrit 3000 hPa allows INT(3.5) = 3 such days; a root zone at
  // 5000 hPa (ECe 2) has PSITOT near 7000 hPa: no uptake at all.
  S.PSIcrit = 3000;
  S.PSIint = 5000;
  S.ZTint = S.ZT = 1000;
  S.PREC[FIRST_DAY] = 0;
  S.LAI = 0;
  std::vector<float> nzt;
  run_days(S, 4, {}, [&](int) {
    nzt.push_back(S.NZT);
    EXPECT_EQ(S.TRW, 0);
    EXPECT_EQ(S.CFWATER, 0);
  });
  EXPECT_EQ(nzt, (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(WaterBalance, TotalSuctionLandingOnPSIcritAllowsNoUptake) {
  struct Case {
    float psitot, nzt;
  } cases[] = {
      {15000, 3},                            // exactly on it
      {std::nextafter(15000.0f, 0.0f), 3},   // one unit in the last place below
      {15001, 3},                            // beyond it
      {14999, 0},                            // 1 hPa below: a little uptake
  };
  for (const Case& c : cases) {
    SetUp();
    later_day(0.2f);
    S.PSITOT = c.psitot;
    S.NZT = 2;
    water_balance(S);
    EXPECT_EQ(S.NZT, c.nzt) << c.psitot;
    EXPECT_EQ(S.TRW == 0, c.nzt == 3) << c.psitot;
  }
}

TEST_F(WaterBalance, WaterTableAtTheRootZoneDrownsTheCrop) {
  // Fixed table at 11 cm: below the 10.8 cm root zone of the morning, within
  // the 11.6 cm of the evening. At 5 cm it is above the root zone all day.
  for (float zt : {11.0f, 5.0f}) {
    SetUp();
    S.ZTint = S.ZT = zt;
    S.WTMODE = WaterTable::Fixed;
    S.SS = 0.5f;
    EXPECT_TRUE(water_balance(S)) << zt;
    EXPECT_EQ(S.SS, 0.5f) << zt;  // the rest of the step did not run
    EXPECT_EQ(S.ZT, zt);
  }
  // Without a crop the stop never fires; the table above the root zone
  // exchanges no water with it.
  SetUp();
  S.SEED = 0;
  S.ZTint = S.ZT = 5;
  S.WTMODE = WaterTable::Fixed;
  S.SS = 0.5f;
  EXPECT_FALSE(water_balance(S));
  EXPECT_EQ(S.CAPRISE, 0);
  EXPECT_EQ(S.PERCOL, 0);
  EXPECT_EQ(S.SS, 0);
  EXPECT_FLOAT_EQ(S.RELDEV, 0.01f);
  EXPECT_FALSE(run_days(S, 10, [&](int) { S.SEED = 0; }));
}

TEST_F(WaterBalance, FixedWaterTableAnswers) {
  // Capillary rise would lower a variable table by 2 cm on the worked day.
  for (const char* mode : {"F", "f", "V", "v", ""}) {
    SetUp();
    S.WTMODE = water_table(mode);
    water_balance(S);
    const bool fixed = std::string(mode) == "F" || std::string(mode) == "f";
    EXPECT_NEAR(S.ZT, fixed ? 150 : 152, 0.05) << '"' << mode << '"';
  }
}

TEST_F(WaterBalance, FallowSubsoilWater) {
  // Yesterday's rooting depth 60 cm; today's end-of-day RELDEV 0.31 gives
  // ROOTD 65.8 and EQRD 34.8 cm: 5.8 cm of subsoil at theta(1000) = 0.25748
  // adds 5.8 * 0.25748 / 34.8 = 0.042913 to THETA.
  float theta[2];
  for (int fallow = 0; fallow < 2; ++fallow) {
    SetUp();
    later_day(0.25f);
    S.ROOTD = 60;
    S.EQRD = 34.4f;
    S.RELDEV = 0.3f;
    S.FALLOW = fallow != 0;
    water_balance(S);
    EXPECT_NEAR(S.ROOTD, 65.8f, 1e-4);
    EXPECT_NEAR(S.EQRD, 34.8f, 1e-4);
    theta[fallow] = S.THETA;
  }
  EXPECT_NEAR(theta[1] - theta[0], 0.042913f, 2e-6);
  // Roots above 50 cm reach no such subsoil.
  SetUp();
  S.FALLOW = true;
  water_balance(S);
  EXPECT_NEAR(S.THETA, 0.333f, 5e-4);
}

// Days without a drying layer: the air is at least as humid as the soil air,
// or the demand is negative. All the rain is offered for infiltration.
TEST_F(WaterBalance, DaysWithoutADryingLayer) {
  struct Case {
    float rha, ece;
    const char* what;
  } cases[] = {
      {1, 2, "saturated air"},
      {1.2f, 2, "humidity above 1 in the weather file"},
      {0.999f, 20, "humid air over a saline root zone"},
  };
  for (const Case& c : cases) {
    SetUp();
    S.RHA[FIRST_DAY] = c.rha;
    S.ECe = c.ece;
    water_balance(S);
    EXPECT_EQ(S.ZEVAP, 0) << c.what;
    EXPECT_EQ(S.EVSA, 0) << c.what;
    EXPECT_FLOAT_EQ(S.WSUP, 1.5f) << c.what;
    EXPECT_FLOAT_EQ(S.INFIL, 1.5f) << c.what;
    EXPECT_FLOAT_EQ(S.THSURF, soil::theta(S, 200)) << c.what;  // the root zone's
    EXPECT_TRUE(std::isfinite(S.KMID) && std::isfinite(S.QLIQ) && std::isfinite(S.INFCAP))
        << c.what;
  }
  // Saturated air: no demand at all.
  SetUp();
  S.RHA[FIRST_DAY] = 1;
  water_balance(S);
  EXPECT_EQ(S.EVS0, 0);
  EXPECT_EQ(S.EVSP, 0);
  EXPECT_EQ(S.PSIATM, 0);
}

TEST_F(WaterBalance, DryAirWithoutHumidity) {
  // A humidity of 0 or below stands for 0.01 in the air's suction:
  // 293e4 ln(0.01) / -2.1649 = 6 232 690 hPa.
  for (float rha : {0.0f, -0.2f}) {
    SetUp();
    S.RHA[FIRST_DAY] = rha;
    water_balance(S);
    EXPECT_NEAR(S.PSIATM, 6232690, 5) << rha;
    EXPECT_GT(S.ZEVAP, 0);
    EXPECT_TRUE(std::isfinite(S.EVSA) && std::isfinite(S.THETA));
  }
}

TEST_F(WaterBalance, DryingLayerReachingTheRootZoneBottom) {
  // Under a dense canopy the drying layer deepens; make the root zone
  // exactly as deep as it.
  S.LAI = 3;
  water_balance(S);
  const float zevap = S.ZEVAP;
  SetUp();
  S.LAI = 3;
  S.ROOTmax = 2 * zevap;
  S.DEVroot = 0.001f;  // roots at full depth: EQRD = ROOTmax / 2
  water_balance(S);
  ASSERT_EQ(S.ZEVAP, zevap);
  ASSERT_EQ(S.EQRDprev, 10);
  EXPECT_TRUE(std::isfinite(S.QLIQ));
  EXPECT_FLOAT_EQ(S.QSUP, S.QVAP);  // the liquid path sets no limit
  EXPECT_FLOAT_EQ(S.EVSA, std::fmax(std::fmin(S.QVAP, S.EVSP), 0.0f));
}

}  // namespace
