// Irrigation by rule: management that reacts to the root zone. At the start
// of each crop day (PS2), with the state the day before left (on crop day 1
// the start of run), the rule decides on an application; one it makes enters
// the day's schedule exactly as a scheduled application of that crop day
// would, so that a season with a rule is the season with its applications
// written out.
#pragma once

#include "simulator/model/state.h"

namespace verda {

// FAO-29's leaching requirement of surface irrigation with water of EC ECw
// for a crop whose yield starts to fall at ECe_threshold:
// LF = ECw / (5 ECe_threshold - ECw); meaningful only for 5 ECe_threshold > ECw.
float leaching_requirement(float ECw, float ECe_threshold);

// The root zone the rule looks at: its depth (EQRD at the end of the day
// before, ROOTint on crop day 1) and the moisture it starts the day from.
float rule_depth(const State& S);
// The fraction of the available water (theta at fc down to theta at
// PSIcrit) the root zone has lost.
float depletion(const State& S, const IrrigationRule& rule);

// The net application the rule makes today, cm (0: none), before the
// leaching fraction and the season's cap.
float rule_net(const State& S, const IrrigationRule& rule);

// Applies the rule on today's crop day, when it is active and triggered.
void irrigate_by_rule(State& S);

}  // namespace verda
