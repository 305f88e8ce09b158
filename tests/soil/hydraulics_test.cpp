/*
 * Checks the soil-water functions against hand-worked numbers: moisture and suction, the two
 * conductivities, infiltration capacity, humidity, vapour pressure and the float comparison. Each
 * test starts from a default State that SetUp fills with the worked soil of the fixture. Functions
 * that undo each other are also run as round trips.
 */
#include "simulator/model/soil/hydraulics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "simulator/model/state.h"
#include "tests/soil/soil_fixture.h"

using namespace verda;
using namespace verda::soil;

namespace {

class Hydraulics : public ::testing::Test {
 protected:
  void SetUp() override {
    S = State{};
    soil_test::worked_soil(S);
  }
  State S;
};

TEST_F(Hydraulics, MoistureAndSuctionOfTheWorkedSoil) {
  // 0.45 exp(-0.0117 ln(100)^2) = 0.3512; exp(sqrt(ln(1.5)/0.0117)) = 360.0.
  EXPECT_NEAR(theta(S, 100), 0.3512f, 2e-4);
  EXPECT_NEAR(suction(S, 0.3f), 360.0f, 0.5);
  EXPECT_FLOAT_EQ(theta(S, 1), S.SM0);
  EXPECT_FLOAT_EQ(suction(S, S.SM0), 1);
  // Symmetric in ln(psi): a suction below 1 hPa is drier too.
  EXPECT_FLOAT_EQ(theta(S, 0.5f), theta(S, 2));
  EXPECT_LT(theta(S, 0.5f), S.SM0);
}

TEST_F(Hydraulics, SuctionInvertsMoisture) {
  // The ratio is compared with 1, so one relative tolerance serves suctions from 1.5 to 1e6 hPa.
  for (float psi : {1.5f, 16.8f, 200.0f, 1000.0f, 15000.0f, 1e6f})
    EXPECT_NEAR(suction(S, theta(S, psi)) / psi, 1, 1e-4) << psi;
}

TEST_F(Hydraulics, ConductivityChangesFormAtPSImax) {
  // Below PSImax 10 exp(-0.02 psi); from PSImax on 100 psi^-1.4.
  EXPECT_FLOAT_EQ(conductivity(S, 0), 10);
  EXPECT_NEAR(conductivity(S, 50), 10 * std::exp(-1.0), 1e-5);
  // The curve jumps at PSImax, from about 1.353 just below to 0.158 at it, so these two points
  // show which form was used.
  EXPECT_NEAR(conductivity(S, 99.999f), 10 * std::exp(-2.0), 1e-4);
  EXPECT_NEAR(conductivity(S, 100), 100 * std::pow(100.0, -1.4), 1e-6);  // 0.158
  EXPECT_NEAR(conductivity(S, 1000), 100 * std::pow(1000.0, -1.4), 1e-7);
  // The percolation branch keeps the exponential form at PSImax itself.
  EXPECT_NEAR(conductivity_wet(S, 100), 10 * std::exp(-2.0), 1e-5);
  EXPECT_NEAR(conductivity_wet(S, 101), conductivity(S, 101), 1e-7);
}

TEST_F(Hydraulics, InfiltrationCapacityRunsFromSorptionToTransmission) {
  EXPECT_FLOAT_EQ(infcap(S, S.SM0, S.DT), S.Ktr);
  // The dry end is 0.5 * 5 + 1 = 3.5; at SM0 the sorption term vanishes and Ktr = 1 is left.
  EXPECT_FLOAT_EQ(infcap(S, 0, S.DT), 0.5f * S.S0 + S.Ktr);
}

TEST_F(Hydraulics, HumidityOfSoilAirAndItsInverse) {
  EXPECT_FLOAT_EQ(rh(0, 20), 1);
  EXPECT_FLOAT_EQ(psiair(1, 20), 0);
  // exp(-1e-4 / 293 * 2.1649 * 16000) = 0.98825.
  EXPECT_NEAR(rh(16000, 20), 0.98825f, 1e-5);
  // 293e4 ln(0.6) / -2.1649 = 691 357 hPa.
  EXPECT_NEAR(psiair(0.6f, 20), 691357.0f, 5.0f);
  EXPECT_NEAR(rh(psiair(0.6f, 20), 20), 0.6f, 1e-5);
}

TEST_F(Hydraulics, SaturatedVapourPressure) {
  EXPECT_FLOAT_EQ(esat(0), 6.11f);
  EXPECT_NEAR(esat(20), 23.42f, 0.01);  // 6.11 exp(348/259)
}

TEST_F(Hydraulics, UnitsInTheLastPlace) {
  const float cap = 0.41f;
  EXPECT_TRUE(within_ulps(cap, cap));
  EXPECT_TRUE(within_ulps(std::nextafter(cap, 0.0f), cap));
  float four_below = cap;
  for (int i = 0; i < 4; ++i) four_below = std::nextafter(four_below, 0.0f);
  EXPECT_TRUE(within_ulps(four_below, cap));
  EXPECT_FALSE(within_ulps(std::nextafter(four_below, 0.0f), cap));
  // Floats near 15000 lie 1/1024 apart, so 1 hPa is 1024 steps, far beyond the four allowed.
  EXPECT_FALSE(within_ulps(14999.0f, 15000.0f));
}

}  // namespace
