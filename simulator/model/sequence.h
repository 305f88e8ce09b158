// Seasons in sequence on one field: what a season leaves the next one.
//
// When the crop leaves the field (matured, or stopped) the root zone's
// salinity, its suction and the water table stay as they are through the
// bare fallow until the next planting: the fallow passes with no rain, no
// evaporation and no movement of salt or water. The next season starts
// from them in place of the typed ECe, PSIint and ZTint; everything else it
// takes from its own answers (the surface storage, the fallow answer, the
// irrigation, the groundwater's EC).
#pragma once

#include "simulator/model/season.h"

namespace verda {

struct FieldState {
  float ECe = 0;  // of the root zone's saturation extract, mS/cm
  float PSI = 0;  // matric suction of the root zone, hPa
  float ZT = 0;   // water-table depth, cm
};

// The field as the season `S` ended with `outcome` leaves it (PS2).
FieldState field_after(const State& S, Outcome outcome);

// The answers of the next season with the field's state in place of the
// typed start.
void start_from(Management& m, const FieldState& field);

}  // namespace verda
