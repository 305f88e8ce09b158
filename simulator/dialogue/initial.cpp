// Initial conditions and irrigation schedule.
//
//   PLANTDAY  day of the year of planting or emergence             d
//   SEED      seed or planting material                             kg DM/ha
//   MORT      mortality of the planting material                    fraction
//   PSIint    initial matric suction of the root zone               hPa
//   ASSC      actual surface storage capacity                       cm
//   SSint     initial surface storage                               cm
//   ZTint     initial depth of the water table                      cm
//   WTMODE    water table fixed (typed "F" or "f") or variable      -
//   ECwg      EC of the groundwater                                 mS/cm
//   FALLOW    fallow before the crop cycle (typed Y or y)           -
//   NIRR      number of irrigation applications                     -
//   IRR       net irrigation by crop day                            cm
//   ECWIRR    EC of the irrigation water by crop day                mS/cm
//   IRRTOT    sum of the amounts entered                            cm
//   PSIlimit  plausibility limit shown with the PSIint question     hPa

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/text.h"
#include "simulator/dialogue/dialogue.h"
#include "simulator/model/answers.h"

namespace verda {
namespace {

using namespace answers;

float ask_float(const char* prompt) { return static_cast<float>(con::ask_number(prompt)); }

// A typed quantity whose excess would overflow the model (the crop's
// weights, the salt of the root zone): a value outside asks the same
// question again on the next line.
float ask_within(const char* prompt, float low, float high) {
  for (;;) {
    const float value = ask_float(prompt);
    if (value >= low && value <= high) return value;
  }
}

// The PS2 questions are asked unless the production-situation answer is
// exactly the text "1" (an answer such as 1.0 runs PS1 but still asks them).
bool asks_ps2_questions(const Session& D) { return D.PSOPT != "1"; }

void ask_planting(Session& D) {
  for (;;) {
    con::cls();
    con::println();
    const double day = con::ask_number(" * SPECIFY THE (JULIAN) DAY OF PLANTING/EMERGENCE: ");
    if (!planting_day_within(day, D.weather.NDAYS)) continue;
    D.PLANTDAY = planting_day(day);
    return;
  }
}

// In PS2 a suction at which the chosen soil would hold less than the water
// balance's floor is refused; in PS1 no soil is chosen.
bool drier_than_the_floor(const Session& D, float psi) {
  if (D.PS != Production::PS2) return false;
  return answers::drier_than_the_floor(D.soil, psi);
}

void ask_water_state(Session& D) {
  do {
    con::println(" * SPECIFY THE INITIAL MATRIC SUCTION (PSIint, in hPa)");
    D.PSIlimit = std::min(0.5f * D.crop.PSIcrit, 5000.0f);
    con::print("   (a value greater than");
    con::print_number(D.PSIlimit);
    con::print("cm seems not realistic): ");
    D.PSIint = ask_float("");
  } while (!initial_suction_within(D.PSIint) || drier_than_the_floor(D, D.PSIint));
  con::println();
  // A negative capacity would drain the storage into the soil every day, and
  // a storage outside the capacity would create water.
  D.ASSC = ask_within(" * SPECIFY THE ACTUAL SURFACE STORAGE CAPACITY (ASSC, in cm): ", 0,
                      WATER_MAX);
  con::println();
  D.SSint = ask_within(" * SPECIFY THE INITIAL SURFACE STORAGE (SSint, in cm): ", 0, D.ASSC);
  con::println();
  D.ZTint = ask_within(" * SPECIFY THE INITIAL WATER TABLE DEPTH (ZTint, in cm): ", -DEPTH_MAX,
                       DEPTH_MAX);
  con::println();
  D.WTMODE = water_table(con::ask_text(" * IS THE WATER TABLE AT FIXED DEPTH OR VARIABLE (F/V): "));
  con::println();
  D.ECwg = ask_within(" * SPECIFY THE ECw OF THE GROUNDWATER (ECw, in mS/cm); ", 0, EC_MAX);
  con::println();
}

// The crop day of one application, within 1 to NDAYS.
float ask_irrigation_day(const Session& D, float k) {
  for (;;) {
    con::print("       On which day IN THE CROP CYCLE will application ");
    con::print_number(k);
    con::print("be given ");
    const float day = ask_float("");
    if (day > D.weather.NDAYS)
      con::println("         Annual crops, please. Give a number < 365/366");
    else if (!(day >= 1))
      con::println("         The crop cycle starts on day 1.");
    else
      return day;
  }
}

void ask_schedule(Session& D) {
  for (;;) {
    con::cls();
    con::locate(2, 10);
    D.NIRR = ask_float("  HOW MANY TIMES WILL IRRIGATION WATER BE APPLIED ");
    con::println();
    const float applications = D.NIRR;
    for (float k = 1; k <= applications; k += 1) {
      const float day = ask_irrigation_day(D, k);
      con::print("       How many cm water (NET!) will be applied on day ");
      con::print_number(day);
      const float amount = ask_within("", -WATER_MAX, WATER_MAX);
      const float ec =
          ask_within("       Specify the ECw of the irrigation water (mS/cm) ", 0, EC_MAX);
      add_application(D, day, amount, ec);
      con::println();
    }
    con::println();
    if (!con::ask_yes("       ==> DO YOU WISH TO CHANGE THE ABOVE DATA (Y/N) ")) return;
    static_cast<Irrigation&>(D) = Irrigation{};
  }
}

}  // namespace

void initial_conditions_dialogue(Session& D) {
  do {
    ask_planting(D);
    con::println();
    D.SEED = ask_within(" * HOW MUCH SEED OR PLANTING MATERIAL IS USED (kg dry matter per ha): ",
                        0, SEED_MAX);
    con::println();
    do {
      D.MORT = ask_float(" * SPECIFY THE MORTALITY OF THE SEED/PLANTING MATERIAL (0-1)");
    } while (D.MORT < 0 || D.MORT > 1);
    con::println();
    if (asks_ps2_questions(D)) ask_water_state(D);
    con::println();
  } while (con::ask_yes(" ==> DO YOU WISH TO CHANGE THESE VALUES (Y/N) "));
  if (!asks_ps2_questions(D)) return;
  con::println();
  D.FALLOW = con::is_yes(con::ask_text(" ==> FALLOW BEFORE PRESENT CROP CYCLE (Y/N) "));
  con::println();
  if (con::ask_yes(" ==> WILL IRRIGATION BE APPLIED (Y/N) ")) ask_schedule(D);
}

}  // namespace verda
