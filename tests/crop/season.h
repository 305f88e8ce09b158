// A whole crop season run in-process: synthetic weather years for two sites
// (a temperate one in the north, a subtropical one in the south), two crops
// of general agronomic character, and the crop's day in the order of the
// daily loop with the biophysical production situation (no water balance).
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "simulator/procedures.h"
#include "simulator/state.h"
#include "tests/crop/crop_fixture.h"
#include "tests/season_loop.h"

namespace crop_testing {

// One decimal, as a weather file holds it.
inline float tenth(double v) { return static_cast<float>(std::floor(v * 10 + 0.5) / 10); }

// A smooth seasonal course with a day-to-day wobble. `warmest` is the day
// of the year of the highest temperature, `mean`/`swing` the annual mean and
// half its range of the daily mean temperature.
struct Climate {
  double lat, warmest, mean, swing;
};

inline void weather_year(const Climate& c, int ndays) {
  using verda::S;
  S.LAT = static_cast<float>(c.lat);
  S.NDAYS = static_cast<float>(ndays);
  for (int d = 1; d <= ndays; ++d) {
    // 1 on the warmest day, -1 half a year away
    const double season = std::cos(2 * std::numbers::pi * (d - c.warmest) / ndays);
    const double summer = (1 + season) / 2;  // 0 ... 1
    const double tmean = c.mean + c.swing * season + 2.0 * std::sin(d * 0.9);
    const double half_range = 2.5 + 3.0 * summer;
    S.TMAX[d] = tenth(tmean + half_range);
    S.TMIN[d] = tenth(tmean - half_range);
    S.SUNH[d] = tenth(std::max(0.0, 1.5 + 5.0 * summer + 1.5 * std::sin(d * 1.3)));
    S.RHA[d] = static_cast<float>(std::floor((0.85 - 0.13 * summer) * 100 + 0.5) / 100);
    S.ET0[d] = static_cast<float>(std::floor((0.03 + 0.37 * summer) * 1000 + 0.5) / 1000);
    S.E0[d] = static_cast<float>(std::floor((0.04 + 0.46 * summer) * 1000 + 0.5) / 1000);
    S.PREC[d] = 0.2f;
  }
}

inline const Climate TEMPERATE{52, 201, 9.5, 7.5};     // 52 N, warmest in July
inline const Climate SUBTROPICAL{-34, 20, 16.5, 6.5};  // 34 S, warmest in January

inline void table(verda::DevTable& t, std::vector<float> rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) t[i + 1] = rows[i];
}

// Partitioning of a cereal: leaves and roots first, then stems; after
// flowering (relative development 0.45 to 0.55) nearly all goes to the ears.
inline void cereal_tables() {
  using verda::S;
  S.NDEV = 5;
  table(S.DEVTAB, {0, 0.25f, 0.45f, 0.55f, 1});
  table(S.PFleaf, {0.6f, 0.5f, 0.15f, 0.05f, 0});
  table(S.PFroot, {0.25f, 0.15f, 0.05f, 0, 0});
  table(S.PFstem, {0.15f, 0.35f, 0.8f, 0.1f, 0});
  table(S.PFso, {0, 0, 0, 0.85f, 1});
}

inline void spring_wheat() {
  using verda::S;
  S.CROPNAME = "Spring wheat";
  S.PATHWAY = "C3";
  S.Tbase = 0, S.HEATSUM = 1700, S.LEAFSPAN = 1000, S.Tlow = -5;
  S.DEVroot = 0.5f, S.ROOTmax = 120, S.ROOTint = 10, S.PSIcrit = 16000;
  S.SLAmax = 26, S.SLAend = 17, S.KEXT = 0.6f, S.CROPFAC = 1.1f;
  S.MAINTleaf = 0.015f, S.MAINTroot = 0.01f, S.MAINTstem = 0.01f, S.MAINTso = 0.005f;
  S.FLOODTOL = 1;
  S.CONVleaf = 0.72f, S.CONVroot = 0.72f, S.CONVstem = 0.69f, S.CONVso = 0.74f;
  cereal_tables();
}

inline void grain_maize() {
  using verda::S;
  S.CROPNAME = "Grain maize";
  S.PATHWAY = "C4";
  S.Tbase = 8, S.HEATSUM = 1450, S.LEAFSPAN = 900, S.Tlow = 0;
  S.DEVroot = 0.5f, S.ROOTmax = 150, S.ROOTint = 10, S.PSIcrit = 16000;
  S.SLAmax = 20, S.SLAend = 13, S.KEXT = 0.65f, S.CROPFAC = 1.1f;
  S.MAINTleaf = 0.015f, S.MAINTroot = 0.01f, S.MAINTstem = 0.01f, S.MAINTso = 0.005f;
  S.FLOODTOL = 1;
  S.CONVleaf = 0.68f, S.CONVroot = 0.69f, S.CONVstem = 0.66f, S.CONVso = 0.70f;
  cereal_tables();
}

// The start of run for a crop planted on `plantday` with `seed` kg/ha.
inline void start(float plantday, float seed, float mort) {
  using verda::S;
  run_constants();
  S.PSOPT = "1";
  S.PLANTDAY = plantday, S.SEED = seed, S.MORT = mort;
  S.DMinit = (1 - S.MORT) * 0.67f * S.SEED;
  S.CROPDAY = 1, S.DAY = S.PLANTDAY, S.NEWYEAR = 0;
  S.SLEAF = S.PFleaf[1] * S.DMinit;
  S.SROOT = S.PFroot[1] * S.DMinit;
  S.SSTEM = S.PFstem[1] * S.DMinit;
  S.SSO = S.PFso[1] * S.DMinit;
  S.LIVSLEAF = S.SLEAF;
  S.RELDEV = 0, S.DVR = 0, S.DEVSUM = 0;
}

using season_loop::End;

// The days from planting to maturity in the order of the daily loop, without
// water limitation; `each` sees the state at the end of every grown day;
// `next_year` loads the following weather year.
inline End run_season(const std::function<void()>& each, const std::function<void()>& next_year) {
  return season_loop::run({.water = season_loop::no_water_limit, .after_day = each,
                           .next_year = next_year});
}

}  // namespace crop_testing
