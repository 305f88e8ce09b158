// A planting window: plant on the first day of the window on which the rain
// has come.
#pragma once

#include "simulator/model/state.h"

namespace verda {

struct PlantingWindow {
  float FIRST = 1, LAST = 1;  // days of the year
  float RAIN = 0;             // cm
  float N = 1;                // days summed: the day and the N - 1 before it
  bool skip = false;          // none such day: not planted (false: plant on LAST)
};

// The first day D of FIRST to LAST on which the rain of D and the N - 1
// days before it (summed in day order, in single precision; days before
// day 1 of the year do not count) reaches RAIN; LAST when there is none,
// or 0 when the window skips.
float planting_day(const WeatherYear& year, const PlantingWindow& window);

}  // namespace verda
