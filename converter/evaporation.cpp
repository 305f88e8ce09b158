// Penman evaporation of an open water surface (E0) and of a short reference
// crop (ET0), month by month, from the monthly means at mid-month.
//
//   PSYC   psychrometer coefficient                      1/C
//   ALBW   albedo of open water                          -
//   ALBC   albedo of the reference crop                  -
//   LHVAP  latent heat of vaporisation                   J/kg
//   SIGMA  Stefan-Boltzmann constant per day             J/m2/d/K4
//   SOLC   solar constant                                W/m2
// The other quantities: see metdaily.h.

#include <cmath>

#include "converter/metdaily.h"

namespace metdaily {
namespace {

constexpr float RAD = PI / 180;
constexpr float PSYC = 0.000662f;
constexpr float ALBW = 0.05f;
constexpr float ALBC = 0.25f;
constexpr float LHVAP = 2.45e6f;
constexpr float SIGMA = 0.0049f;
constexpr float SOLC = 1353;

}  // namespace

void top_of_atmosphere(State& S, int m) {
  Penman& p = S.pen;
  const float DL = S.month.DL[m];
  // Without sunrise (DL 0) there is no radiation from above; the sun that
  // does not set (SCRATIO 1) gives MSINE = SSPROD.
  if (DL > 0) {
    p.MSINE = S.SSPROD + 24 * S.CCPROD * std::sqrt(1 - S.SCRATIO * S.SCRATIO) / (DL * PI);
    p.RAX = SOLC * (1 + 0.033f * std::cos(2 * PI * S.MIDDAY / 365)) * p.MSINE;
    p.RAX = DL * p.RAX * 3600;
  } else {
    p.MSINE = 0;
    p.RAX = 0;
  }
  p.ACOEF = 0.29f * std::cos(RAD * S.LAT);
  p.BCOEF = 0.52f;
}

void penman(State& S, int m) {
  top_of_atmosphere(S, m);
  penman_below_the_atmosphere(S, m);
}

void penman_below_the_atmosphere(State& S, int m) {
  const auto& t = S.month;
  Penman& p = S.pen;
  const float TMEAN = t.TMEAN[m], DL = t.DL[m];

  p.PAIR = 1013 * std::exp(-0.034f * S.ALT / (TMEAN + 273));
  p.GAMMA = PSYC * p.PAIR;
  p.ES = saturated_vapour_pressure(TMEAN);
  p.DELTA = 4158.6f * p.ES / ((TMEAN + 239) * (TMEAN + 239));

  const float sunfrac = DL > 0 ? t.SUNH[m] / DL : 0;   // SUNH / DL
  p.RFRAC = sunfrac * p.BCOEF + p.ACOEF;
  p.RSOL = p.RAX * p.RFRAC;

  p.EACT = t.RHA[m] * p.ES;
  p.RLNET = std::pow(TMEAN + 273, 4.0f) * (0.56f - 0.079f * std::sqrt(p.EACT)) *
            (sunfrac * 0.9f + 0.1f) * SIGMA;

  p.RADW = ((1 - ALBW) * p.RSOL - p.RLNET) / LHVAP;
  p.RADC = ((1 - ALBC) * p.RSOL - p.RLNET) / LHVAP;

  p.TDIF = t.TMAX[m] - t.TMIN[m];
  p.TDF = (p.TDIF - 12) / 4;
  if (p.TDF < 0) p.TDF = 0;
  if (p.TDF > 1) p.TDF = 1;
  p.WFAC = 0.35f * p.TDF + 0.54f;

  p.VPDEF = (1 - t.RHA[m]) * p.ES;
  p.AEROW = (t.WIND[m] * p.WFAC * 0.26f + 0.13f) * p.VPDEF;
  p.AEROC = (t.WIND[m] * p.WFAC * 0.26f + 0.26f) * p.VPDEF;

  p.E0mm = (p.DELTA * p.RADW + p.GAMMA * p.AEROW) / (p.DELTA + p.GAMMA);
  p.ET0mm = (p.DELTA * p.RADC + p.GAMMA * p.AEROC) / (p.DELTA + p.GAMMA);

  // cm per day, cut down to whole hundredths of a millimetre
  S.month.E0[m] = std::floor(p.E0mm * 100) / 1000;
  S.month.ET0[m] = std::floor(p.ET0mm * 100) / 1000;
  require_finite(S, m, "E0", S.month.E0[m]);
  require_finite(S, m, "ET0", S.month.ET0[m]);
}

void evaporation(State& S) {
  S.CUMD = 0;
  for (int m = 1; m <= 12; ++m) {
    mid_month_sun(S, m);
    penman(S, m);
  }
}

}  // namespace metdaily
