// Daily water balance of the equivalent root zone (PS2): one well-mixed
// layer of depth EQRD under a thin drying surface layer and a store of
// ponded water, with a water table below. The root zone's moisture is
// carried from day to day as its suction PSI.
//
//   PSI       matric suction of the root zone                     hPa
//   SS        surface storage (ponded water)                      cm
//   ZT        depth of the water table                            cm
//   EQRD      equivalent rooting depth                            cm
//   ROOTD     actual rooting depth                                cm
//   NZT, NWET consecutive days of zero uptake capacity, of wetness d
//   CFWATER   actual / potential transpiration                    -
//   RHSOIL    relative humidity of soil air at PSITOT             fraction
//   EVS0      evaporation of the bare wet soil                    cm/d
//   EVSP      potential soil evaporation under the canopy         cm/d
//   PSIATM    suction equivalent of the air humidity              hPa
//   PSIMID    suction of the drying layer, mean of PSI and PSIATM hPa
//   PSIMIDT   mean of PSIATM and PSITOT                           hPa
//   RHMID     relative humidity at PSIMIDT                        fraction
//   KMID      conductivity at PSIMID (0 when PSIATM <= PSI)       cm/d
//   KPSI      conductivity at PSI                                 cm/d
//   ZEVAP     depth of the drying layer (0 without one)           cm
//   QLIQ      liquid supply from the root zone to the surface     cm/d
//   QVAP      vapour flow through the drying layer                cm/d
//   QSUP      the smaller of the two                              cm/d
//   THSURF    moisture of the drying layer                        fraction
//   THETA     moisture of the root zone                           fraction
//   DVAP      vapour transfer coefficient                         -
//   AIRF      air-filled pore term                                -
//   ESAT24    saturated vapour pressure at T24                    mbar
//   EVSA      actual soil evaporation                             cm/d
//   NETIN     net surface input                                   cm/d
//   WSURF     water of the drying layer plus the day's input      cm
//   WSUP      water offered for infiltration                      cm/d
//   INFCAP    infiltration capacity                               cm/d
//   SSFLOW    water leaving the surface storage (< 0: filling)    cm/d
//   RUNOFF    surface runoff                                      cm/d
//   INFIL     infiltration into the root zone                     cm/d
//   CAPRISE   capillary rise (>= 0)                               cm/d
//   PERCOL    percolation (<= 0, loss to the groundwater)         cm/d
//   THEQ      moisture in equilibrium with the water table        fraction
//   RPLANT, RSOIL  resistances of plant and soil                  -
//   TRW       uptake rate that soil and salinity allow            cm/d
//   TRA       actual transpiration                                cm/d
//   DTHETA    rate of change of THETA                             1/d
//   THFAL     moisture at 1000 hPa (subsoil kept through fallow,
//             set by the start of run)                           fraction
//   DZT       change of the water table                           cm

#include <cfloat>
#include <cmath>

#include "simulator/model/procedures.h"
#include "simulator/model/soil/capillary.h"
#include "simulator/model/soil/hydraulics.h"
#include "simulator/model/soil/salt.h"
#include "simulator/model/state.h"

namespace verda {
namespace {

using soil::conductivity;
using soil::theta;

// A computed drying layer thinner than this (a hundredth of a micrometre) is
// no layer: the vapour flow and the layer's moisture divide by its depth and
// overflow as it vanishes, and the day without a layer is their limit.
constexpr float ZEVAP_MIN = 1e-6f;

int today(const State& S) { return ix(S.CROPDAY); }
float rha(const State& S) { return S.RHA[ix(S.DAY)]; }

// Equivalent and actual rooting depth at the present RELDEV (always above 0
// here). A crop whose DEVroot is 0 or below has its roots at full depth
// from the start (the linear growth would divide by DEVroot).
void rooting_depths(State& S) {
  if (S.RELDEV <= S.DEVroot)
    S.EQRD = S.ROOTint + (0.5f * S.ROOTmax - S.ROOTint) * S.RELDEV / S.DEVroot;
  else
    S.EQRD = 0.5f * S.ROOTmax;
  if (S.DEVroot > 0)
    S.ROOTD = std::fmin(S.ROOTint + (S.ROOTmax - S.ROOTint) * S.RELDEV / S.DEVroot, S.ROOTmax);
  else
    S.ROOTD = S.ROOTmax;
}

// Evaporative demand at the surface and the drying layer. Returns whether a
// drying layer exists today: only when the air is drier than the soil air
// (PSIATM > PSI) and the demand EVSP + KMID is positive is its depth a
// positive number. Otherwise (air at least as humid as the soil, as on
// every day with RHA = 1; humid air over a saline root zone) there is none.
bool evaporative_demand(State& S) {
  S.RHSOIL = soil::rh(S.PSITOT, S.T24);
  S.EVS0 = rha(S) == 1 ? 0.0f : S.E0[ix(S.DAY)] * (S.RHSOIL - rha(S)) / (1 - rha(S));
  S.EVSP = std::exp(-S.LAI * S.KEXT) * S.EVS0;
  // A humidity of 0 or below in the weather file has no suction equivalent.
  S.PSIATM = soil::psiair(rha(S) > 0 ? rha(S) : 0.01f, S.T24);
  S.PSIMID = (S.PSI + S.PSIATM) / 2;
  S.PSIMIDT = (S.PSIATM + S.PSITOT) / 2;
  S.RHMID = soil::rh(S.PSIMIDT, S.T24);
  S.KMID = 0;
  S.ZEVAP = 0;
  bool layer = S.PSIATM > S.PSI;  // PSIMID > 0: K and theta defined there
  if (layer) {
    S.KMID = conductivity(S, S.PSIMID);
    layer = S.EVSP + S.KMID > 0;
  }
  if (layer) {
    S.ZEVAP = (S.PSIATM - S.PSI) * S.KMID / (S.EVSP + S.KMID);
    layer = S.ZEVAP >= ZEVAP_MIN;
    if (!layer) S.ZEVAP = 0;
  }
  S.KPSI = conductivity(S, S.PSI);
  return layer;
}

void start_rooting_depths(State& S) {
  S.EQRDprev = today(S) == 1 ? S.ROOTint : S.EQRD;
  S.ROOTDprev = S.ROOTD;
  rooting_depths(S);
}

// Actual soil evaporation EVSA, the smaller of demand and supply.
void soil_evaporation(State& S, bool layer) {
  // With the drying layer reaching down to the reference level of the root
  // zone (EQRD = ZEVAP) the liquid path has no length: the liquid supply sets
  // no limit, and the vapour flow decides.
  const float path = S.EQRD - S.ZEVAP;
  S.THETA = soil::start_moisture(S, S.PSI);
  S.DVAP = 0.0192f * S.T24 + 2.38f;
  S.ESAT24 = soil::esat(S.T24);
  if (layer) {
    S.THSURF = theta(S, S.PSIMID);
    S.AIRF = 0.9f * (S.SM0 - S.THSURF) - 0.1f;
    S.QVAP = (S.RHMID - rha(S)) * S.DVAP * S.AIRF * S.ESAT24 / S.ZEVAP;
    S.QLIQ = path != 0 ? ((S.PSIMID - S.PSI) / path - 1) * S.KPSI : S.QVAP;
    S.QSUP = std::fmin(S.QLIQ, S.QVAP);
  } else {
    // No drying layer: no vapour limit, and the layer's moisture is that of
    // the root zone.
    S.THSURF = S.THETA;
    S.AIRF = 0;
    S.QVAP = 0;
    S.QLIQ = ((S.PSIMID - S.PSI) / path - 1) * S.KPSI;
    S.QSUP = S.QLIQ;
  }
  S.EVSA = std::fmin(S.QSUP, S.EVSP);
  if (S.SS > 0) S.EVSA = S.EVSP;  // water standing on the surface
  if (S.EVSA < 0) S.EVSA = 0;
}

// Infiltration, surface storage and runoff.
void infiltration(State& S, bool layer) {
  S.NETIN = S.PREC[ix(S.DAY)] + S.IRR[today(S)] - S.EVSA;
  // Without a drying layer, or with one as deep as the root zone or deeper,
  // the whole positive net input is offered. Refilling so deep a layer would
  // swallow the day's rain or irrigation, and the layer's water is not
  // carried to the next day: it would leave the balance.
  const bool whole_input = !layer || S.ZEVAP >= S.EQRD;
  S.WSURF = whole_input ? S.NETIN * S.DT : S.ZEVAP * S.THSURF + S.NETIN * S.DT;
  if (whole_input) {
    S.WSUP = std::fmax(S.NETIN, 0.0f) / S.DT;
    S.THSURF = S.THETA;
  } else if (S.ZEVAP * S.THETA <= S.WSURF) {
    // The drying layer is refilled to the root zone's moisture; the rest
    // moves on.
    S.WSUP = (S.WSURF - S.ZEVAP * S.THETA) / S.DT;
    S.THSURF = S.THETA;
  } else {
    S.WSUP = 0;
    S.THSURF = S.THSURF + S.NETIN / S.ZEVAP;
  }
  S.INFCAP = soil::infcap(S, S.THSURF, S.DT);
  const float room = (S.ASSC - S.SS) / S.DT;
  if (S.WSUP == S.INFCAP) {
    S.SSFLOW = 0;
    S.RUNOFF = 0;
  } else if (S.WSUP < S.INFCAP) {  // the storage drains into the spare capacity
    S.SSFLOW = S.INFCAP - S.WSUP >= S.SS / S.DT ? S.SS / S.DT : S.INFCAP - S.WSUP;
    S.RUNOFF = 0;
  } else if (S.WSUP - S.INFCAP > room) {  // the excess overfills the storage
    S.SSFLOW = -room;
    S.RUNOFF = S.WSUP - S.INFCAP + S.SSFLOW;
  } else {
    S.SSFLOW = S.INFCAP - S.WSUP;
    S.RUNOFF = 0;
  }
  S.INFIL = S.SSFLOW - S.RUNOFF + S.WSUP;
}

// Percolation to or capillary rise from the water table, with the salt the
// flow carries. The flows are computed from the state at the start of the
// day and act for the whole day, so they drive the zone towards equilibrium
// with the water table (suction ZT - EQRD, moisture THEQ) and would carry it
// past: percolation at the conductivity of a wet zone drains it far drier,
// capillary rise over a short distance overfills it. Percolation takes at
// most the water the zone held above equilibrium at the start of the day;
// capillary rise is bounded once the day's other flows are known.
void groundwater_exchange(State& S) {
  const float dz = S.ZT - S.EQRD;
  S.CAPRISE = 0;
  S.PERCOL = 0;
  S.THEQ = theta(S, std::fmax(dz, 1.0f));
  if (S.ZT <= S.EQRD) return;
  if (dz >= S.PSI) {  // at or wetter than equilibrium with the water table
    S.KPSI = soil::conductivity_wet(S, S.PSI);
    if (S.PSI <= S.PSImax)
      S.PERCOL = S.K0 * std::exp(-S.ALFA * dz) - S.KPSI;
    else
      S.PERCOL = (S.PSI / dz - 1) * S.KPSI;
    const float above = std::fmax(S.THETA - S.THEQ, 0.0f) * S.EQRDprev / S.DT;
    if (S.PERCOL < -above) S.PERCOL = -above;
    soil::percolation_salt(S);
  } else {
    S.CAPRISE = soil::capillary_rise(S, S.PSI, dz).CAPRISE;
    soil::capillary_salt(S);
  }
}

// Transpiration under water and salt stress, the water correction factor
// and the stress-day counters. The two tests that sit on values the balance
// itself produces (a root zone held at the cap SM0 - 0.04 and brought back
// through its suction; PSITOT landing on PSIcrit) allow a few units in the
// last place, so that they give the result of exact arithmetic.
void transpiration(State& S) {
  S.RPLANT = 0.53f * S.PSIcrit + 680;
  S.RSOIL = 13 / (S.KPSI * S.EQRD);
  // A conductivity that underflows makes the soil resistance overflow: the
  // soil then conducts nothing worth counting, at the largest resistance.
  if (!std::isfinite(S.RSOIL)) S.RSOIL = FLT_MAX;
  S.TRW = (S.PSIcrit - S.PSITOT) / (S.RPLANT + S.RSOIL);
  if (S.TRW < 0 || soil::within_ulps(S.PSITOT, S.PSIcrit)) S.TRW = 0;

  const float cap = S.SM0 - 0.04f;
  if (S.THETA >= cap || soil::within_ulps(S.THETA, cap)) {  // waterlogged
    S.TRA = 0;
    S.NWET = S.NWET + S.DT;
  } else if (S.THETA > S.SM0 - 0.08f) {  // falling linearly across the band
    S.TRA = S.TRPOT * (cap - S.THETA) / 0.04f;
    S.NWET = 0;
  } else {
    S.TRA = std::fmin(S.TRPOT, S.TRW);
    S.NWET = 0;
  }
  if (S.LAI == 0) S.TRA = 0;
  S.NZT = S.TRW == 0 ? S.NZT + S.DT : 0;
  S.CFWATER = S.TRA / S.TRPOT;
  S.CFWDAY[today(S)] = S.CFWATER;
}

}  // namespace

bool fallow_subsoil(const State& S) { return S.FALLOW && S.ROOTD > 50 && S.ROOTD < 100; }

float fallow_water(const State& S) { return (S.ROOTD - S.ROOTDprev) * S.THFAL; }

namespace {

// The root zone's moisture at the end of the day from its start-of-day
// moisture `start`, the day's flows with the capillary rise `rise`, and the
// subsoil that kept its water through a fallow, which the roots reach
// between 50 and 100 cm.
float moisture_after(const State& S, float start, float rise) {
  float th = start + (rise + S.PERCOL - S.TRA + S.INFIL) / S.EQRD * S.DT;
  if (fallow_subsoil(S)) th = th + fallow_water(S) / S.EQRD;
  return th;
}

// The depth of the water table after an exchange x (cm, > 0 rise, < 0
// percolation) that leaves the zone at moisture theta_end. The table rises
// into, or falls out of, the soil between the zone and the table, which is
// no wetter than in equilibrium with it: right after a wetting the zone's
// own SM0 - THETA is small and a little drainage would throw the table far
// up.
float table_after(const State& S, float x, float theta_end) {
  if (S.WTMODE == WaterTable::Fixed) return S.ZT;
  return S.ZT + 2 * x * S.DT / (S.SM0 - std::fmin(theta_end, S.THEQ));
}

// Capillary rise over a short distance overfills the zone in a day, and the
// water table it comes from falls meanwhile. The rise therefore stops where
// zone and table meet in equilibrium: the zone's end-of-day moisture no
// wetter than theta at its distance to the table as the rise leaves it, and
// never above the cap SM0 - 0.04, so that none of it drains back the same
// day. When the computed rise would carry the zone past that point, the rise
// that just reaches it is found by halving; the zone's moisture is taken
// with it, and its salt booked again.
void bound_capillary_rise(State& S, float start) {
  const float rise = S.CAPRISE;
  if (rise <= 0) return;
  const auto past = [&](float c) {
    const float th = moisture_after(S, start, c);
    const float dz = table_after(S, c, th) - S.EQRD;
    return th > std::fmin(theta(S, std::fmax(dz, 1.0f)), S.SM0 - 0.04f);
  };
  if (!past(rise)) return;
  float within = 0, beyond = rise;
  if (!past(0)) {
    for (int i = 0; i < 40; ++i) {
      const float mid = (within + beyond) / 2;
      if (mid == within || mid == beyond) break;
      (past(mid) ? beyond : within) = mid;
    }
  }
  S.CAPRISE = within;
  S.THETA = moisture_after(S, start, within);
  soil::capillary_salt(S);
}

// End-of-day moisture of the root zone; water above the cap drains to the
// groundwater (without salt), and the moisture does not fall below 0.01.
void root_zone_moisture(State& S) {
  const float start = S.THETA;  // the start-of-day moisture
  S.THETA = moisture_after(S, start, S.CAPRISE);
  const float cap = S.SM0 - 0.04f;
  bound_capillary_rise(S, start);
  S.DTHETA = (S.CAPRISE + S.PERCOL - S.TRA + S.INFIL) / S.EQRD;  // with the rise taken
  if (S.THETA > cap) {
    S.PERCOL = S.PERCOL - (S.THETA - cap) * S.EQRD / S.DT;
    S.THETA = cap;
  }
  // Explicit daily drainage of a thin, wet root zone on a permeable soil can
  // take more than the zone holds. The floor's water is then taken back from
  // the percolation, with its salt, so that no water is created and the
  // water table rises only by the water that left.
  if (S.THETA < 0.01f) {
    if (S.PERCOL < 0) {
      S.PERCOL = std::fmin(S.PERCOL + ((0.01f - S.THETA) * S.EQRD) / S.DT, 0.0f);
      soil::percolation_salt(S);
    }
    S.THETA = 0.01f;
  }
}

// Percolation raises the water table and capillary rise lowers it, unless
// the table is fixed.
// Percolation raises the water table and capillary rise lowers it, unless
// the table is fixed. It moves towards the depth in equilibrium with the
// zone's new suction, EQRD + PSI, and stops there.
void water_table(State& S) {
  const float eq = S.EQRD + S.PSI;
  float zt = table_after(S, S.CAPRISE + S.PERCOL, S.THETA);
  if (zt < S.ZT && zt < eq) zt = std::fmin(eq, S.ZT);
  if (zt > S.ZT && zt > eq) zt = std::fmax(eq, S.ZT);
  S.DZT = zt - S.ZT;
  S.ZT = zt;
}

void surface_storage(State& S) {
  S.SS = S.SS - S.SSFLOW * S.DT;
  if (S.SS < 0) S.SS = 0;
}

}  // namespace

bool water_balance(State& S) {
  if (today(S) == 1) S.PSI = S.PSIint;
  soil::day_salinity(S);
  const bool layer = evaporative_demand(S);
  start_rooting_depths(S);
  soil_evaporation(S, layer);
  infiltration(S, layer);
  groundwater_exchange(S);
  transpiration(S);
  S.RELDEV = S.RELDEV + 0.5f * S.DVR;  // end-of-day development, for the rest of the step
  rooting_depths(S);
  root_zone_moisture(S);
  S.PSI = soil::suction(S, S.THETA);
  soil::salt_balance(S);
  water_table(S);
  if (S.ZT <= S.EQRD && S.SEED != 0) return true;  // phreatic level in the root zone
  surface_storage(S);
  S.RELDEV = S.RELDEV - 0.5f * S.DVR;
  return false;
}

}  // namespace verda
