/*
 * Sums a season day by day; in PS2 add_day must see the crop days in order from day 1, because
 * that call fixes the opening water and salt and each later one uses the suction left by the call
 * before.
 */
#include "simulator/model/totals.h"

#include <cmath>

#include "simulator/model/procedures.h"
#include "simulator/model/soil/hydraulics.h"

namespace verda {

void SeasonTotals::add_day(const State& S) {
  const int d = ix(S.CROPDAY);
  TRPOT += S.TRPOT;
  PREC += S.PREC[ix(S.DAY)];
  LAImax = std::fmax(LAImax, S.LAIDAY[d]);
  CFWATER += S.CFWDAY[d];
  ++days;
  if (S.PS != Production::PS2) return;
  if (d == 1) {
    psi_start_ = S.PSIint;
    WATERint = soil::start_moisture(S, S.PSIint) * S.ROOTint + S.SSint;
    // The state is already at the end of day 1, so taking off that day's change gives the opening
    // salt.
    SALTint = S.SALT - S.DSALT;
  }
  IRR += S.IRR[d];
  EVSA += S.EVSA;
  TRA += S.TRA;
  RUNOFF += S.RUNOFF;
  PERCOL += S.PERCOL;
  CAPRISE += S.CAPRISE;
  // (Its moisture is needed only while the roots deepen.)
  double subsoil = 0;
  if (S.EQRD != S.EQRDprev)
    subsoil = static_cast<double>(soil::start_moisture(S, psi_start_)) * (S.EQRD - S.EQRDprev);
  if (fallow_subsoil(S)) subsoil += fallow_water(S);
  SUBSOIL += subsoil;
  LAYER += S.WSUP * S.DT - S.NETIN * S.DT;
  DSALT += S.DSALT;
  psi_start_ = S.PSI;
  WATER = S.THETA * S.EQRD + S.SS;
  SALT = S.SALT;
}

double irrigation_after(const State& S, int days) {
  double lost = 0;
  for (int d = days + 1; d < DAYS; ++d) lost += S.IRR[d];
  return lost;
}

}  // namespace verda
