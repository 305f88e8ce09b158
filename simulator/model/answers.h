// The checks of the inputs that the keyboard dialogue and a study share: the
// records of the crop and soil files, and the scenario's answers within the
// bounds of the physically possible beyond which the model would overflow.
#pragma once

#include <optional>
#include <string>

#include "simulator/model/state.h"

namespace verda {

// Why a crop or soil record cannot serve the model (empty when it can).
std::string crop_fault(const CropParameters& crop);
std::string soil_fault(const SoilParameters& soil);

namespace answers {

constexpr float SEED_MAX = 1e5f;     // kg dry matter/ha
constexpr float PSI_MIN = 0.1f;      // hPa, a millimetre of water: saturation
constexpr float PSI_MAX = 1e7f;      // hPa, beyond oven-dry soil
constexpr float WATER_MAX = 1000;    // cm of water stored or applied
constexpr float DEPTH_MAX = 1e5f;    // cm, a kilometre
constexpr float EC_MAX = 1000;       // mS/cm, some twenty times sea water

// The production situation of an answer's value: 1 is PS1, above 1 up to 2
// PS2; nothing else.
std::optional<Production> production(double value);

// A planting day within 1 to NDAYS, as the whole day it stands for (a
// fractional day would make the daily loop read the weather of day 0 after a
// change of year).
bool planting_day_within(double day, float NDAYS);
float planting_day(double day);

// A suction at which the soil would hold less than the water balance's
// floor of 0.01 (the soil solution's EC, ECe SM0 / theta(PSI), would grow
// beyond the float range).
bool drier_than_the_floor(const SoilParameters& soil, float psi);
bool initial_suction_within(float psi);

// The EC of the saturation extract as the model takes it: 0 or below is 0.1.
float saturation_extract_ec(float typed);

// An irrigation day in the crop cycle, 1 to NDAYS.
bool irrigation_day_within(float day, float NDAYS);
// Adds one application; two on the same crop day add their amounts, and the
// EC becomes the amount-weighted mean, so that IRR and IRRTOT agree.
void add_application(Irrigation& schedule, float day, float amount, float ec);

// The first answer of `m` outside what the dialogue accepts, as the name of
// the quantity and the reason ("SEED must lie within 0 to 100000"); none when
// all are accepted. The PS2 answers are checked only in PS2, against `soil`
// and the weather year's NDAYS.
struct Refusal {
  std::string name, reason;
};
std::optional<Refusal> refusal(const Management& m, float NDAYS, const SoilParameters& soil);
// The same for one irrigation application (crop day, net amount cm, ECw).
std::optional<Refusal> application_refusal(float day, float amount, float ec, float NDAYS);

}  // namespace answers
}  // namespace verda
