// Every member of verda::State, named once, group by group: F(name) a float,
// A(name) an array of floats, O(name) anything else (text, choices, flags,
// a base group). The checks below fail the build when a group has a member
// that its list lacks, so that the visitors see every float of the state.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "simulator/model/state.h"

#define VERDA_WEATHER_YEAR(F, A, O)                                                  \
  O(file) O(WNAME) F(LAT) F(LON) F(ALT) A(TMAX) A(TMIN) A(PREC) A(RHA) A(E0) A(SUNH) \
  A(ET0) F(NDAYS) O(SUPPLIED)

#define VERDA_CROP_PARAMETERS(F, A, O)                                                  \
  O(CROPNAME) O(PATHWAY) F(Tbase) F(HEATSUM) F(LEAFSPAN) F(Tlow) F(DEVroot) F(ROOTmax) \
  F(ROOTint) F(PSIcrit) F(SLAmax) F(SLAend) F(KEXT) F(CROPFAC) F(MAINTleaf)            \
  F(MAINTroot) F(MAINTstem) F(MAINTso) F(FLOODTOL) F(CONVleaf) F(CONVroot) F(CONVstem) \
  F(CONVso) A(CROPSPARE) F(NDEV) A(DEVTAB) A(PFleaf) A(PFroot) A(PFstem) A(PFso)

#define VERDA_SOIL_PARAMETERS(F, A, O) \
  O(SOILNAME) F(SM0) F(GAM) F(PSImax) F(K0) F(ALFA) F(AK) F(S0) F(Ktr) F(SOILSPARE)

#define VERDA_IRRIGATION(F, A, O) F(NIRR) F(IRRTOT) A(IRR) A(ECWIRR)

// The irrigation schedule is Management's base, one member of the aggregate.
#define VERDA_MANAGEMENT(F, A, O)                                                   \
  O(Irrigation) O(PS) F(PLANTDAY) F(SEED) F(MORT) F(ECe) F(PSIint) F(ASSC) F(SSint) \
  F(ZTint) O(WTMODE) F(ECwg) O(FALLOW) O(RULED) O(RULE)

// The fixed constants are static: no member of the state.
#define VERDA_CONSTANTS(F, A, O) F(DMinit) F(THFAL)

#define VERDA_DAY_RECORDS(F, A, O)                                                        \
  A(LAIDAY) A(SLEAFDAY) A(LIVSDAY) A(SROOTDAY) A(SSTEMDAY) A(SSODAY) A(TDMDAY) A(DEVSUMDAY) \
  A(CFWDAY) A(ECSW) A(ECEDAY) A(RULEIRR)

#define VERDA_STATES(F, A, O)                                                               \
  F(DAY) F(CROPDAY) F(NCOLD) F(NZT) F(NWET) F(NEWYEAR) F(NDAYSprev) F(RELDEV) F(DEVSUM)     \
  F(SLEAF) F(SROOT) F(SSTEM) F(SSO) F(LIVSLEAF) F(TDM) F(LAI) A(TDHIST) A(T24HIST) F(PSI) \
  F(SS) F(ZT) F(EQRD) F(ROOTD) F(CFWATER) F(SALT) F(PSIOS) F(PSITOT) F(NRULE) \
  F(IRRRULE) F(IRRrefill) F(LASTRULE)

#define VERDA_RATES(F, A, O)                                                                  \
  F(DEC) F(SINLD) F(COSLD) F(AOB) F(DAYL) F(SINBM) F(SC) F(ATMTR) F(FPAR) F(PARAV) F(RADEXT) \
  F(RGLOB) F(TSR) F(TSS) F(TAV) F(TAMPL) F(TPHASE) F(TDAY) F(TNIGHT) F(T24) F(ES) F(EA)      \
  F(RLWN) F(RNET) F(FINT) F(TREF) F(CFCOVER) F(TRPOT) F(TRAEST) F(LETR) F(DTCAN) F(NAVG)     \
  F(WSUM) F(TDRUN) F(AMAX) F(EKP) F(PGASS) F(DVR) F(SLA) F(GASS) F(FLEAF) F(FROOT) F(FSTEM)  \
  F(FSO) F(ASleaf) F(ASroot) F(ASstem) F(ASso) F(RMREFleaf) F(RMREFroot) F(RMREFstem)       \
  F(RMREFso) F(T24RUN) F(TEFF) F(RMleaf) F(RMroot) F(RMstem) F(RMso) F(NETleaf) F(NETroot)  \
  F(NETstem) F(NETso) F(GRleaf) F(GRroot) F(GRstem) F(GRso) F(DEVCUT) F(RHSOIL) F(EVS0)     \
  F(EVSP) F(PSIATM) F(PSIMID) F(PSIMIDT) F(RHMID) F(KMID) F(KPSI) F(ZEVAP) F(EQRDprev)      \
  F(ROOTDprev) F(QLIQ) F(QVAP) F(QSUP) F(THSURF) F(THETA) F(DVAP) F(AIRF) F(ESAT24) F(EVSA) \
  F(NETIN) F(WSURF) F(WSUP) F(INFCAP) F(SSFLOW) F(RUNOFF) F(INFIL) F(CAPRISE) F(PERCOL)     \
  F(RPLANT) F(RSOIL) F(TRW) F(TRA) F(THEQ) F(DTHETA) F(DZT) F(ECsw) F(SALTIRR) F(SALTPERC) \
  F(SALTCAP) F(SALTEXT) F(DSALT)

// The groups State is composed of, each with its list.
#define VERDA_STATE_GROUPS(G)                                                 \
  G(WeatherYear, VERDA_WEATHER_YEAR) G(CropParameters, VERDA_CROP_PARAMETERS) \
  G(SoilParameters, VERDA_SOIL_PARAMETERS) G(Irrigation, VERDA_IRRIGATION)    \
  G(Management, VERDA_MANAGEMENT) G(Constants, VERDA_CONSTANTS)               \
  G(DayRecords, VERDA_DAY_RECORDS) G(States, VERDA_STATES) G(Rates, VERDA_RATES)

namespace verda {

#define VERDA_NONE_(q)

// f(name, value) for every float of the state; St is State or const State.
template <class St, class F>
void for_each_scalar(St& S, F&& f) {
#define VERDA_VISIT_(q) f(#q, S.q);
#define VERDA_GROUP_(group, fields) fields(VERDA_VISIT_, VERDA_NONE_, VERDA_NONE_)
  VERDA_STATE_GROUPS(VERDA_GROUP_)
#undef VERDA_GROUP_
#undef VERDA_VISIT_
}

// f(name, elements) for every array of floats of the state, its elements as
// a std::span of float (of const float for a const State).
template <class St, class F>
void for_each_array(St& S, F&& f) {
#define VERDA_VISIT_(q) f(#q, std::span(S.q.data(), S.q.size()));
#define VERDA_GROUP_(group, fields) fields(VERDA_NONE_, VERDA_VISIT_, VERDA_NONE_)
  VERDA_STATE_GROUPS(VERDA_GROUP_)
#undef VERDA_GROUP_
#undef VERDA_VISIT_
}

// The names of the state's floats and array elements (as NAME[i]) that are
// NaN or infinite, each followed by a space; empty when all are finite.
inline std::string non_finite(const State& S) {
  std::string names;
  for_each_scalar(S, [&](const char* name, float v) {
    if (!std::isfinite(v)) names += std::string(name) + " ";
  });
  for_each_array(S, [&](const char* name, std::span<const float> a) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!std::isfinite(a[i])) names += std::string(name) + "[" + std::to_string(i) + "] ";
  });
  return names;
}

namespace state_fields {

// The number of members of an aggregate: the most initializers that it
// takes, each convertible to any type.
struct AnyMember {
  template <class T>
  operator T() const;
};
template <std::size_t>
using AnyMemberAt = AnyMember;
template <class T, std::size_t... I>
constexpr bool takes(std::index_sequence<I...>) {
  return requires { T{AnyMemberAt<I>{}...}; };
}
template <class T, std::size_t N = 0>
constexpr std::size_t member_count() {
  if constexpr (takes<T>(std::make_index_sequence<N + 1>{}))
    return member_count<T, N + 1>();
  else
    return N;
}

// No name twice, so that a repeated name cannot stand in for a missing one.
template <std::size_t N>
constexpr bool distinct(const std::string_view (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i + 1; j < N; ++j)
      if (names[i] == names[j]) return false;
  return true;
}

// Each listed name is a member of its group (sizeof fails to compile
// otherwise); a group whose list is short of its members fails the assertion.
#define VERDA_COUNT_(q) +(sizeof(group::q) > 0)
#define VERDA_CHECK_(G, fields)                                                          \
  namespace check_##G {                                                                  \
  using group = G;                                                                       \
  static_assert(member_count<G>() == 0 fields(VERDA_COUNT_, VERDA_COUNT_, VERDA_COUNT_), \
                "a member of " #G " is missing from its list, " #fields);                \
  }
VERDA_STATE_GROUPS(VERDA_CHECK_)
#undef VERDA_CHECK_
#undef VERDA_COUNT_

#define VERDA_NAME_(q) #q,
#define VERDA_NAMES_(group, fields) fields(VERDA_NAME_, VERDA_NAME_, VERDA_NAME_)
inline constexpr std::string_view NAMES[] = {VERDA_STATE_GROUPS(VERDA_NAMES_)};
#undef VERDA_NAMES_
#undef VERDA_NAME_
static_assert(distinct(NAMES), "a name is listed twice in simulator/model/state_fields.h");

// State's bases are the groups but Irrigation, which is Management's base.
#define VERDA_ONE_(group, fields) +1
static_assert(member_count<State>() == 0 VERDA_STATE_GROUPS(VERDA_ONE_) - 1,
              "a group of State is missing from VERDA_STATE_GROUPS");
#undef VERDA_ONE_

}  // namespace state_fields

#undef VERDA_NONE_

}  // namespace verda
