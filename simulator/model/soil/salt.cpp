// Salt balance and salt stress. Salt is counted in units of SALTFAC x mS/cm
// x cm of water: a depth w of water of conductivity c holds SALTFAC c w.
// Salinity reaches the crop only through the osmotic suction, which is added
// to the matric suction in the uptake and in the humidity of soil air.
//
//   ECe       EC of the saturation extract at the start        mS/cm
//   ECwg      EC of the groundwater                            mS/cm
//   ECWIRR    EC of the irrigation water, by crop day          mS/cm
//   ECsw      EC of the soil solution today                    mS/cm
//   ECSW      EC of the soil solution, by crop day             mS/cm
//   ECEDAY    ECe of the root zone by crop day, two decimals   mS/cm
//   SALT      salt content of the equivalent root zone         SALTFAC mS/cm cm
//   SALTIRR, SALTPERC, SALTCAP, SALTEXT  salt brought by irrigation, moved
//             by percolation, brought by capillary rise, taken in by the
//             deepening root zone                              SALTFAC mS/cm cm
//   DSALT     their sum                                        SALTFAC mS/cm cm
//   PSIOS     osmotic suction                                  hPa
//   PSITOT    total suction PSI + PSIOS                        hPa

#include "simulator/model/soil/salt.h"

#include <cmath>

#include "simulator/model/state.h"

namespace verda::soil {

float osmotic_suction(float ec) { return -15.99f + 424.6f * ec + 1.229f * (ec * ec); }

void day_salinity(State& S) {
  const int d = ix(S.CROPDAY);
  if (d == 1) {
    // The salts of the saturation extract concentrated into the water the
    // soil holds at PSIint.
    S.ECEDAY[1] = S.ECe;
    S.ECsw = S.ECe / std::pow(S.PSI, -S.GAM * std::log(S.PSI));
    S.ECSW[1] = S.ECsw;
    S.PSIOS = osmotic_suction(S.ECsw);
    S.PSITOT = S.PSI + S.PSIOS;
  } else {
    S.ECsw = S.ECSW[d];  // PSIOS and PSITOT as yesterday's balance left them
  }
}

void percolation_salt(State& S) { S.SALTPERC = S.ECSW[ix(S.CROPDAY)] * S.PERCOL * S.DT * S.SALTFAC; }

void capillary_salt(State& S) { S.SALTCAP = S.CAPRISE * S.DT * S.ECwg * S.SALTFAC; }

void salt_balance(State& S) {
  const int d = ix(S.CROPDAY);
  // Soil taken in by the deepening root zone, at the end-of-day moisture and
  // yesterday's soil-solution EC (element 0 is 0 on crop day 1).
  S.SALTEXT = (S.EQRD - S.EQRDprev) * S.ECSW[d - 1] * S.THETA * S.SALTFAC;
  // The surface storage infiltrates first; only the rest of the capacity
  // admits irrigation water.
  // (None when the storage alone fills the capacity: irrigation water brings
  // salt, it never takes any away.)
  if (S.IRR[d] + S.SS / S.DT > S.INFCAP)
    S.SALTIRR = std::fmax(S.INFCAP - S.SS / S.DT, 0.0f) * S.ECWIRR[d] * S.DT * S.SALTFAC;
  else
    S.SALTIRR = S.IRR[d] * S.ECWIRR[d] * S.DT * S.SALTFAC;
  if (d == 1) S.SALT = S.ECSW[1] * S.THETA * S.ROOTint * S.SALTFAC;
  S.DSALT = S.SALTEXT + S.SALTIRR + S.SALTPERC + S.SALTCAP;
  const float held = S.SALT;
  S.SALT = S.SALT + S.DSALT;
  S.SALTEXT = S.SALTIRR = S.SALTPERC = S.SALTCAP = 0;
  // Leaching at the start-of-day EC can take more salt than the zone holds;
  // the zone is then emptied, and the day's change is what it held.
  if (S.SALT < 0) {
    S.DSALT = -held;
    S.SALT = 0;
  }
  S.ECSW[d + 1] = S.SALT / (S.SALTFAC * S.EQRD * S.THETA);
  S.ECEDAY[d + 1] = std::floor(S.ECSW[d + 1] * 100 * S.THETA / S.SM0) / 100;
  S.PSIOS = osmotic_suction(S.ECSW[d + 1]);
  S.PSITOT = S.PSI + S.PSIOS;
}

}  // namespace verda::soil
