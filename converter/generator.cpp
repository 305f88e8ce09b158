// The weather generator. Its constants and where they come from:
//
//   P(W|D) = 0.75 PW, P(W|W) = 1 - P(W|D) (1 - PW) / PW: the occurrence
//     model of Geng, Penning de Vries and Supit (1986); its stationary wet
//     fraction is PW.
//   scale = -2.16 + 1.83 mean (mm): their relation between the gamma scale
//     and the mean rain of a wet day; shape = mean / scale keeps the mean.
//     Below a mean of about 1.6 mm the relation gives shapes far above 2
//     (a nearly constant amount); the shape is held at 2 there.
//   A, B: Richardson's (1981) lag-1 and innovation matrices of the
//     standardised residuals of maximum and minimum temperature and
//     radiation (here the sunshine), the values he gives as generally
//     applicable.
//   TMAX_WET_DROP = 2 C: maximum temperature on wet days below dry days, a
//     typical difference in Richardson's station analyses; the minimum is
//     taken as the same on wet and dry days.
//   SUN_WET_RATIO = 0.5: sunshine of a wet day as a fraction of a dry day's.
//   TMAX_SD = 3 C, TMIN_SD = 2.5 C, SUN_SD = 0.15 DL: typical day-to-day
//     standard deviations of mid-latitude stations; chosen, not fitted.
// The wet/dry means are set so that the mean over all days is the normal.

#include "converter/generator.h"

#include <algorithm>
#include <cmath>

namespace metdaily {
namespace {

constexpr double A[3][3] = {{0.567, 0.086, -0.002}, {0.253, 0.504, -0.050}, {-0.006, 0.039, 0.244}};
constexpr double B[3][3] = {{0.781, 0, 0}, {0.328, 0.637, 0}, {0.238, -0.341, 0.873}};
constexpr double TMAX_WET_DROP = 2;
constexpr double SUN_WET_RATIO = 0.5;
constexpr double TMAX_SD = 3, TMIN_SD = 2.5, SUN_SD = 0.15;
constexpr double MAX_SHAPE = 2;

std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// The month of every day of METDAILY's year.
std::array<int, NDAYS + 1> months_of_days(const MonthTable& MDAYS) {
  std::array<int, NDAYS + 1> month{};
  int J = 0;
  for (int m = 1; m <= 12; ++m)
    for (int d = 0; d < static_cast<int>(MDAYS[m]); ++d) month[++J] = m;
  return month;
}

}  // namespace

Random::Random(std::uint64_t seed, std::uint64_t stream) : state_(mix(seed) ^ mix(stream + 0x9e3779b97f4a7c15ULL)) {}

std::uint64_t Random::next() {
  state_ += 0x9e3779b97f4a7c15ULL;
  return mix(state_);
}

double Random::uniform() { return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53; }

double Random::normal() {
  for (;;) {
    const double u = 2 * uniform() - 1, v = 2 * uniform() - 1, s = u * u + v * v;
    if (s > 0 && s < 1) return u * std::sqrt(-2 * std::log(s) / s);
  }
}

double Random::gamma(double shape) {
  if (shape < 1) return gamma(shape + 1) * std::pow(uniform(), 1 / shape);
  const double d = shape - 1.0 / 3, c = 1 / std::sqrt(9 * d);
  for (;;) {
    const double x = normal(), t = 1 + c * x;
    if (t <= 0) continue;
    const double v = t * t * t;
    if (std::log(uniform()) < 0.5 * x * x + d - d * v + d * std::log(v)) return d * v;
  }
}

RainChain rain_chain(double PW) {
  if (PW <= 0) return {0, 0};
  const double wd = 0.75 * PW;
  return {wd, 1 - wd * (1 - PW) / PW};
}

RainAmount rain_amount(double mean) {
  const double scale = std::max(-2.16 + 1.83 * mean, mean / MAX_SHAPE);
  return {mean / scale, scale};
}

std::string wet_days_fault(const Normals& n) {
  for (int m = 1; m <= 12; ++m) {
    const float w = n.wet_days[m];
    if (!(w >= 0 && w <= n.S.month.MDAYS[m]))
      return "wet days of month " + std::to_string(m) + " outside 0 to " + std::to_string(int(n.S.month.MDAYS[m]));
    if (w == 0 && n.S.month.PREC[m] > 0)
      return "no wet days in month " + std::to_string(m) + " for its rain";
  }
  return "";
}

Generator::Generator(const Normals& n) : LAT_(n.S.LAT), ALT_(n.S.ALT), days_(NDAYS) {
  const State& S = n.S;
  const auto& t = S.month;
  const auto month = months_of_days(t.MDAYS);
  const DaySeries vpa = interpolate(S, t.VPA), wind = interpolate(S, t.WIND);
  for (int J = 1; J <= NDAYS; ++J) {
    const int m = month[J];
    Day& d = days_[J - 1];
    d.PW = n.wet_days[m] / t.MDAYS[m];
    d.chain = rain_chain(d.PW);
    if (n.wet_days[m] > 0) d.amount = rain_amount(10.0 * t.PREC[m] / n.wet_days[m]);
    d.TMAX = S.day.TMAX[J];
    d.TMIN = S.day.TMIN[J];
    d.SUNH = S.day.SUNH[J];
    d.VPA = vpa[J];
    d.WIND = wind[J];
    d.sun = day_sun(S.LAT, J);
  }
}

std::vector<FileDay> Generator::year(std::uint64_t seed, int k) const {
  Random r(seed, static_cast<std::uint64_t>(k));
  bool wet = false;
  double chi[3] = {0, 0, 0};
  std::vector<FileDay> days;
  days.reserve(NDAYS);
  for (int J = 1; J <= NDAYS; ++J) {
    const Day& day = days_[J - 1];
    const double PW = day.PW;
    wet = r.uniform() < (wet ? day.chain.wet_after_wet : day.chain.wet_after_dry);
    const double prec = wet ? day.amount.scale * r.gamma(day.amount.shape) : 0;
    const double e[3] = {r.normal(), r.normal(), r.normal()};
    double next[3];
    for (int i = 0; i < 3; ++i) {
      next[i] = 0;
      for (int j = 0; j < 3; ++j) next[i] += A[i][j] * chi[j] + B[i][j] * e[j];
    }
    std::copy(next, next + 3, chi);

    const double DL = day.sun.DL;
    const double tmax_mean = day.TMAX + (wet ? -(1 - PW) : PW) * TMAX_WET_DROP;
    const double sun_dry = day.SUNH / (1 - (1 - SUN_WET_RATIO) * PW);
    const double sun_mean = wet ? SUN_WET_RATIO * sun_dry : sun_dry;

    ObservedDay d;
    d.doy = J;
    d.tmax = tmax_mean + TMAX_SD * chi[0];
    d.tmin = std::min(day.TMIN + TMIN_SD * chi[1], d.tmax);
    d.prec = prec;
    d.humidity_kind = ObservedDay::Humidity::VAP;
    d.humidity = day.VPA;
    d.wind = day.WIND;
    d.sun = std::clamp(sun_mean + SUN_SD * DL * chi[2], 0.0, DL);
    FileDay f = file_day(d, day.sun, LAT_, ALT_);
    f.year = k;
    days.push_back(f);
  }
  return days;
}

std::vector<FileDay> generate_year(const Normals& n, std::uint64_t seed, int k) { return Generator(n).year(seed, k); }

}  // namespace metdaily
