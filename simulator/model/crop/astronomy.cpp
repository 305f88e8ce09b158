// Daily astronomy and radiation: the sun's declination, the day length, the
// extraterrestrial and global radiation, the mean PAR flux of the daylight
// period, and the mean air temperatures of the day and of the night.
//
//   LAT      latitude of the station, north positive             degree
//   DAY      day of the year                                     d
//   NDAYS    length of the weather year                          d
//   TMAX, TMIN, SUNH  the day's extreme temperatures; sunshine   C, C, h
//   DEC      solar declination                                   degree
//   SINLD    sin(latitude) sin(declination)                      -
//   COSLD    cos(latitude) cos(declination)                      -
//   AOB      SINLD / COSLD, limited to -1 ... 1                  -
//   DAYL     astronomical day length                             h
//   SINBM    mean sine of the solar elevation during daylight    -
//   SC       solar constant at the day's sun-earth distance      W/m2
//   ATMTR    atmospheric transmission                            fraction
//   FPAR     photosynthetically active part of global radiation  fraction
//   PARAV    mean PAR flux during daylight                       W/m2
//   RADEXT   extraterrestrial radiation on a horizontal surface  J/m2/d
//   RGLOB    global radiation at the surface                     J/m2/d
//   TSR, TSS hour of sunrise, of sunset (solar time)             h
//   TAV, TAMPL  mean and half range of TMAX and TMIN             C
//   TPHASE   phase of the daytime temperature course             rad
//   TDAY     mean air temperature of the daylight period         C
//   TNIGHT   mean air temperature of the night                   C
//   TDHIST   daytime temperature by day of the year (canopy-
//            corrected later the same day)                       C
//   T24      24-hour mean temperature, weighted by day length    C
//
// Every formula is evaluated in single precision in the written order.

#include <algorithm>
#include <cmath>

#include "simulator/model/procedures.h"
#include "simulator/model/state.h"

namespace verda {
namespace {

// Day length and mean solar elevation. Where the sun does not set (AOB = 1)
// the day lasts 24 h and the mean sine is exactly SINLD; where it does not
// rise (AOB = -1) there is no daylight at all.
void day_length(State& S) {
  S.AOB = std::clamp(S.SINLD / S.COSLD, -1.0f, 1.0f);
  if (S.AOB >= 1) {
    S.DAYL = 24;
    S.SINBM = S.SINLD;
  } else if (S.AOB <= -1) {
    S.DAYL = 0;
    S.SINBM = 0;
  } else {
    const float root = std::sqrt(1 - S.AOB * S.AOB);
    S.DAYL = 12 * (S.PI + 2 * std::atan(S.AOB / root)) / S.PI;
    S.SINBM = root / (S.DAYL * S.PI) * 24 * S.COSLD + S.SINLD;
  }
}

void radiation(State& S, int d) {
  S.SC = 1353 + 44.649f * std::cos(2 * S.PI * S.DAY / S.NDAYS);
  // Without daylight the sunshine ratio is taken as 0.
  const float sunshine = S.DAYL > 0 ? 0.52f * S.SUNH[d] / S.DAYL : 0;
  S.ATMTR = 0.29f * std::cos(S.LAT * S.RAD) + sunshine;
  S.FPAR = 0.5f;
  S.PARAV = S.FPAR * S.SC * S.SINBM * S.ATMTR;
  S.RADEXT = S.SC * S.SINBM * 3600 * S.DAYL;
  S.RGLOB = S.RADEXT * S.ATMTR;
}

// The daytime course of temperature is a sine with its maximum at 14 h; the
// night mean follows from the same phase. The limits of the formulas stand
// where they divide 0 by 0: sin(TPHASE)/TPHASE is 1 on a 4-hour day (TSS =
// 14), and on a day without night TNIGHT tends to TAV - TAMPL. The daytime
// formula grows without bound on very short days, so both means are kept
// within the day's extremes.
void day_and_night_temperatures(State& S, int d) {
  S.TSR = 12 - S.DAYL / 2;
  S.TSS = S.TSR + S.DAYL;
  S.TAV = (S.TMAX[d] + S.TMIN[d]) / 2;
  S.TAMPL = (S.TMAX[d] - S.TMIN[d]) / 2;
  S.TPHASE = (S.TSS - 14) / (S.TSR + 10) * S.PI;
  if (S.DAYL <= 0) {
    S.TDAY = S.TAV;
    S.TNIGHT = S.TAV;
  } else {
    if (S.TPHASE == 0)
      S.TDAY = S.TAV + S.TAMPL * (S.TSS - 14) / S.DAYL;
    else
      S.TDAY = S.TAV + S.TAMPL * (S.TSS - 14) * std::sin(S.TPHASE) / (S.TPHASE * S.DAYL);
    if (S.DAYL >= 24)
      S.TNIGHT = S.TAV - S.TAMPL;
    else
      S.TNIGHT = S.TAV - S.TAMPL * std::sin(S.TPHASE) / (S.PI - S.TPHASE);
  }
  S.TDAY = std::min(std::max(S.TDAY, S.TMIN[d]), S.TMAX[d]);
  S.TNIGHT = std::min(std::max(S.TNIGHT, S.TMIN[d]), S.TMAX[d]);
}

}  // namespace

void daily_astronomy(State& S) {
  const int d = ix(S.DAY);
  S.DEC = -23.45f * std::cos((2 * S.DAY + 20) * S.PI / S.NDAYS);
  S.SINLD = std::sin(S.LAT * S.RAD) * std::sin(S.DEC * S.RAD);
  S.COSLD = std::cos(S.LAT * S.RAD) * std::cos(S.DEC * S.RAD);
  day_length(S);
  radiation(S, d);
  day_and_night_temperatures(S, d);
  // TDAY keeps the air value; the history element gets the canopy excess.
  S.TDHIST[d] = S.TDAY;
}

// A day without night has the daytime mean for 24 hours, a day without
// daylight the night mean.
void day_mean_temperature(State& S) {
  const float tday = S.TDHIST[ix(S.DAY)];
  if (S.DAYL >= 24)
    S.T24 = tday;
  else if (S.DAYL <= 0)
    S.T24 = S.TNIGHT;
  else
    S.T24 = (tday * S.DAYL + (24 - S.DAYL) * S.TNIGHT) / 24;
}

}  // namespace verda
