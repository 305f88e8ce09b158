// The weighted running mean of a daily history (daytime temperature for
// photosynthesis, 24-hour temperature for maintenance respiration): the last
// NAVG days up to and including today, today weighted 1 and the oldest day
// 1/NAVG. Both uses on one day share the window NAVG and the weight sum WSUM.
#pragma once

#include "simulator/model/state.h"

namespace verda::crop {

// NAVG = min(CROPDAY, 10) and WSUM, the sum of the weights i / NAVG.
void running_mean_window(State& S);

// The mean of H over the window of the day.
float running_mean(const State& S, const DayArray& H);

}  // namespace verda::crop
