// Capillary rise: the steady flux q that a water column carrying q from the
// water table (suction 0) up to the root zone's suction PSI needs exactly dz
// of height for. The height z(q) = integral over 0..PSI of K/(K + q) is
// evaluated by 3-point Gauss-Legendre sums on the linear intervals
// 0..PSImax, PSImax..1000, 1000..3000 hPa and, above 3000 hPa, on a
// logarithmic tail; q is corrected by the ratio z(q)/dz until z matches dz
// within 1 %.
//
//   CAPB      interval bounds                           hPa
//   CAPD      interval widths (CAPD[4]: tail, decades)  hPa, -
//   CAPX      suction at each quadrature point          hPa
//   CAPK      conductivity at each point                cm/d
//   CAPW      width x weight x conductivity (x ln10 x CAPX in the tail)
//   NPTS      quadrature points in use                  -
//   KCAP      conductivity at PSI                       cm/d
//   CAPQ      flux iterate                              cm/d
//   CAPZ      height z(CAPQ) of the last pass           cm
//   CAPRATIO  CAPZ / dz                                 -
//   NITER     pass counter                              -

#include "simulator/model/soil/capillary.h"

#include <cmath>

#include "simulator/model/soil/hydraulics.h"

namespace verda::soil {
namespace {

constexpr float GAUSSX[4] = {0, 0.1127016f, 0.5f, 0.8872983f};
constexpr float GAUSSW[4] = {0, 0.2777778f, 0.4444444f, 0.2777778f};
constexpr int MAXPASS = 101;

struct Tables {
  float CAPX[13]{}, CAPK[13]{}, CAPW[13]{};
  int NPTS = 0;
};

// The quadrature points of 0..PSI. Only the points filled here are summed,
// and the tail is added only when the linear intervals ended at 3000 hPa
// below PSI: a soil with PSImax above 3000 hPa and 3000 < PSI <= PSImax is
// covered by the first interval alone, and adding the tail there would count
// 3000..PSI twice.
Tables build_tables(const SoilParameters& soil, float psi) {
  Tables t;
  const float CAPB[4] = {0, soil.PSImax, 1000, 3000};
  float CAPD[5] = {};
  bool reached_psi = false;
  for (int I = 1; I <= 3 && !reached_psi; ++I) {
    reached_psi = CAPB[I] >= psi;
    // With PSImax above 1000 hPa the second interval runs back from PSImax
    // to 1000 (negative width); the three sums still add up to 0..min(PSI, 3000).
    CAPD[I] = reached_psi ? psi - CAPB[I - 1] : CAPB[I] - CAPB[I - 1];
    for (int J = 1; J <= 3; ++J) {
      const int n = 3 * I - 3 + J;
      t.CAPX[n] = CAPB[I - 1] + CAPD[I] * GAUSSX[J];
      t.CAPK[n] = conductivity(soil, t.CAPX[n]);
      t.CAPW[n] = CAPD[I] * GAUSSW[J] * t.CAPK[n];
    }
    t.NPTS = 3 * I;
  }
  if (!reached_psi) {  // logarithmic tail 3000..PSI, in u = log10(suction)
    const float ln10 = std::log(10.0f);
    CAPD[4] = (std::log(psi) - std::log(3000.0f)) / ln10;
    for (int J = 1; J <= 3; ++J) {
      const int n = 9 + J;
      const float u = std::log(3000.0f) / ln10 + CAPD[4] * GAUSSX[J];
      t.CAPX[n] = std::pow(10.0f, u);
      t.CAPK[n] = conductivity(soil, t.CAPX[n]);
      t.CAPW[n] = CAPD[4] * GAUSSW[J] * t.CAPK[n] * ln10 * t.CAPX[n];
    }
    t.NPTS = 12;
  }
  return t;
}

// z(q). A point whose conductivity and flux both underflow to 0 carries no
// flow and adds nothing (its term would be 0/0).
float height(const Tables& t, float q) {
  float CAPZ = 0;
  for (int n = 1; n <= t.NPTS; ++n) {
    const float denom = t.CAPK[n] + q;
    if (denom != 0) CAPZ = CAPZ + t.CAPW[n] / denom;
  }
  return CAPZ;
}

}  // namespace

CapillaryRise capillary_rise(const SoilParameters& soil, float psi, float dz) {
  const Tables t = build_tables(soil, psi);
  const float KCAP = conductivity(soil, psi);
  float CAPQ = (psi / dz - 1) * KCAP;  // Darcy flux of a linear suction profile
  float CAPZ = 0, CAPRATIO = 0;
  for (int NITER = 0; !(std::fabs(CAPZ - dz) <= 0.01f * dz) && NITER < MAXPASS;) {
    NITER = NITER + 1;
    CAPZ = height(t, CAPQ);
    if (NITER == 100) CAPZ = (dz + CAPZ) / 2;  // damping on the hundredth pass
    CAPRATIO = CAPZ / dz;
    CAPQ = CAPQ * CAPRATIO;
  }
  return {CAPQ < 0 ? 0.0f : CAPQ, CAPQ, CAPRATIO};
}

}  // namespace verda::soil
