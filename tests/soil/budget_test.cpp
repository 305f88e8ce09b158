// Water and salt budgets close day by day, and no quantity of the state
// becomes NaN or infinite, over multi-day runs with set crop values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "simulator/model/procedures.h"
#include "simulator/model/soil/hydraulics.h"
#include "simulator/model/state.h"
#include "simulator/model/state_fields.h"
#include "tests/soil/soil_fixture.h"

using namespace verda;
using soil_test::FIRST_DAY;
using soil_test::run_days;

namespace {

// Rain on every third day, a dry spell of humid days, a growing canopy.
void season_weather(State& S, int cropday) {
  const int day = ix(S.DAY);
  S.PREC[day] = cropday % 3 == 0 ? 1.2f : 0;
  if (cropday >= 30 && cropday < 36) S.RHA[day] = 1;  // no drying layer
  if (cropday == 40) S.PREC[day] = 6;                 // ponding and runoff
  S.LAI = std::fmin(0.5f + 0.05f * static_cast<float>(cropday), 4);
  S.TRPOT = 0.4f;
}

struct Scenario {
  const char* what;
  std::function<void(State&)> setup;
  bool deep_layer = false;  // rain falls on days whose drying layer reaches below the root zone
};

const Scenario SCENARIOS[] = {
    {"fresh water, variable table at 150 cm", [](State&) {}},
    {"saline groundwater and irrigation",
     [](State& S) {
       S.ECwg = 3;
       for (int d : {10, 25, 45}) {
         S.IRR[d] = 2;
         S.ECWIRR[d] = 2.5f;
       }
     }},
    {"wet start over a shallow table: percolation", [](State& S) {
       S.PSIint = 60;
       S.ZTint = S.ZT = 100;
       S.ROOTmax = 60;
     }},
    {"shallow roots under a closing canopy: drying layer below the root zone",
     [](State& S) { S.ROOTmax = 24; }, true},
};

class Budget : public ::testing::TestWithParam<Scenario> {};

TEST_P(Budget, WaterAndSaltCloseEveryDay) {
  State S;
  soil_test::worked_day(S);
  GetParam().setup(S);
  const float cap = S.SM0 - 0.04f;
  float psi_before = 0, ss_before = 0, salt_before = 0, theta_end = -1;
  float eqrd_morning = 0;  // the root zone's depth at the day's development
  int checked = 0, deep_layer_days = 0;  // with rain
  const bool drowned = run_days(
      S, 60,
      [&](int cropday) {
        season_weather(S, cropday);
        psi_before = cropday == 1 ? S.PSIint : S.PSI;
        ss_before = S.SS;
        salt_before = S.SALT;
        eqrd_morning = S.RELDEV <= S.DEVroot
                           ? S.ROOTint + (0.5f * S.ROOTmax - S.ROOTint) * S.RELDEV / S.DEVroot
                           : 0.5f * S.ROOTmax;
      },
      [&](int d) {
        SCOPED_TRACE(::testing::Message() << GetParam().what << ", crop day " << d);
        ASSERT_LT(S.THETA, cap);  // no drainage above the cap in these runs
        ASSERT_GT(S.THETA, 0.01f);
        const float theta_start = psi_before <= 5 ? S.SM0 - 0.01f : soil::theta(S, psi_before);
        // The morning's moisture is yesterday's evening moisture.
        if (theta_end >= 0) {
          EXPECT_NEAR(theta_start, theta_end, 2e-6);
        }
        theta_end = S.THETA;

        // Water: root zone and surface storage against the day's flows and
        // the exchange with the drying layer (which refills to the root
        // zone's moisture, or absorbs the whole input when it cannot). No
        // layer, or one reaching below the root zone, lets the whole input
        // pass.
        float layer;
        if (S.ZEVAP >= eqrd_morning && S.PREC[ix(S.DAY)] > 0) ++deep_layer_days;
        if (S.ZEVAP == 0 || S.ZEVAP >= eqrd_morning) {
          layer = std::fmax(S.NETIN, 0.0f) - S.NETIN;
        } else {
          const float ths = soil::theta(S, S.PSIMID);
          layer = S.ZEVAP * theta_start <= S.ZEVAP * ths + S.NETIN
                      ? S.ZEVAP * (ths - theta_start)
                      : -S.NETIN;
        }
        const float stored = (S.THETA - theta_start) * S.EQRD + (S.SS - ss_before);
        const float flows = S.PREC[ix(S.DAY)] + S.IRR[d] - S.EVSA - S.RUNOFF + S.CAPRISE +
                            S.PERCOL - S.TRA + layer;
        EXPECT_NEAR(stored, flows, 3e-5);

        // Salt: irrigation water that infiltrates, groundwater flows and the
        // soil taken in by the deepening root zone.
        const float f = S.SALTFAC;
        const float start = d == 1 ? S.ECSW[1] * S.THETA * S.ROOTint * f : salt_before;
        const float irr = S.IRR[d] + ss_before > S.INFCAP ? S.INFCAP - ss_before : S.IRR[d];
        const float salt_in = irr * S.ECWIRR[d] * f + S.CAPRISE * S.ECwg * f +
                              S.PERCOL * S.ECSW[d] * f +
                              (S.EQRD - S.EQRDprev) * S.ECSW[d - 1] * S.THETA * f;
        EXPECT_NEAR(S.SALT, start + salt_in, 2e-5 * (S.SALT + 1));
        EXPECT_NEAR(S.ECSW[d + 1] * f * S.EQRD * S.THETA, S.SALT, 2e-5 * (S.SALT + 1));
        ++checked;
      });
  EXPECT_FALSE(drowned);
  EXPECT_EQ(checked, 60);
  EXPECT_EQ(deep_layer_days > 0, GetParam().deep_layer) << deep_layer_days;
}

INSTANTIATE_TEST_SUITE_P(Seasons, Budget, ::testing::ValuesIn(SCENARIOS));

TEST(SalineWater, RaisesTheSaltContent) {
  State S;
  // A fixed table 200 cm down feeds a drying root zone by capillary rise
  // every day; with saline groundwater and saline irrigation the salt
  // content grows, with fresh water it stays.
  for (float ec : {0.0f, 2.0f}) {
    soil_test::worked_day(S);
    S.ECwg = ec;
    S.ZTint = S.ZT = 200;
    S.WTMODE = WaterTable::Fixed;
    S.DVR = 0;
    S.PREC[FIRST_DAY] = 0;
    for (int d = 1; d <= 10; ++d) {
      S.IRR[d] = 0.2f;
      S.ECWIRR[d] = ec;
    }
    std::vector<float> salt;
    run_days(S, 10, {}, [&](int) {
      salt.push_back(S.SALT);
      EXPECT_GT(S.CAPRISE, 0);
    });
    for (std::size_t k = 1; k < salt.size(); ++k) {
      if (ec > 0)
        EXPECT_GT(salt[k], salt[k - 1]) << k;
      else
        EXPECT_FLOAT_EQ(salt[k], salt[k - 1]) << k;
    }
  }
}

// The check below sees the first and the last float of the state, the
// constants, and an array's first and last element.
TEST(Finite, TheStateNamesEachValueThatIsNot) {
  State S;
  EXPECT_EQ(non_finite(S), "");
  S.LAT = NAN;
  S.DSALT = INFINITY;
  S.THFAL = -INFINITY;
  S.TMAX[0] = NAN;
  S.ECEDAY[DAYS - 1] = NAN;
  S.CROPSPARE[3] = INFINITY;
  EXPECT_EQ(non_finite(S), "LAT THFAL DSALT TMAX[0] CROPSPARE[3] ECEDAY[367] ");
}

// Inputs that the soil, crop and weather readers accept and that sit at the
// edges of the relations: humidity at 0, 1 and above, a dense or no canopy,
// a saline or dry start, soils whose conductivity underflows.
TEST(Finite, EveryQuantityStaysFinite) {
  const Scenario cases[] = {
      {"humidity 0", [](State& S) { S.RHA[FIRST_DAY] = 0; }},
      {"humidity below 0", [](State& S) { S.RHA[FIRST_DAY] = -0.3f; }},
      {"humidity 1", [](State& S) { S.RHA[FIRST_DAY] = 1; }},
      {"humidity above 1", [](State& S) { S.RHA[FIRST_DAY] = 1.5f; }},
      {"humid air, saline root zone", [](State& S) { S.RHA[FIRST_DAY] = 0.999f; S.ECe = 25; }},
      {"dense canopy", [](State& S) { S.LAI = 9; }},
      {"no canopy", [](State& S) { S.LAI = 0; }},
      {"dry start", [](State& S) { S.PSIint = 1e6f; S.ZTint = S.ZT = 5000; }},
      {"saturated start", [](State& S) { S.PSIint = 1; }},
      {"storage above its capacity", [](State& S) { S.SS = 3; }},
      {"cloudburst", [](State& S) { S.PREC[FIRST_DAY] = 25; }},
      {"roots at full depth", [](State& S) { S.DEVroot = 0; }},
      {"roots at full depth, shallower than at the start",
       [](State& S) { S.DEVroot = 0; S.ROOTint = 30; S.ROOTmax = 20; }},
      {"shallow root zone", [](State& S) { S.ROOTint = 0.5f; S.ROOTmax = 2; S.LAI = 3; }},
      {"steep conductivity (underflows)", [](State& S) { S.ALFA = 0.3f; S.PSImax = 2000; S.PSIint = 1500; }},
      {"humid air, conductivity underflowing in the drying layer",
       [](State& S) {
         S.ALFA = 0.05f;
         S.PSImax = 5000;
         S.PSIint = 1500;
         S.RHA[FIRST_DAY] = 0.997f;
         S.SS = 0.5f;
       }},
      {"PSImax above 3000", [](State& S) { S.PSImax = 6000; S.ALFA = 0.001f; S.PSIint = 4000; }},
      {"narrow pore-size spread", [](State& S) { S.GAM = 0.002f; S.PSIint = 3e5f; S.PREC[FIRST_DAY] = 0; }},
      {"fallow subsoil", [](State& S) { S.FALLOW = true; S.ROOTint = 55; S.ROOTmax = 140; }},
  };
  State S;
  for (const Scenario& c : cases) {
    soil_test::worked_day(S);
    c.setup(S);
    const float prec = S.PREC[FIRST_DAY];
    run_days(
        S, 60,
        [&](int cropday) {
          // The day's values again (the helper carries the first day's).
          const int day = ix(S.DAY);
          S.PREC[day] = cropday % 5 == 0 ? prec : 0;
          S.TRPOT = 0.5f;
        },
        [&](int d) { ASSERT_EQ(non_finite(S), "") << c.what << " on crop day " << d; });
  }
}

}  // namespace
