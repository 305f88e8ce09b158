// The start of run, the daily loop with its stop tests and the change of
// weather year.
//
//   DAY        day of the year                                       d
//   CROPDAY    day in the crop cycle, 1 on the planting day           d
//   NCOLD      consecutive days with TMIN not above Tlow              d
//   NZT, NWET  consecutive days of zero transpiration, of wetness     d
//   NEWYEAR    1 once the run has crossed into the next weather year
//   NDAYSprev  length of the planting year after the change           d
//   DMinit     initial crop dry matter                                kg/ha
//   THFAL      moisture at 1000 hPa, for the fallow rule              fraction

#include "simulator/model/season.h"

#include <cmath>
#include <string>

#include "simulator/model/irrigation_rule.h"
#include "simulator/model/procedures.h"
#include "simulator/model/soil/hydraulics.h"

namespace verda {

InputFault::InputFault(std::string r, std::string f, int l, bool fs)
    : std::runtime_error(r + ": " + f), reason(std::move(r)), file(std::move(f)), line(l),
      file_system(fs) {}

int stop_number(Outcome outcome) {
  switch (outcome) {
    case Outcome::LowTemperature: return 1;
    case Outcome::YearOnField: return 2;
    case Outcome::ZeroTranspiration: return 3;
    case Outcome::Wetness: return 4;
    case Outcome::Drowned: return 5;
    default: return 0;
  }
}

void start_of_run(State& S) {
  S.PSI = S.PSIint;
  S.SS = S.SSint;
  S.ZT = S.ZTint;
  S.DMinit = (1 - S.MORT) * 0.67f * S.SEED;
  S.CROPDAY = 1;
  S.DAY = S.PLANTDAY;
  S.NEWYEAR = 0;
  S.SLEAF = S.PFleaf[1] * S.DMinit;
  S.SROOT = S.PFroot[1] * S.DMinit;
  S.SSTEM = S.PFstem[1] * S.DMinit;
  S.SSO = S.PFso[1] * S.DMinit;
  S.LIVSLEAF = S.SLEAF;
  S.RELDEV = 0;
  S.DVR = 0;
  S.DEVSUM = 0;
  S.THFAL = soil::theta(S, 1000);  // a fixed value of the soil
}

namespace {

constexpr float COLD_DAYS_TOLERATED = 10;
constexpr float FROST_LIMIT = -2;
constexpr float WET_DAYS_TOLERATED = 20;

}  // namespace

float zero_transpiration_limit(const CropParameters& crop) { return std::floor(crop.PSIcrit / 1000 + 0.5f); }

Season::Season(const WeatherYear& year, const CropParameters& crop, const SoilParameters& soil,
               const Management& answers, NextYear next_year)
    : next_year_(std::move(next_year)) {
  static_cast<WeatherYear&>(S) = year;
  static_cast<CropParameters&>(S) = crop;
  static_cast<SoilParameters&>(S) = soil;
  static_cast<Management&>(S) = answers;
  start_of_run(S);
}

// The day's processes in the order of the daily loop. A stop ends the day at
// once: no later process of the day runs.
Outcome Season::day(const Observer& observer) {
  const int d = ix(S.DAY);
  if (!S.SUPPLIED[d]) throw InputFault("No weather for day " + std::to_string(d), S.file);
  auto ends = [&](Outcome o) {
    if (o == Outcome::Growing || o == Outcome::Matured) totals_.add_day(S);
    if (observer) observer(S, o);
    return o;
  };
  // The rule sees the state the day before left.
  if (S.PS == Production::PS2 && S.RULED) irrigate_by_rule(S);
  daily_astronomy(S);
  const float tmin = S.TMIN[d];
  S.NCOLD = tmin > S.Tlow ? 0 : S.NCOLD + S.DT;
  if (S.NCOLD > COLD_DAYS_TOLERATED || (tmin < FROST_LIMIT && tmin < S.Tlow))
    return ends(Outcome::LowTemperature);
  canopy_energy_balance(S);
  canopy_correction(S);
  development_first_half(S);
  leaf_area(S);
  max_assimilation(S);
  canopy_assimilation(S);
  if (S.PS == Production::PS1) {
    S.CFWATER = 1;
    S.CFWDAY[ix(S.CROPDAY)] = 1;
  } else if (water_balance(S)) {
    return ends(Outcome::Drowned);
  }
  if (S.NZT >= zero_transpiration_limit(S) && S.SEED != 0) return ends(Outcome::ZeroTranspiration);
  if (S.FLOODTOL != 1 && S.NWET >= WET_DAYS_TOLERATED) return ends(Outcome::Wetness);
  growth(S);
  return ends(S.RELDEV >= 1 ? Outcome::Matured : Outcome::Growing);
}

// Days past the end of the weather year are the next year's; the days of the
// next year's file are laid over the arrays, and only they may be used.
void Season::change_of_year() {
  S.NEWYEAR = 1;
  S.DAY = S.DAY - S.NDAYS;
  S.NDAYSprev = S.NDAYS;
  if (!next_year_) throw InputFault("No weather year after this one", S.file);
  const WeatherYear& next = next_year_();
  S.file = next.file;
  S.WNAME = next.WNAME;
  S.LAT = next.LAT;
  S.LON = next.LON;
  S.ALT = next.ALT;
  S.NDAYS = next.NDAYS;
  S.SUPPLIED = next.SUPPLIED;
  for (int d = 0; d < DAYS; ++d) {
    if (!next.SUPPLIED[d]) continue;
    S.TMAX[d] = next.TMAX[d];
    S.TMIN[d] = next.TMIN[d];
    S.PREC[d] = next.PREC[d];
    S.RHA[d] = next.RHA[d];
    S.E0[d] = next.E0[d];
    S.SUNH[d] = next.SUNH[d];
    S.ET0[d] = next.ET0[d];
  }
}

void Season::next_day() {
  S.DAY = S.DAY + S.DT;
  if (S.DAY > S.NDAYS) change_of_year();
  S.CROPDAY = S.CROPDAY + S.DT;
  if (S.CROPDAY > S.NDAYS) outcome_ = Outcome::YearOnField;
}

Outcome Season::step(const Observer& observer) {
  if (outcome_ != Outcome::Growing) return outcome_;
  outcome_ = day(observer);
  if (outcome_ == Outcome::Growing) next_day();
  return outcome_;
}

Outcome Season::run(const Observer& observer) {
  while (step(observer) == Outcome::Growing) {
  }
  return outcome_;
}

}  // namespace verda
