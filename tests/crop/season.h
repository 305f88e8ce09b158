// Whole crop seasons: synthetic weather years for two sites (a temperate one
// in the north, a subtropical one in the south) and two crops of general
// agronomic character, in the biophysical production situation.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "simulator/model/season.h"

namespace crop_testing {

// One decimal, as a weather file holds it.
inline float tenth(double v) { return static_cast<float>(std::floor(v * 10 + 0.5) / 10); }

// A smooth seasonal course with a day-to-day wobble. `warmest` is the day
// of the year of the highest temperature, `mean`/`swing` the annual mean and
// half its range of the daily mean temperature.
struct Climate {
  double lat, warmest, mean, swing;
};

inline verda::WeatherYear weather_year(const Climate& c, int ndays) {
  verda::WeatherYear S;
  S.file = "SYNTHETIC";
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
    S.SUPPLIED[d] = true;
  }
  return S;
}

inline const Climate TEMPERATE{52, 201, 9.5, 7.5};     // 52 N, warmest in July
inline const Climate SUBTROPICAL{-34, 20, 16.5, 6.5};  // 34 S, warmest in January

inline void table(verda::DevTable& t, std::vector<float> rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) t[i + 1] = rows[i];
}

// Partitioning of a cereal: leaves and roots first, then stems; after
// flowering (relative development 0.45 to 0.55) nearly all goes to the ears.
inline void cereal_tables(verda::CropParameters& S) {
  S.NDEV = 5;
  table(S.DEVTAB, {0, 0.25f, 0.45f, 0.55f, 1});
  table(S.PFleaf, {0.6f, 0.5f, 0.15f, 0.05f, 0});
  table(S.PFroot, {0.25f, 0.15f, 0.05f, 0, 0});
  table(S.PFstem, {0.15f, 0.35f, 0.8f, 0.1f, 0});
  table(S.PFso, {0, 0, 0, 0.85f, 1});
}

inline verda::CropParameters spring_wheat() {
  verda::CropParameters S;
  S.CROPNAME = "Spring wheat";
  S.PATHWAY = verda::Pathway::C3;
  S.Tbase = 0, S.HEATSUM = 1700, S.LEAFSPAN = 1000, S.Tlow = -5;
  S.DEVroot = 0.5f, S.ROOTmax = 120, S.ROOTint = 10, S.PSIcrit = 16000;
  S.SLAmax = 26, S.SLAend = 17, S.KEXT = 0.6f, S.CROPFAC = 1.1f;
  S.MAINTleaf = 0.015f, S.MAINTroot = 0.01f, S.MAINTstem = 0.01f, S.MAINTso = 0.005f;
  S.FLOODTOL = 1;
  S.CONVleaf = 0.72f, S.CONVroot = 0.72f, S.CONVstem = 0.69f, S.CONVso = 0.74f;
  cereal_tables(S);
  return S;
}

inline verda::CropParameters grain_maize() {
  verda::CropParameters S;
  S.CROPNAME = "Grain maize";
  S.PATHWAY = verda::Pathway::C4;
  S.Tbase = 8, S.HEATSUM = 1450, S.LEAFSPAN = 900, S.Tlow = 0;
  S.DEVroot = 0.5f, S.ROOTmax = 150, S.ROOTint = 10, S.PSIcrit = 16000;
  S.SLAmax = 20, S.SLAend = 13, S.KEXT = 0.65f, S.CROPFAC = 1.1f;
  S.MAINTleaf = 0.015f, S.MAINTroot = 0.01f, S.MAINTstem = 0.01f, S.MAINTso = 0.005f;
  S.FLOODTOL = 1;
  S.CONVleaf = 0.68f, S.CONVroot = 0.69f, S.CONVstem = 0.66f, S.CONVso = 0.70f;
  cereal_tables(S);
  return S;
}

// A crop planted on `plantday` with `seed` kg/ha in PS1.
inline verda::Management planted(float plantday, float seed, float mort) {
  verda::Management m;
  m.PS = verda::Production::PS1;
  m.PLANTDAY = plantday, m.SEED = seed, m.MORT = mort;
  return m;
}

}  // namespace crop_testing
