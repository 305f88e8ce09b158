// Checks of the crop and soil records and of the scenario's answers.
#include "simulator/model/answers.h"

#include <charconv>
#include <cmath>
#include <string>

#include "simulator/model/soil/hydraulics.h"

namespace verda {

// The faults that would make the model divide by zero or leave the range of
// numbers.
std::string crop_fault(const CropParameters& S) {
  if (!(S.NDEV >= 2 && S.NDEV <= MAXDEV) || S.NDEV != std::floor(S.NDEV))
    return "NDEV must be a whole number from 2 to 20";
  for (float v : {S.Tbase, S.HEATSUM, S.LEAFSPAN, S.Tlow, S.DEVroot, S.ROOTmax, S.ROOTint,
                  S.PSIcrit, S.SLAmax, S.SLAend, S.KEXT, S.CROPFAC, S.MAINTleaf, S.MAINTroot,
                  S.MAINTstem, S.MAINTso, S.FLOODTOL, S.CONVleaf, S.CONVroot, S.CONVstem,
                  S.CONVso})
    if (!std::isfinite(v)) return "a parameter is not a finite number";
  if (!(S.HEATSUM > 0)) return "HEATSUM must be above 0";
  if (!(S.KEXT > 0 && S.KEXT <= 10)) return "KEXT must lie above 0, up to 10";
  if (!(S.ROOTint > 0 && S.ROOTmax > 0)) return "ROOTint and ROOTmax must be above 0";
  // Bounds of the physically possible, beyond which the weights, the leaf
  // area or the transpiration overflow.
  for (float t : {S.Tbase, S.Tlow})
    if (!(t >= -100 && t <= 100)) return "Tbase and Tlow must lie within -100 to 100";
  for (float sla : {S.SLAmax, S.SLAend})
    if (!(sla >= 0 && sla <= 1000)) return "SLAmax and SLAend must lie within 0 to 1000";
  if (!(S.CROPFAC >= 0 && S.CROPFAC <= 10)) return "CROPFAC must lie within 0 to 10";
  for (float per_kg : {S.MAINTleaf, S.MAINTroot, S.MAINTstem, S.MAINTso, S.CONVleaf, S.CONVroot,
                       S.CONVstem, S.CONVso})
    if (!(per_kg >= 0 && per_kg <= 1))
      return "maintenance and conversion coefficients must lie within 0 to 1";
  for (int i = 1; i <= ix(S.NDEV); ++i) {
    if (i > 1 && !(S.DEVTAB[i] >= S.DEVTAB[i - 1])) return "DEVTAB must not decrease";
    if (!std::isfinite(S.DEVTAB[i])) return "DEVTAB must hold finite numbers";
    for (const DevTable* t : {&S.PFleaf, &S.PFroot, &S.PFstem, &S.PFso})
      if (!((*t)[i] >= 0 && (*t)[i] <= 1)) return "partitioning fractions must lie within 0 to 1";
  }
  return {};
}

// Numbers for which the soil's relations have no finite value over the
// moisture range the root zone is kept in (0.01 to SM0 - 0.04).
std::string soil_fault(const SoilParameters& S) {
  for (float v : {S.SM0, S.GAM, S.PSImax, S.K0, S.ALFA, S.AK, S.S0, S.Ktr})
    if (!std::isfinite(v)) return "A PARAMETER IS NOT A FINITE NUMBER";
  if (!(S.SM0 > 0.05f)) return "SM0 MUST EXCEED 0.05";
  // The suction of the driest root zone.
  if (!(S.GAM > 0) || !std::isfinite(soil::suction(S, 0.01f)))
    return "GAM IS TOO SMALL: NO FINITE SUCTION FOR A DRY SOIL";
  // Beyond 1 the soil solution of a nearly saturated start concentrates
  // beyond the float range (its EC grows as exp(GAM (ln PSI)^2)).
  if (!(S.GAM <= 1)) return "GAM MUST NOT EXCEED 1";
  if (!(S.PSImax > 0)) return "PSImax MUST BE POSITIVE";
  if (!(S.K0 > 0) || !(S.AK > 0)) return "K0 AND AK MUST BE POSITIVE";
  if (!(S.ALFA >= 0)) return "ALFA MUST NOT BE NEGATIVE";
  return {};
}

namespace answers {

std::optional<Production> production(double value) {
  if (value == 1) return Production::PS1;
  if (value > 1 && value <= 2) return Production::PS2;
  return std::nullopt;
}

bool planting_day_within(double day, float NDAYS) { return !(day < 1 || day > NDAYS); }

// The typed number is rounded, not its float: 100.50000001 is nearer 101,
// its float is 100.5.
float planting_day(double day) { return static_cast<float>(std::nearbyint(day)); }

bool drier_than_the_floor(const SoilParameters& soil, float psi) {
  return !(soil::theta(soil, psi) >= 0.01f);
}

bool initial_suction_within(float psi) { return psi >= PSI_MIN && psi <= PSI_MAX; }

float saturation_extract_ec(float typed) { return typed > 0 ? typed : 0.1f; }

bool irrigation_day_within(float day, float NDAYS) { return !(day > NDAYS) && day >= 1; }

void add_application(Irrigation& S, float day, float amount, float ec) {
  const int d = ix(day);
  const float before = S.IRR[d];
  const float total = before + amount;
  if (before == 0 || total == 0)
    S.ECWIRR[d] = ec;
  else
    S.ECWIRR[d] = (before * S.ECWIRR[d] + amount * ec) / total;
  S.IRR[d] = total;
  S.IRRTOT = S.IRRTOT + amount;
}

namespace {

std::string number(float v) {
  char buf[64];
  return {buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr};
}

std::optional<Refusal> outside(const char* name, float value, float low, float high) {
  if (value >= low && value <= high) return std::nullopt;
  return Refusal{name, std::string(name) + " must lie within " + number(low) + " to " +
                           number(high)};
}

}  // namespace

std::optional<Refusal> refusal(const Management& m, float NDAYS, const SoilParameters& soil) {
  if (!planting_day_within(m.PLANTDAY, NDAYS))
    return Refusal{"PLANTDAY", "PLANTDAY must lie within 1 to " + number(NDAYS)};
  if (auto r = outside("SEED", m.SEED, 0, SEED_MAX)) return r;
  if (auto r = outside("MORT", m.MORT, 0, 1)) return r;
  if (m.PS == Production::PS1) return std::nullopt;
  if (!(m.ECe <= EC_MAX)) return Refusal{"ECe", "ECe must not exceed " + number(EC_MAX)};
  if (auto r = outside("PSIint", m.PSIint, PSI_MIN, PSI_MAX)) return r;
  if (drier_than_the_floor(soil, m.PSIint))
    return Refusal{"PSIint", "PSIint is drier than the soil can hold"};
  if (auto r = outside("ASSC", m.ASSC, 0, WATER_MAX)) return r;
  if (auto r = outside("SSint", m.SSint, 0, m.ASSC)) return r;
  if (auto r = outside("ZTint", m.ZTint, -DEPTH_MAX, DEPTH_MAX)) return r;
  if (auto r = outside("ECwg", m.ECwg, 0, EC_MAX)) return r;
  return std::nullopt;
}

std::optional<Refusal> application_refusal(float day, float amount, float ec, float NDAYS) {
  if (!irrigation_day_within(day, NDAYS))
    return Refusal{"irrigation day", "an irrigation day must lie within 1 to " + number(NDAYS)};
  if (auto r = outside("irrigation amount", amount, -WATER_MAX, WATER_MAX)) return r;
  if (auto r = outside("ECw", ec, 0, EC_MAX)) return r;
  return std::nullopt;
}

}  // namespace answers
}  // namespace verda
