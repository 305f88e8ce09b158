// Photosynthesis and light interception: the temperature response of the
// maximum leaf assimilation rate (C3 or C4) to a running mean of recent
// canopy day temperatures, and the canopy's daily gross CO2 assimilation
// under optimal water supply, integrated over the leaf area with light
// falling off exponentially.
//
//   PATHWAY  photosynthesis pathway, C3 or C4                        -
//   Tbase    base temperature, lowest value of TDRUN                C
//   KEXT     extinction coefficient of the canopy                   -
//   EFF      initial light-use efficiency of single leaves          kg CO2/ha/h per W/m2
//   TDHIST   canopy-corrected daytime temperature by day            C
//   TDAY     today's daytime air temperature                        C
//   DAYL, PARAV  day length; mean PAR flux during daylight          h; W/m2
//   LAI      leaf area index of the day                             m2/m2
//   NAVG     length of the running-mean window, min(CROPDAY, 10)   d
//   WSUM     sum of the running-mean weights                        -
//   TDRUN    running mean of TDHIST, at least Tbase                 C
//   AMAX     maximum leaf CO2 assimilation rate, 1 ... 75           kg CO2/ha/h
//   EKP      EFF x KEXT x PARAV                                     kg CO2/ha/h
//   PGASS    daily gross CO2 assimilation of the canopy             kg CO2/ha/d

#include <cmath>

#include "simulator/model/crop/running_mean.h"
#include "simulator/model/procedures.h"
#include "simulator/model/state.h"

namespace verda {

namespace crop {

void running_mean_window(State& S) {
  S.NAVG = S.CROPDAY > 10 ? 10 : S.CROPDAY;
  S.WSUM = 0;
  for (int i = 1; i <= S.NAVG; ++i) S.WSUM = S.WSUM + i / S.NAVG;
}

// Days before the first day of the year lie in the year before: after a
// change of weather year that is the previous file's year. The day index is
// rounded before it wraps, so that the window matches the elements written.
// The window's days are DAY - NAVG + i; when DAY - NAVG is whole, as it is
// in a season, so is each of them, and its index needs no rounding.
float running_mean(const State& S, const DayArray& H) {
  const int year = ix(S.NEWYEAR == 1 ? S.NDAYSprev : S.NDAYS);
  const float before = S.DAY - S.NAVG;
  const int whole = ix(before);
  const bool exact = static_cast<float>(whole) == before;
  float sum = 0;
  for (int i = 1; i <= S.NAVG; ++i) {
    int j = exact ? whole + i : ix(before + i);
    if (j < 1) j = j + year;
    sum = sum + H[j] * i / S.NAVG;
  }
  return sum / S.WSUM;
}

}  // namespace crop

void max_assimilation(State& S) {
  crop::running_mean_window(S);
  S.TDRUN = crop::running_mean(S, S.TDHIST);
  if (S.TDRUN < S.Tbase) S.TDRUN = S.Tbase;
  if (S.PATHWAY == Pathway::C3)
    S.AMAX = 1.8f * S.TDRUN - 0.15f * ((S.TDRUN - S.TDAY) * (S.TDRUN - S.TDAY));
  else if (S.TDAY <= S.TDRUN)
    S.AMAX = 110 - 10 * (S.TDRUN - S.TDAY);
  else
    S.AMAX = 110 - 2 * (S.TDAY - S.TDRUN);
  if (S.AMAX > 75) S.AMAX = 75;
  if (S.AMAX <= 1) S.AMAX = 1;
}

void canopy_assimilation(State& S) {
  S.EKP = S.EFF * S.KEXT * S.PARAV;
  S.PGASS = std::log((S.AMAX + S.EKP) / (S.AMAX + S.EKP * std::exp(-S.KEXT * S.LAI))) * S.DAYL *
            S.AMAX / S.KEXT;
}

}  // namespace verda
