// The soil's hydraulic relations: moisture from suction and back, the
// unsaturated conductivity, the infiltration capacity of the surface, the
// humidity of soil air and the saturated vapour pressure. Pure functions of
// their arguments and of the chosen soil; none keeps state.
//
//   psi    matric (or total) suction                      hPa (cm of water)
//   theta  moisture content                               volume fraction
//   t      temperature                                    C
//   rh     relative humidity                              fraction
#pragma once

#include "simulator/model/state.h"

namespace verda::soil {

// Moisture content at suction psi > 0: SM0 * psi^(-GAM ln psi).
float theta(const SoilParameters& soil, float psi);
// The moisture the root zone starts a day from at its carried suction psi:
// theta(psi), or SM0 - 0.01 when psi is 5 hPa or less.
float start_moisture(const SoilParameters& soil, float psi);
// Suction at moisture content 0 < theta <= SM0: exp(sqrt(ln(SM0/theta)/GAM)).
float suction(const SoilParameters& soil, float theta);
// Conductivity, cm/d: K0 exp(-ALFA psi) below PSImax, AK psi^-1.4 from PSImax on.
float conductivity(const SoilParameters& soil, float psi);
// The same with the exponential form also at psi = PSImax (percolation).
float conductivity_wet(const SoilParameters& soil, float psi);
// Infiltration capacity of the surface at top-layer moisture ths, cm/d, for
// the time step DT.
float infcap(const SoilParameters& soil, float ths, float DT);
// Relative humidity of soil air at suction psi (Kelvin relation).
float rh(float psi, float t);
// Suction equivalent of an air humidity rh, hPa (0 for rh = 1).
float psiair(float rh, float t);
// Saturated vapour pressure, mbar.
float esat(float t);

// True when a and b differ by at most `ulps` units in the last place of b:
// for the tests that sit exactly on values the balance itself produces.
bool within_ulps(float a, float b, int ulps = 4);

}  // namespace verda::soil
