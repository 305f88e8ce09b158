// One irrigated maize season in the water-limited production situation: a
// warm dry summer with two short wet spells, a loam over a shallow saline
// water table that moves, and irrigation with fresh water after each dry
// spell. The weather, crop and soil files are written by the test; the same
// answers drive the whole program, or build the season directly from the
// files' values.
#pragma once

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "simulator/io/readers.h"
#include "simulator/model/answers.h"
#include "simulator/model/season.h"
#include "tests/support.h"

namespace ps2_season {

constexpr int PLANTDAY = 135;  // 15 May
constexpr int LAST_DAY = 365;

// Crop days of the rain, cm.
struct Rain {
  int cropday;
  float cm;
};
inline const Rain RAIN[] = {{9, 1.2f},  {10, 2.1f}, {11, 0.6f}, {13, 0.9f},
                            {57, 1.4f}, {58, 0.7f}, {59, 1.1f}};

// Net irrigation by crop day, 5 to 6 cm of water of 1 mS/cm after each dry
// spell: at tasselling after a month without rain, when the crop wilts at
// the end of the second dry spell, and during grain filling.
struct Irrigation {
  int cropday;
  float cm, ec;
};
inline const Irrigation IRRIGATIONS[] = {{44, 6, 1}, {84, 6, 1}, {90, 5.5f, 1}};

inline float rain_on(int day) {
  for (const Rain& r : RAIN)
    if (day == PLANTDAY + r.cropday - 1) return r.cm;
  return 0;
}

// A warm, dry summer at 32 N: the seasonal course of a subtropical inland
// site with a day-to-day wobble; rain days are cloudy, humid and cool.
inline std::string weather_file() {
  std::vector<std::string> lines{"\"DRYLAND TEST SITE\",32,35,400"};
  for (int d = 1; d <= LAST_DAY; ++d) {
    const double season = std::cos(2 * std::numbers::pi * (d - 196) / 365.0);  // 1 mid-July
    double tmax = 25.5 + 5 * season + 1.0 * std::sin(0.9 * d);
    double tmin = tmax - 13 + 0.8 * std::sin(1.7 * d);
    double rha = 0.47 + 0.07 * std::sin(1.3 * d);
    double e0 = 0.45 + 0.18 * season + 0.05 * std::sin(0.7 * d);
    double sunh = 8.5 + 2.5 * season + 0.8 * std::sin(1.1 * d);
    const float prec = rain_on(d);
    if (prec > 0) {
      tmax -= 3;
      tmin += 1;
      rha = 0.62;
      e0 *= 0.6;
      sunh = 4;
    }
    const double et0 = 0.82 * e0;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%d,%.2f,%.2f,%.3f,%.2f,%.3f,%.1f,%.3f", d, tmax, tmin,
                  static_cast<double>(prec), rha, e0, sunh, et0);
    lines.push_back(buf);
  }
  return testing_support::crlf(lines) + "\x1a";
}

// A mid-season grain maize: C4, base temperature 8 C, 1500 C.d to maturity,
// roots from 10 to 140 cm, uptake ceasing at 15 000 hPa, extinction 0.65.
constexpr double ROOTINT = 10, ROOTMAX = 140;
inline std::string crop_file() {
  return testing_support::crlf({
      "\"MAIZE, IRRIGATED DRYLAND\"",
      "\"C4\",8,1500,1000,5,0.5,140,10,15000",
      "20,12,0.65,1.1,0.03,0.015,0.015,0.01,0",
      "0.72,0.72,0.69,0.72,0,0,0,0",
      "7",
      "0,0.15,0.3,0.45,0.6,0.8,1",
      "0.5,0.5,0.4,0.2,0.05,0,0",
      "0.3,0.25,0.15,0.08,0.03,0,0",
      "0.2,0.25,0.45,0.52,0.22,0.05,0",
      "0,0,0,0.2,0.7,0.95,1",
  });
}

// A loam: SM0 0.45, GAM 0.0125, PSImax 200 hPa, K0 12 cm/d, ALFA 0.025 /hPa,
// AK 135, S0 4.5, Ktr 3 cm/d.
inline std::string soil_file() {
  return testing_support::crlf(
      {"\"LOAM\"", "0.45,0.0125", "200,12,0.025,135", "4.5,3", "0"});
}
constexpr double SM0 = 0.45, GAM = 0.0125;

// The scenario's answers: 25 kg/ha of seed, a moist seedbed (200 hPa), a
// water table 190 cm down that moves, groundwater of 3.5 mS/cm, a root zone
// starting at an ECe of 1.5 mS/cm, no fallow.
constexpr float SEED = 25, MORT = 0.05f;
constexpr float PSIINT = 200, ASSC = 2, SSINT = 0, ZTINT = 190, ECWG = 3.5f, ECE = 1.5f;

struct Files {
  testing_support::TempDir dir;
  std::string site, crops, soils;
  Files() {
    site = dir.file("DRY");
    dir.write("DRY88.DAT", weather_file());
    crops = dir.write("CROPS.DAT", crop_file());
    soils = dir.write("SOILS.DAT", soil_file());
  }
};

inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

// Answers of the dialogues, each ending with its "no change" answer.
inline std::vector<std::string> site_answers(const Files& f) { return {f.site, "88", "n"}; }
inline std::vector<std::string> crop_answers(const Files& f) { return {f.crops, "n", "1"}; }
inline std::vector<std::string> soil_answers(const Files& f) {
  return {f.soils, "n", "1", "n", num(ECE), "n"};
}
inline std::vector<std::string> initial_answers(
    std::span<const Irrigation> irrigations = IRRIGATIONS) {
  std::vector<std::string> a{num(PLANTDAY), num(SEED), num(MORT), num(PSIINT), num(ASSC),
                             num(SSINT),    num(ZTINT), "V",      num(ECWG),   "n",
                             "n",           "y",        num(irrigations.size())};
  for (const Irrigation& i : irrigations) a = a + std::vector<std::string>{
                                              num(i.cropday), num(i.cm), num(i.ec)};
  return a + std::vector<std::string>{"n"};
}

// The whole program: banner key, site, crop, PS2 with soil and EC, initial
// conditions and irrigation, then the key after the report and no further
// scenario.
inline std::vector<std::string> program_answers(const Files& f) {
  return std::vector<std::string>{""} + site_answers(f) + crop_answers(f) +
         std::vector<std::string>{"2"} + soil_answers(f) + initial_answers() +
         std::vector<std::string>{"", "n"};
}

// The season from the files' values and the same answers, with the
// scenario's irrigation or another schedule.
inline verda::Season season(const Files& f, std::span<const Irrigation> irrigations = IRRIGATIONS) {
  verda::Management m;
  m.PS = verda::Production::PS2;
  m.PLANTDAY = PLANTDAY, m.SEED = SEED, m.MORT = MORT;
  m.ECe = ECE;
  m.PSIint = PSIINT, m.ASSC = ASSC, m.SSint = SSINT, m.ZTint = ZTINT;
  m.WTMODE = verda::WaterTable::Variable;
  m.ECwg = ECWG;
  m.FALLOW = false;
  m.NIRR = static_cast<float>(irrigations.size());
  for (const Irrigation& i : irrigations)
    verda::answers::add_application(m, static_cast<float>(i.cropday), i.cm, i.ec);
  return verda::Season(verda::read_weather(f.site + "88.DAT"), verda::read_crop(f.crops, 1),
                       verda::read_soil(f.soils, 1), m);
}

}  // namespace ps2_season
