// Capillary rise from the water table into the equivalent root zone.
#pragma once

namespace verda::soil {

// Steady upward flux, cm/d (never negative), for root-zone suction psi (hPa)
// and a water table dz cm below the root zone's reference level, 0 < dz < psi.
// Leaves the last iterate and ratio in S.CAPQ and S.CAPRATIO.
float capillary_rise(float psi, float dz);

}  // namespace verda::soil
