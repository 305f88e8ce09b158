// One day's weather through METDAILY's steps: the day is held as "month" 1
// of a State whose sun is the day's own, so that the day length, the
// humidity and Penman are computed by the very procedures of the monthly
// year.

#include "converter/daily_weather.h"

#include <algorithm>
#include <cmath>

#include "converter/metdaily.h"

namespace metdaily {
namespace {

constexpr int M = 1;   // the slot of the monthly tables that holds the day

void set_humidity(State& S, const ObservedDay& d) {
  auto& t = S.month;
  switch (d.humidity_kind) {
    case ObservedDay::Humidity::RH:
      mean_temperature(S, M);
      t.RHA[M] = static_cast<float>(d.humidity / 100);
      break;
    case ObservedDay::Humidity::VAP:
      t.VPA[M] = static_cast<float>(d.humidity);
      humidity(S, M);
      break;
    case ObservedDay::Humidity::TDEW:
      t.VPA[M] = saturated_vapour_pressure(static_cast<float>(d.humidity));
      humidity(S, M);
      break;
    case ObservedDay::Humidity::NONE:
      t.VPA[M] = saturated_vapour_pressure(static_cast<float>(d.tmin));
      humidity(S, M);
      break;
  }
}

// Every value the steps read is set before it is read; a State of the
// thread is kept for the next day, as clearing its daily series costs more
// than the day.
State& day_state() {
  thread_local State S;
  return S;
}

// Sunshine hours from global radiation: Angstrom's relation RSOL = RAX (A + B
// SUNH / DL), turned round, within 0 ... DL.
float sunshine_of(const State& S, double srad) {
  const Penman& p = S.pen;
  const double DL = S.month.DL[M];
  if (!(p.RAX > 0)) return 0;
  const double ratio = (srad * 1e6 / p.RAX - p.ACOEF) / p.BCOEF;
  return static_cast<float>(std::clamp(ratio * DL, 0.0, DL));
}

}  // namespace

double wind_at_2m(double wind, double height) {
  if (height == 2) return wind;
  return wind * 4.87 / std::log(67.8 * height - 5.42);
}

DaySun day_sun(float LAT, int doy) {
  State& S = day_state();
  S.LAT = LAT;
  sun_of_day(S, static_cast<float>(doy));
  astronomical_day_length(S, M);
  top_of_atmosphere(S, M);
  const Penman& p = S.pen;
  return {S.month.DL[M], p.MSINE, p.RAX, p.ACOEF, p.BCOEF};
}

FileDay file_day(const ObservedDay& d, float LAT, float ALT) { return file_day(d, day_sun(LAT, d.doy), LAT, ALT); }

FileDay file_day(const ObservedDay& d, const DaySun& sun, float LAT, float ALT) {
  State& S = day_state();
  S.LAT = LAT;
  S.ALT = ALT;
  auto& t = S.month;
  t.DL[M] = sun.DL;
  S.pen.MSINE = sun.MSINE;
  S.pen.RAX = sun.RAX;
  S.pen.ACOEF = sun.ACOEF;
  S.pen.BCOEF = sun.BCOEF;
  t.TMAX[M] = static_cast<float>(d.tmax);
  t.TMIN[M] = static_cast<float>(d.tmin);
  FileDay f;
  f.doy = d.doy;
  f.TMAX = t.TMAX[M];
  f.TMIN = t.TMIN[M];
  f.PREC = static_cast<float>(d.prec / 10);
  t.SUNH[M] = d.radiation ? sunshine_of(S, d.sun) : static_cast<float>(d.sun);
  f.SUNH = t.SUNH[M];
  set_humidity(S, d);
  f.RHA = t.RHA[M];
  if (!d.e0 || !d.et0) {
    t.WIND[M] = static_cast<float>(d.wind);
    penman_below_the_atmosphere(S, M);
  }
  f.E0 = d.e0 ? static_cast<float>(*d.e0 / 10) : t.E0[M];
  f.ET0 = d.et0 ? static_cast<float>(*d.et0 / 10) : t.ET0[M];
  return f;
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace metdaily
