/*
 * Picks the planting day by summing the trailing rain afresh for each candidate day.
 */
#include "simulator/model/planting.h"

namespace verda {

float planting_day(const WeatherYear& year, const PlantingWindow& w) {
  const int first = ix(w.FIRST), last = ix(w.LAST), n = ix(w.N);
  for (int day = first; day <= last; ++day) {
    float rain = 0;
    // With n = 3, day 2 sums days 1 and 2 only.
    for (int d = day - n + 1; d <= day; ++d)
      if (d >= 1) rain = rain + year.PREC[d];
    if (rain >= w.RAIN) return static_cast<float>(day);
  }
  return w.skip ? 0 : w.LAST;
}

}  // namespace verda
