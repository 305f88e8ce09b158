// The worked soil, crop and scenario of the water balance tests, and a
// helper that runs the water balance day after day with set crop values,
// as the daily loop would (half the development step before the balance,
// half after it).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "simulator/model/procedures.h"
#include "simulator/model/soil/hydraulics.h"
#include "simulator/model/state.h"

namespace soil_test {

constexpr int FIRST_DAY = 100;  // day of the year of crop day 1

// Loam-like soil: SM0 0.45, GAM 0.0117, PSImax 100 hPa, K0 10 cm/d,
// ALFA 0.02 /hPa, AK 100, S0 5, Ktr 1.
inline void worked_soil(verda::SoilParameters& S) {
  S.SM0 = 0.45f;
  S.GAM = 0.0117f;
  S.PSImax = 100;
  S.K0 = 10;
  S.ALFA = 0.02f;
  S.AK = 100;
  S.S0 = 5;
  S.Ktr = 1;
}

// Weather of one day of the year.
inline void weather(verda::State& S, int day, float prec, float rha, float e0) {
  S.PREC[day] = prec;
  S.RHA[day] = rha;
  S.E0[day] = e0;
}

// The worked crop day 1: state as the start of run and the crop processes
// of the day leave it just before the water balance.
inline void worked_day(verda::State& S) {
  S = verda::State{};
  worked_soil(S);
  S.ROOTint = 10;
  S.ROOTmax = 100;
  S.DEVroot = 0.5f;
  S.PSIcrit = 15000;
  S.KEXT = 0.6f;
  S.SEED = 50;
  S.PSIint = 200;
  S.ASSC = 1;
  S.SSint = 0;
  S.ZTint = 150;
  S.WTMODE = verda::WaterTable::Variable;
  S.FALLOW = false;
  S.ECe = 2;
  S.ECwg = 1;
  // Start of run.
  S.THFAL = verda::soil::theta(S, 1000);
  S.PSI = S.PSIint;
  S.SS = S.SSint;
  S.ZT = S.ZTint;
  S.EQRD = S.ROOTint;
  S.CROPDAY = 1;
  S.DAY = FIRST_DAY;
  // The day.
  weather(S, FIRST_DAY, 1.5f, 0.6f, 0.5f);
  S.T24 = 20;
  S.LAI = 0.5f;
  S.RELDEV = 0.01f;
  S.DVR = 0.02f;
  S.TRPOT = 0.3f;
}

// Runs the water balance for `days` days from the present state (crop day 1
// with RELDEV already advanced, or a later day). Every day gets the weather
// of the first one unless `each_day`, called with the crop day just before
// the balance, changes it; `after` is called right after the balance. Stops
// early on a phreatic-level stop, and returns whether there was one.
inline bool run_days(verda::State& S, int days, const std::function<void(int)>& each_day = {},
                     const std::function<void(int)>& after = {}) {
  const float prec = S.PREC[FIRST_DAY], rha = S.RHA[FIRST_DAY], e0 = S.E0[FIRST_DAY];
  for (int k = 0; k < days; ++k) {
    const int day = verda::ix(S.DAY);
    weather(S, day, prec, rha, e0);
    if (k > 0) S.RELDEV = S.RELDEV + 0.5f * S.DVR;  // first half step
    if (each_day) each_day(verda::ix(S.CROPDAY));
    if (verda::water_balance(S)) return true;
    if (after) after(verda::ix(S.CROPDAY));
    S.RELDEV = S.RELDEV + 0.5f * S.DVR;  // second half step (growth)
    S.DAY = S.DAY + S.DT;
    S.CROPDAY = S.CROPDAY + S.DT;
  }
  return false;
}

}  // namespace soil_test
