// Capillary rise from the water table into the equivalent root zone.
#pragma once

#include "simulator/model/state.h"

namespace verda::soil {

struct CapillaryRise {
  float CAPRISE;   // the rise, CAPQ or 0 when CAPQ is negative, cm/d
  float CAPQ;      // the flux after the last pass, cm/d
  float CAPRATIO;  // the ratio of height to dz of the last pass
};

// Steady upward flux for root-zone suction psi (hPa) and a water table dz cm
// below the root zone's reference level, 0 < dz < psi.
CapillaryRise capillary_rise(const SoilParameters& soil, float psi, float dz);

}  // namespace verda::soil
