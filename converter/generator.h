// A daily weather generator driven by a station's monthly normals (METDAILY's
// monthly tables) and the mean number of wet days of every month. Rain
// occurrence is a first-order two-state Markov chain, wet-day amounts a gamma
// distribution (the scheme of Geng, Penning de Vries and Supit, 1986);
// temperatures and sunshine are METDAILY's interpolated daily means with
// wet/dry differences and day-to-day persistence (Richardson, 1981);
// vapour pressure and wind are the interpolated means. Every day then goes
// through file_day(): the humidity and Penman's E0 and ET0 of the day.
//
// The random stream and the distributions are written here (SplitMix64,
// Marsaglia's polar method, Marsaglia and Tsang's gamma) so that a seed gives
// the same weather with any compiler and standard library; year k of a seed
// has a stream of its own, so the years may be made in any order, on any
// thread.
#pragma once

#include <cstdint>
#include <vector>

#include "converter/daily_weather.h"
#include "converter/metdaily.h"

namespace metdaily {

class Random {
 public:
  Random(std::uint64_t seed, std::uint64_t stream);
  std::uint64_t next();
  double uniform();   // in (0, 1)
  double normal();    // mean 0, standard deviation 1
  double gamma(double shape);   // scale 1

 private:
  std::uint64_t state_;
};

// The occurrence of rain in a month whose wet-day fraction is PW.
struct RainChain {
  double wet_after_dry, wet_after_wet;
};
RainChain rain_chain(double PW);

// The gamma distribution of a wet day's rain (mm) with mean `mean` (mm):
// shape and scale, shape x scale = mean.
struct RainAmount {
  double shape, scale;
};
RainAmount rain_amount(double mean);

// The normals of a station: S's monthly tables and daily series after
// monthly_tables() and daily_series(); wet_days[m] the mean number of days
// with rain in month m (0 ... MDAYS[m]).
struct Normals {
  const State& S;
  MonthTable wet_days;
};

// Checks the wet days against the months: a reason, or empty when they fit.
std::string wet_days_fault(const Normals& n);

// The generator of one station: what its days take from the normals and the
// day of the year alone (the interpolated means, the rain of the month, the
// day's sun) is worked out once, for all its years and seeds.
class Generator {
 public:
  explicit Generator(const Normals& n);
  // Year `k` (from 1) of seed `seed`: 365 days (METDAILY's year), `year` = k.
  std::vector<FileDay> year(std::uint64_t seed, int k) const;

 private:
  struct Day {
    double PW = 0;          // the month's wet-day fraction
    RainChain chain{};
    RainAmount amount{};    // (of a month with wet days)
    float TMAX = 0, TMIN = 0, SUNH = 0, VPA = 0, WIND = 0;   // the normals of the day
    DaySun sun;
  };
  float LAT_, ALT_;
  std::vector<Day> days_;   // days 1 ... 365 at 0 ... 364
};

// One year of a station generated without keeping its Generator.
std::vector<FileDay> generate_year(const Normals& n, std::uint64_t seed, int k);

}  // namespace metdaily
