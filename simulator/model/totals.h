// The season's totals over the crop days whose records exist (every day of a
// matured season, the days before a stop), for a summary of the season.
//
// The water budget of the root zone and the surface storage closes with
//   WATER - WATERint = PREC + IRR - EVSA - TRA - RUNOFF + PERCOL + CAPRISE
//                      + SUBSOIL + LAYER
// where SUBSOIL is the water of the soil the deepening root zone takes in (at
// the moisture it starts the day from, and the subsoil kept through a
// fallow) and LAYER what the drying surface layer gives to the water offered
// for infiltration (negative when it takes). The salt of the root zone closes
// with SALT - SALTint = DSALT. Water in cm, salt in SALTFAC x mS/cm x cm; the
// sums are kept in double precision.
#pragma once

#include "simulator/model/state.h"

namespace verda {

struct SeasonTotals {
  double PREC = 0, IRR = 0, EVSA = 0, TRA = 0, TRPOT = 0, RUNOFF = 0, PERCOL = 0, CAPRISE = 0,
         SUBSOIL = 0, LAYER = 0, DSALT = 0;
  float WATERint = 0, SALTint = 0;
  float WATER = 0, SALT = 0;  // at the end of the last day counted
  float LAImax = 0;           // the largest leaf area index of those days
  double CFWATER = 0;         // the sum of the days' water correction factors
  int days = 0;               // the last crop day counted

  // Adds a day whose records exist, from the state at its end (PREC and
  // TRPOT in PS1 too, the water and the salt in PS2 only).
  void add_day(const State& S);

 private:
  float psi_start_ = 0;  // the suction the next day starts from
};

// The schedule's water of the crop days after `days` (the last day with
// records), which the season never reached, cm.
double irrigation_after(const State& S, int days);

}  // namespace verda
