// Monthly quantities derived while a parameter file's row is shown:
// precipitation in cm, humidity, and the astronomical day length with the
// sunshine hours. See metdaily.h for the quantities and their units.

#include <algorithm>
#include <cmath>
#include <string>

#include "console/files.h"
#include "console/text.h"
#include "converter/metdaily.h"

namespace metdaily {

namespace {

constexpr float RAD = PI / 180;   // degrees to radians

std::string shown(float v) {
  if (std::isnan(v)) return "not a number";
  if (std::isinf(v)) return v > 0 ? "infinite" : "minus infinite";
  return con::number_form(v);
}

}  // namespace

float saturated_vapour_pressure(float T) { return 6.11f * std::exp(17.4f * T / (T + 239)); }

void require_finite(const State& S, int m, const char* name, float value) {
  if (std::isfinite(value)) return;
  con::fatal(std::string(name) + " of month " + std::to_string(m) + " cannot be computed (TMEAN " +
                 shown(S.month.TMEAN[m]) + ")",
             "record " + con::number_form(S.RECNO));
}

void fill_month_lengths(State& S) {
  for (int m = 1; m <= 12; ++m) S.month.MDAYS[m] = 31;
  S.month.MDAYS[2] = 28;
  for (int m : {4, 6, 9, 11}) S.month.MDAYS[m] = 30;
}

void mid_month_sun(State& S, int m) {
  S.CUMD = S.CUMD + S.month.MDAYS[m];
  sun_of_day(S, S.CUMD - 15);
}

void sun_of_day(State& S, float day) {
  S.MIDDAY = day;
  S.DECL = -23.45f * std::cos((2 * S.MIDDAY + 20) * PI / 365);
  S.SSPROD = std::sin(S.LAT * RAD) * std::sin(S.DECL * RAD);
  S.CCPROD = std::cos(S.LAT * RAD) * std::cos(S.DECL * RAD);
  // Inside a polar circle the ratio leaves -1 ... 1: the sun does not rise
  // (-1) or does not set (1) at mid-month.
  S.SCRATIO = std::clamp(S.SSPROD / S.CCPROD, -1.0f, 1.0f);
}

void precipitation(State& S, int m) {
  S.month.PREC[m] = S.month.PREC[m] / 10;
  require_finite(S, m, "PREC", S.month.PREC[m]);
}

void mean_temperature(State& S, int m) {
  auto& t = S.month;
  t.TMEAN[m] = (t.TMAX[m] + t.TMIN[m]) / 2;
  t.ES[m] = saturated_vapour_pressure(t.TMEAN[m]);
  require_finite(S, m, "TMEAN", t.TMEAN[m]);
  require_finite(S, m, "ES", t.ES[m]);
}

void humidity(State& S, int m) {
  auto& t = S.month;
  mean_temperature(S, m);
  t.RHA[m] = std::floor(100 * t.VPA[m] / t.ES[m]) / 100;
  require_finite(S, m, "RHA", t.RHA[m]);
}

void astronomical_day_length(State& S, int m) {
  float& DL = S.month.DL[m];
  if (S.SCRATIO >= 1) {
    DL = 24;
  } else if (S.SCRATIO <= -1) {
    DL = 0;
  } else {
    // arcsin(x) as arctan(x / sqrt(1 - x^2))
    const float asin = std::atan(S.SCRATIO / std::sqrt(1 - S.SCRATIO * S.SCRATIO));
    DL = 12 * (PI + 2 * asin) / PI;
  }
  require_finite(S, m, "DL", DL);
}

void day_length(State& S, int m) {
  astronomical_day_length(S, m);
  S.month.SUNH[m] = S.month.SUNH[m] * S.month.DL[m] / 100;
  require_finite(S, m, "SUNH", S.month.SUNH[m]);
}

}  // namespace metdaily
