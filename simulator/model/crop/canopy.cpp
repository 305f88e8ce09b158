// Canopy temperature and potential transpiration: a daily energy balance of
// the canopy gives the excess of canopy over air temperature in daylight,
// which corrects the day's entry of the daytime-temperature history; the same
// balance yields the crop's potential transpiration.
//
//   TDHIST[DAY]  daytime air temperature, canopy-corrected here      C
//   RHA, SUNH    relative humidity; sunshine of the day              fraction, h
//   ET0, E0      Penman reference crop, open-water evaporation       cm/d
//   DAYL, RGLOB, TNIGHT  day length, global radiation, night mean    h, J/m2/d, C
//   KEXT, CROPFAC, SLAmax  extinction coefficient, crop factor of a
//                closed canopy, specific leaf area of the young crop -, -, m2/kg
//   LIVSLEAF     dry weight of living leaves                         kg/ha
//   LAI          leaf area index of the previous day                 m2/m2
//   CFWATER      water correction factor of the previous day         fraction
//   REFL, SIGMA  crop reflection; net long-wave radiation constant   -, J/m2/d/K4
//   LHVAP, HTC   latent heat of vaporisation; canopy-air heat
//                transfer coefficient                                J/kg, J/m2/d/K
//   ES, EA       saturated and actual vapour pressure                mbar
//   RLWN         net long-wave radiation loss                        J/m2/d
//   RNET         net radiation, then the part the canopy absorbs     J/m2/d
//   FINT         fraction of radiation intercepted                   fraction
//   TREF         transpiration demand of a closed canopy             cm/d
//   CFCOVER      crop factor at the present cover                    -
//   TRPOT        potential transpiration, at least 0.01              cm/d
//   TRAEST       estimate of the actual transpiration                cm/d
//   LETR         latent heat used by that transpiration              J/m2/d
//   DTCAN        excess of canopy over air temperature in daylight   K
//   T24, T24HIST 24-hour mean temperature; its history by day        C

#include <cmath>

#include "simulator/model/procedures.h"
#include "simulator/model/state.h"

namespace verda {

void canopy_energy_balance(State& S) {
  const int d = ix(S.DAY);
  const float td = S.TDHIST[d];  // still the air value
  S.ES = 6.11f * std::exp(17.4f * td / (td + 239));
  S.EA = S.RHA[d] * S.ES;
  // Without daylight the sunshine ratio is taken as 0.
  const float sunshine = S.DAYL > 0 ? 0.9f * S.SUNH[d] / S.DAYL : 0;
  S.RLWN = std::pow(td + 273, 4.0f) * (0.56f - 0.079f * std::sqrt(S.EA)) * (0.1f + sunshine) *
           S.SIGMA;
  S.RNET = ((1 - S.REFL) * S.RGLOB - S.RLWN) * S.DT;
  // On the first crop day nothing is left from yesterday: the leaf area of
  // the initial leaves and no water stress.
  if (S.CROPDAY == 1) {
    S.LAI = S.LIVSLEAF * S.SLAmax * 0.0001f;
    S.CFWATER = 1;
  }
  S.FINT = 1 - std::exp(-S.KEXT * S.LAI);
  S.RNET = S.RNET * S.FINT;
  S.TREF = S.ET0[d] - 0.05f * S.E0[d];
  S.CFCOVER = (S.CROPFAC - 1) * S.FINT + 1;
  S.TRPOT = S.TREF * S.FINT * S.CFCOVER;
  if (!(S.TRPOT > 0)) S.TRPOT = 0.01f;
  S.TRAEST = S.TRPOT * S.CFWATER;
  S.LETR = 10 * S.TRAEST * S.DT * S.LHVAP;  // 10: cm of water to kg/m2
  S.DTCAN = (S.RNET - S.LETR) / S.HTC;
}

void canopy_correction(State& S) {
  const int d = ix(S.DAY);
  S.TDHIST[d] = S.TDHIST[d] + S.DTCAN;
  day_mean_temperature(S);
  S.T24HIST[d] = S.T24;
}

}  // namespace verda
