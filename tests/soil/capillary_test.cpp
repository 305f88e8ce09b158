#include "simulator/model/soil/capillary.h"

#include <gtest/gtest.h>

#include <cmath>

#include "simulator/model/state.h"

using namespace verda;

namespace {

SoilParameters soil(float psimax, float k0, float alfa, float ak) {
  SoilParameters S;
  S.PSImax = psimax;
  S.K0 = k0;
  S.ALFA = alfa;
  S.AK = ak;
  return S;
}

float rise(const SoilParameters& S, float psi, float dz) {
  return soil::capillary_rise(S, psi, dz).CAPRISE;
}

// The height a steady flux q needs to carry water from the water table up
// to suction psi, by Simpson's rule on a fine grid in double precision.
double height(const SoilParameters& S, double psi, double q) {
  auto k = [&](double s) {
    return s < S.PSImax ? S.K0 * std::exp(-S.ALFA * s) : S.AK * std::pow(s, -1.4);
  };
  const int n = 20000;
  const double h = psi / n;
  double sum = 0;
  for (int i = 0; i <= n; ++i) {
    const double s = i * h, f = k(s) / (k(s) + q);
    sum += f * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
  }
  return sum * h / 3;
}

TEST(CapillaryRise, WorkedFluxes) {
  const SoilParameters S = soil(100, 10, 0.02f, 850);
  EXPECT_NEAR(rise(S, 200, 170), 0.219f, 6e-4);
  EXPECT_NEAR(rise(S, 2500, 300), 0.792f, 6e-4);
  // The tail above 3000 hPa keeps the rate rising with the suction.
  EXPECT_NEAR(rise(S, 5000, 300), 0.905f, 6e-4);
}

// Whatever intervals the suction range falls into, the flux returned is one
// whose column height matches dz within the 1 % of the iteration and the
// error of three points per interval.
TEST(CapillaryRise, FluxCarriesWaterExactlyDzHigh) {
  struct Case {
    float psimax, alfa, psi, dz;
    const char* what;
  } cases[] = {
      {100, 0.02f, 80, 50, "first interval only"},
      {100, 0.02f, 1000, 300, "ends exactly at 1000"},
      {100, 0.02f, 3000, 300, "ends exactly at 3000, no tail"},
      {2000, 0.002f, 1500, 300, "PSImax above 1000, PSI below it"},
      {2000, 0.002f, 2500, 300, "second interval reversed"},
      {5000, 0.0005f, 2500, 1000, "PSImax above 3000, PSI below 3000"},
      {5000, 0.0005f, 4000, 3000, "PSImax above 3000, 3000 < PSI <= PSImax"},
  };
  for (const Case& c : cases) {
    const SoilParameters S = soil(c.psimax, 10, c.alfa, 850);
    const float q = rise(S, c.psi, c.dz);
    EXPECT_GT(q, 0) << c.what;
    EXPECT_NEAR(height(S, c.psi, q) / c.dz, 1, 0.03) << c.what << ": q = " << q;
  }
}

TEST(CapillaryRise, NoJumpWhereTheIntervalsEnd) {
  const SoilParameters S = soil(100, 10, 0.02f, 850);
  for (float bound : {100.0f, 1000.0f, 3000.0f}) {
    const float at = rise(S, bound, 90);
    const float above = rise(S, bound * 1.0001f, 90);
    EXPECT_NEAR(above / at, 1, 0.015) << bound;  // within the iteration's 1 %
  }
}

TEST(CapillaryRise, SmallerDistanceLargerFlux) {
  const SoilParameters S = soil(100, 10, 0.02f, 850);
  float last = 0;
  for (float dz : {199.0f, 150.0f, 100.0f, 50.0f, 10.0f}) {
    const float q = rise(S, 200, dz);
    EXPECT_GT(q, last) << dz;
    last = q;
  }
  EXPECT_LT(rise(S, 200, 199.9f), 0.01f);
}

TEST(CapillaryRise, DoesNotDependOnEarlierCalls) {
  const SoilParameters S = soil(5000, 10, 0.0005f, 850);
  const soil::CapillaryRise fresh = soil::capillary_rise(S, 4000, 3000);
  rise(S, 150, 20);
  rise(S, 2500, 300);
  const soil::CapillaryRise again = soil::capillary_rise(S, 4000, 3000);
  EXPECT_EQ(again.CAPRISE, fresh.CAPRISE);
  EXPECT_EQ(again.CAPQ, fresh.CAPQ);
  EXPECT_GT(again.CAPQ, 0);
  EXPECT_EQ(again.CAPRISE, again.CAPQ);
  EXPECT_NEAR(again.CAPRATIO, 1, 0.01);  // the last pass met the 1 % test
}

}  // namespace
