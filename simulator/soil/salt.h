// Salt balance of the equivalent root zone, run at three points of the
// water balance.
#pragma once

namespace verda::soil {

// Osmotic suction of a soil solution of conductivity ec (mS/cm), hPa.
float osmotic_suction(float ec);
// The day's soil-solution EC (S.ECsw), S.PSIOS and S.PSITOT.
void day_salinity();
// Salt leaving with the day's percolation (S.SALTPERC).
void percolation_salt();
// Salt arriving with the day's capillary rise (S.SALTCAP).
void capillary_salt();
// Books the day's flows into S.SALT; tomorrow's ECSW, ECEDAY, PSIOS, PSITOT.
void salt_balance();

}  // namespace verda::soil
