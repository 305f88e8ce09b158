// Growth, development and partitioning: the development clock driven by the
// 24-hour temperature above a base, the specific leaf area and leaf area
// index, the partitioning of the day's assimilates over the organs by
// development stage, maintenance respiration referred to the recent mean
// temperature, conversion into dry matter, and the death of leaves that have
// outlived their span.
//
//   Tbase, HEATSUM, LEAFSPAN  base temperature; temperature sum to
//            maturity; life span of leaves                      C, C.d, C.d
//   SLAmax, SLAend  specific leaf area, young crop and at maturity  m2/kg
//   MAINTleaf ... MAINTso  maintenance coefficients               kg CH2O/kg/d
//   CONVleaf ... CONVso    conversion efficiencies                kg DM/kg CH2O
//   NDEV, DEVTAB, PFleaf ... PFso  partitioning tables by development  -
//   Q10      factor of maintenance per 10 C                       -
//   T24      24-hour mean temperature of the day                  C
//   PGASS    gross CO2 assimilation of the canopy                 kg CO2/ha/d
//   CFWATER  water correction factor of the day                   fraction
//   DVR      development rate                                     1/d
//   RELDEV   relative development, 0 at planting, 1 at maturity   -
//   DEVSUM   sum of the development rates since planting          -
//   SLA      specific leaf area of the day                        m2/kg
//   LAI      leaf area index                                      m2/m2
//   GASS     gross assimilation as carbohydrate                   kg CH2O/ha/d
//   FLEAF ... FSO     fractions of GASS per organ                  -
//   ASleaf ... ASso   assimilates per organ                        kg CH2O/ha/d
//   RMREFleaf ... RMREFso  maintenance at the recent mean temperature  kg CH2O/ha/d
//   T24RUN   running mean of T24HIST                              C
//   TEFF     temperature factor of maintenance                    -
//   RMleaf ... RMso   maintenance respiration                      kg CH2O/ha/d
//   NETleaf ... NETso net assimilates                              kg CH2O/ha/d
//   GRleaf ... GRso   growth rates                                 kg DM/ha/d
//   SLEAF, SROOT, SSTEM, SSO  dry weights; SLEAF counts dead leaves  kg/ha
//   LIVSLEAF dry weight of living leaves                          kg/ha
//   DEVCUT   development sum up to which leaves formed are dead   -
//   TDM      total dry matter                                     kg/ha
//   LAIDAY, SLEAFDAY, SROOTDAY, SSTEMDAY, SSODAY, LIVSDAY, TDMDAY,
//   DEVSUMDAY  the day's state by crop day

#include <algorithm>
#include <cmath>

#include "simulator/model/crop/running_mean.h"
#include "simulator/model/procedures.h"
#include "simulator/model/state.h"

namespace verda {
namespace {

// The organ fractions at the mid-day development stage. From relative
// development 1 on the last row holds; below the first row, or from the last
// row on while still below 1, the nearest row's fractions are taken.
void partitioning(State& S) {
  const int n = ix(S.NDEV);
  const float r = S.RELDEV;
  int row = 0;       // a row to take as it stands
  int interval = 0;  // or the lower row of the interval to interpolate in
  if (r >= 1 || r >= S.DEVTAB[n])
    row = n;
  else if (r < S.DEVTAB[1])
    row = 1;
  else
    for (int i = 1; i < n; ++i)
      if (S.DEVTAB[i] <= r && r < S.DEVTAB[i + 1]) interval = i;

  auto fraction = [&](const DevTable& pf) {
    if (row > 0) return pf[row];
    const int i = interval;
    return pf[i] + (r - S.DEVTAB[i]) * (pf[i + 1] - pf[i]) / (S.DEVTAB[i + 1] - S.DEVTAB[i]);
  };
  S.FLEAF = fraction(S.PFleaf);
  S.FROOT = fraction(S.PFroot);
  S.FSTEM = fraction(S.PFstem);
  S.FSO = fraction(S.PFso);
}

void maintenance(State& S) {
  S.RMREFleaf = S.MAINTleaf * S.LIVSLEAF;  // dead leaves do not respire
  S.RMREFroot = S.MAINTroot * S.SROOT;
  S.RMREFstem = S.MAINTstem * S.SSTEM;
  S.RMREFso = S.MAINTso * S.SSO;
  S.T24RUN = crop::running_mean(S, S.T24HIST);
  S.TEFF = std::pow(S.Q10, (S.T24 - S.T24RUN) / 10);
  S.RMleaf = S.RMREFleaf * S.TEFF;
  S.RMroot = S.RMREFroot * S.TEFF;
  S.RMstem = S.RMREFstem * S.TEFF;
  S.RMso = S.RMREFso * S.TEFF;
}

// A negative net amount takes dry matter away; no weight is limited.
void integration(State& S, int cd) {
  S.NETleaf = S.ASleaf - S.RMleaf;
  S.NETroot = S.ASroot - S.RMroot;
  S.NETstem = S.ASstem - S.RMstem;
  S.NETso = S.ASso - S.RMso;
  S.GRleaf = S.NETleaf * S.CONVleaf * S.DT;
  S.GRroot = S.NETroot * S.CONVroot * S.DT;
  S.GRstem = S.NETstem * S.CONVstem * S.DT;
  S.GRso = S.NETso * S.CONVso * S.DT;
  S.SLEAF = S.SLEAF + S.GRleaf;
  S.SROOT = S.SROOT + S.GRroot;
  S.SSTEM = S.SSTEM + S.GRstem;
  S.SSO = S.SSO + S.GRso;
  S.SLEAFDAY[cd] = S.SLEAF;
  S.SROOTDAY[cd] = S.SROOT;
  S.SSTEMDAY[cd] = S.SSTEM;
  S.SSODAY[cd] = S.SSO;
}

// Leaves live for LEAFSPAN degree-days: those formed up to the crop day on
// which the development sum first reached DEVCUT are dead. The development
// sums by crop day never decrease (DVR is never negative) and start from 0
// in element 0, so the crop day d with DEVSUMDAY[d] >= DEVCUT >
// DEVSUMDAY[d - 1] is the first one at or above DEVCUT, if any: it is found
// by halving instead of a scan of every day.
void leaf_death(State& S, int cd) {
  S.DEVSUM = S.DEVSUM + S.DVR;
  S.DEVSUMDAY[cd] = S.DEVSUM;
  if (S.LEAFSPAN / S.HEATSUM >= S.DEVSUM) {
    S.LIVSLEAF = S.SLEAF;
  } else {
    S.DEVCUT = S.DEVSUM - S.LEAFSPAN / S.HEATSUM;
    const float* first = S.DEVSUMDAY.data() + 1;
    const int d = static_cast<int>(std::lower_bound(first, first + cd, S.DEVCUT) - first) + 1;
    if (d <= cd && S.DEVSUMDAY[d - 1] < S.DEVCUT) S.LIVSLEAF = S.SLEAFDAY[cd] - S.SLEAFDAY[d];
  }
  if (S.LIVSLEAF < 0) S.LIVSLEAF = 0;
  S.LIVSDAY[cd] = S.LIVSLEAF;
}

}  // namespace

// There is no photoperiod response: day length acts only through T24.
void development_first_half(State& S) {
  S.DVR = (S.T24 - S.Tbase) * S.DT / S.HEATSUM;
  if (S.DVR < 0) S.DVR = 0;
  S.RELDEV = S.RELDEV + 0.5f * S.DVR;
  // Only a cold first day leaves 0 here; the 0.01 keeps ln(RELDEV) finite
  // and stays in RELDEV for the rest of the cycle.
  if (S.RELDEV == 0) S.RELDEV = 0.01f;
}

// LIVSLEAF is still the weight at the end of the previous day.
void leaf_area(State& S) {
  S.SLA = S.SLAend - 0.5f * (S.SLAmax - S.SLAend) * std::log(S.RELDEV);
  if (S.SLA > S.SLAmax) S.SLA = S.SLAmax;
  S.LAI = S.LIVSLEAF * S.SLA * 0.0001f;
  S.LAIDAY[ix(S.CROPDAY)] = S.LAI;
}

// RELDEV is the mid-day value here; the second half step follows growth.
void growth(State& S) {
  const int cd = ix(S.CROPDAY);
  S.GASS = S.PGASS * 0.6818182f * S.CFWATER;  // 30/44: CO2 to CH2O
  partitioning(S);
  S.ASleaf = S.GASS * S.FLEAF;
  S.ASroot = S.GASS * S.FROOT;
  S.ASstem = S.GASS * S.FSTEM;
  S.ASso = S.GASS * S.FSO;
  maintenance(S);
  integration(S, cd);
  S.RELDEV = S.RELDEV + 0.5f * S.DVR;
  leaf_death(S, cd);
  S.TDM = S.SLEAF + S.SROOT + S.SSTEM + S.SSO;
  S.TDMDAY[cd] = S.TDM;
}

}  // namespace verda
