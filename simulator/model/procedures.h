// The model's procedures. Each works on the season's state it is given; the
// season (simulator/model/season.h) calls them in the fixed order of a day.
#pragma once

#include "simulator/model/state.h"

namespace verda {

// Start of run: the initial state from the answers and the soil.
void start_of_run(State& S);

// Crop processes, in the order of a day.
void daily_astronomy(State& S);
void canopy_energy_balance(State& S);
void canopy_correction(State& S);       // TDHIST[DAY], T24, T24HIST[DAY]
void day_mean_temperature(State& S);    // T24 from TDHIST[DAY] and TNIGHT
void development_first_half(State& S);  // DVR, RELDEV + DVR/2, 0.01 on a cold first day
void leaf_area(State& S);               // SLA, LAI, LAIDAY
void max_assimilation(State& S);        // TDRUN, AMAX
void canopy_assimilation(State& S);     // EKP, PGASS
void growth(State& S);                  // partitioning ... total dry matter

// Soil water and salt (PS2). True when the phreatic level has risen into the
// root zone of a crop (SEED not 0): the crop drowns.
bool water_balance(State& S);
// After a fallow the subsoil kept its water: the roots take it in while they
// deepen from 50 to 100 cm, fallow_water() cm on the day (at 1000 hPa).
bool fallow_subsoil(const State& S);
float fallow_water(const State& S);

}  // namespace verda
