// Salt balance of the equivalent root zone, run at three points of the
// water balance.
#pragma once

#include "simulator/model/state.h"

namespace verda::soil {

// Osmotic suction of a soil solution of conductivity ec (mS/cm), hPa.
float osmotic_suction(float ec);
// The day's soil-solution EC (ECsw), PSIOS and PSITOT.
void day_salinity(State& S);
// Salt leaving with the day's percolation (SALTPERC).
void percolation_salt(State& S);
// Salt arriving with the day's capillary rise (SALTCAP).
void capillary_salt(State& S);
// Books the day's flows into SALT; tomorrow's ECSW, ECEDAY, PSIOS, PSITOT.
void salt_balance(State& S);

}  // namespace verda::soil
