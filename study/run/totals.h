// The totals of a season that the summary row reads, summed day by day in
// study/run/seasons.cpp; in a header of their own so that the column table
// (study/run/columns.h) reads them.
#pragma once

namespace study {

// What the summary adds up over the crop days whose records exist. The
// water budget of the root zone and the surface storage closes with
//   WATER - WATERint = PREC + IRR - EVSA - TRA - RUNOFF + PERCOL + CAPRISE
//                      + SUBSOIL + LAYER
// where SUBSOIL is the water of the soil the deepening root zone takes in
// (at the moisture it starts the day from, and the subsoil kept through a
// fallow) and LAYER what the drying surface layer gives to the water offered
// for infiltration (negative when it takes).
struct Totals {
  double PREC = 0, IRR = 0, EVSA = 0, TRA = 0, TRPOT = 0, RUNOFF = 0, PERCOL = 0, CAPRISE = 0,
         SUBSOIL = 0, LAYER = 0, DSALT = 0;
  float WATERint = 0, SALTint = 0;
  float WATER = 0, SALT = 0;  // at the end of the last day counted
  float psi_start = 0;  // the suction the next day starts from
  float LAImax = 0;
  double CFWATER = 0;
  int days = 0;
};

}  // namespace study
