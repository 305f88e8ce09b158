// A season run in-process, day by day in the order of the daily loop, with
// hooks for the tests to look at the state: the same steps and stop tests as
// the program's driver, without its screens.
#pragma once

#include <cmath>
#include <functional>

#include "simulator/procedures.h"
#include "simulator/state.h"

namespace season_loop {

enum class End { Mature, Stopped };

struct Hooks {
  // Sets CFWATER and CFWDAY for the day: the water balance in PS2, 1 in PS1.
  std::function<void()> water;
  // Sees the state right before `water`, and at the end of every grown day.
  std::function<void()> before_water = [] {};
  std::function<void()> after_day = [] {};
  // Loads the next weather year at the change of year; without it a season
  // that reaches the end of the year counts as stopped.
  std::function<void()> next_year = {};
};

inline void no_water_limit() {
  verda::S.CFWATER = 1;
  verda::S.CFWDAY[verda::ix(verda::S.CROPDAY)] = 1;
}

inline End run(const Hooks& h) {
  using verda::S;
  using verda::ix;
  for (;;) {
    verda::daily_astronomy();
    const float tmin = S.TMIN[ix(S.DAY)];
    S.NCOLD = tmin > S.Tlow ? 0 : S.NCOLD + S.DT;
    if (S.NCOLD > 10 || (tmin < -2 && tmin < S.Tlow)) return End::Stopped;
    verda::canopy_energy_balance();
    verda::canopy_correction();
    verda::development_first_half();
    verda::leaf_area();
    verda::max_assimilation();
    verda::canopy_assimilation();
    h.before_water();
    h.water();
    if (S.STOP == 5) return End::Stopped;
    if (S.NZT >= std::floor(S.PSIcrit / 1000 + 0.5f) && S.SEED != 0) return End::Stopped;
    if (S.FLOODTOL != 1 && S.NWET >= 20) return End::Stopped;
    verda::growth();
    h.after_day();
    if (S.RELDEV >= 1) return End::Mature;
    S.DAY = S.DAY + S.DT;
    if (S.DAY > S.NDAYS) {
      if (!h.next_year) return End::Stopped;
      S.NEWYEAR = 1;
      S.DAY = S.DAY - S.NDAYS;
      S.NDAYSprev = S.NDAYS;
      h.next_year();
    }
    S.CROPDAY = S.CROPDAY + S.DT;
    if (S.CROPDAY > S.NDAYS) return End::Stopped;
  }
}

}  // namespace season_loop
