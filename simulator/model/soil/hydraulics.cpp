// Soil hydraulic relations of the chosen soil texture class.
//
//   SM0     moisture content at saturation              volume fraction
//   GAM     shape factor of the suction-moisture curve  -
//   PSImax  suction where the conductivity changes form hPa
//   K0      conductivity at zero suction                cm/d
//   ALFA    decay of the conductivity below PSImax      1/hPa
//   AK      coefficient of the conductivity above PSImax  cm/d hPa^1.4
//   S0      sorptivity of the dry soil                  cm/d^0.5
//   Ktr     steady infiltration rate of wetted soil     cm/d
//   DT      time step                                   d

#include "simulator/model/soil/hydraulics.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace verda::soil {

float start_moisture(const SoilParameters& soil, float psi) {
  return psi <= 5 ? soil.SM0 - 0.01f : theta(soil, psi);
}

float theta(const SoilParameters& soil, float psi) {
  return soil.SM0 * std::pow(psi, -soil.GAM * std::log(psi));
}

float suction(const SoilParameters& soil, float theta) {
  return std::exp(std::pow(std::log(soil.SM0 / theta) / soil.GAM, 0.5f));
}

float conductivity(const SoilParameters& soil, float psi) {
  if (psi < soil.PSImax) return soil.K0 * std::exp(-soil.ALFA * psi);
  return soil.AK * std::pow(psi, -1.4f);
}

float conductivity_wet(const SoilParameters& soil, float psi) {
  if (psi <= soil.PSImax) return soil.K0 * std::exp(-soil.ALFA * psi);
  return soil.AK * std::pow(psi, -1.4f);
}

// pow(1, y) is exactly 1: the daily step needs no power.
float infcap(const SoilParameters& soil, float ths, float DT) {
  const float per_step = DT == 1 ? 1.0f : std::pow(DT, -0.5f);
  return 0.5f * soil.S0 * (1 - ths / soil.SM0) * per_step + soil.Ktr;
}

float rh(float psi, float t) { return std::exp(1e-4f / (273 + t) * -2.1649f * psi); }

float psiair(float rh, float t) { return (273 + t) * 1e4f * std::log(rh) / -2.1649f; }

float esat(float t) { return 6.11f * std::exp(17.4f * t / (239 + t)); }

// The unit in the last place of |b|: the next float above it is the one
// whose bits are one more (for infinity and NaN the ulp is NaN, as with
// nextafter, and nothing is within it).
bool within_ulps(float a, float b, int ulps) {
  const float mag = std::fabs(b);
  const float ulp = std::bit_cast<float>(std::bit_cast<std::uint32_t>(mag) + 1) - mag;
  return std::fabs(a - b) <= static_cast<float>(ulps) * ulp;
}

}  // namespace verda::soil
