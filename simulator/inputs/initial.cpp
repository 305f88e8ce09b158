// Initial conditions, irrigation schedule and the start of run.
//
//   PLANTDAY  day of the year of planting or emergence             d
//   SEED      seed or planting material                             kg DM/ha
//   MORT      mortality of the planting material                    fraction
//   PSIint    initial matric suction of the root zone               hPa
//   ASSC      actual surface storage capacity                       cm
//   SSint     initial surface storage                               cm
//   ZTint     initial depth of the water table                      cm
//   WTMODE    water table fixed ("F") or variable                   text
//   ECwg      EC of the groundwater                                 mS/cm
//   FALLOW    fallow before the crop cycle (Y/N)                    text
//   NIRR      number of irrigation applications                     -
//   IRR       net irrigation by crop day                            cm
//   ECWIRR    EC of the irrigation water by crop day                mS/cm
//   IRRTOT    sum of the amounts entered                            cm
//   PSIlimit  plausibility limit shown with the PSIint question     hPa
//   DMinit    initial crop dry matter                               kg/ha

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/text.h"
#include "simulator/procedures.h"
#include "simulator/soil/hydraulics.h"
#include "simulator/state.h"

namespace verda {
namespace {

float ask_float(const char* prompt) { return static_cast<float>(con::ask_number(prompt)); }

// Bounds of the physically possible for typed quantities whose excess would
// overflow the model (the crop's weights, the salt of the root zone): a value
// outside asks the same question again on the next line.
constexpr float SEED_MAX = 1e5f;     // kg dry matter/ha
constexpr float PSI_MIN = 0.1f;      // hPa, a millimetre of water: saturation
constexpr float PSI_MAX = 1e7f;      // hPa, beyond oven-dry soil
constexpr float WATER_MAX = 1000;    // cm of water stored or applied
constexpr float DEPTH_MAX = 1e5f;    // cm, a kilometre
constexpr float EC_MAX = 1000;       // mS/cm, some twenty times sea water

float ask_within(const char* prompt, float low, float high) {
  for (;;) {
    const float value = ask_float(prompt);
    if (value >= low && value <= high) return value;
  }
}

// The PS2 questions are asked unless the production-situation answer is
// exactly the text "1" (an answer such as 1.0 runs PS1 but still asks them).
bool asks_ps2_questions() { return S.PSOPT != "1"; }

void ask_planting() {
  for (;;) {
    con::cls();
    con::println();
    const double day = con::ask_number(" * SPECIFY THE (JULIAN) DAY OF PLANTING/EMERGENCE: ");
    if (day < 1 || day > S.NDAYS) continue;
    // A whole day: a fractional planting day would make the daily loop read
    // the weather of day 0 after a change of year. The typed number is
    // rounded, not its float: 100.50000001 is nearer 101, its float is 100.5.
    S.PLANTDAY = static_cast<float>(std::nearbyint(day));
    return;
  }
}

// In PS2 a suction at which the chosen soil would hold less than the
// water balance's floor of 0.01 is refused: the soil solution's EC, ECe SM0 /
// theta(PSI), would grow beyond the float range.
bool drier_than_the_floor(float psi) {
  if (!(con::text_to_number(S.PSOPT) > 1)) return false;  // PS1: no soil chosen
  return !(soil::theta(psi) >= 0.01f);
}

void ask_water_state() {
  do {
    con::println(" * SPECIFY THE INITIAL MATRIC SUCTION (PSIint, in hPa)");
    S.PSIlimit = std::min(0.5f * S.PSIcrit, 5000.0f);
    con::print("   (a value greater than");
    con::print_number(S.PSIlimit);
    con::print("cm seems not realistic): ");
    S.PSIint = ask_float("");
  } while (!(S.PSIint >= PSI_MIN && S.PSIint <= PSI_MAX) || drier_than_the_floor(S.PSIint));
  con::println();
  // A negative capacity would drain the storage into the soil every day, and
  // a storage outside the capacity would create water.
  S.ASSC = ask_within(" * SPECIFY THE ACTUAL SURFACE STORAGE CAPACITY (ASSC, in cm): ", 0,
                      WATER_MAX);
  con::println();
  S.SSint = ask_within(" * SPECIFY THE INITIAL SURFACE STORAGE (SSint, in cm): ", 0, S.ASSC);
  con::println();
  S.ZTint = ask_within(" * SPECIFY THE INITIAL WATER TABLE DEPTH (ZTint, in cm): ", -DEPTH_MAX,
                       DEPTH_MAX);
  con::println();
  S.WTMODE = con::ask_text(" * IS THE WATER TABLE AT FIXED DEPTH OR VARIABLE (F/V): ");
  con::println();
  S.ECwg = ask_within(" * SPECIFY THE ECw OF THE GROUNDWATER (ECw, in mS/cm); ", 0, EC_MAX);
  con::println();
}

void clear_schedule() {
  S.IRR.fill(0);
  S.ECWIRR.fill(0);
  S.IRRTOT = 0;
  S.NIRR = 0;
}

// The crop day of one application, within 1 to NDAYS.
float ask_irrigation_day(float k) {
  for (;;) {
    con::print("       On which day IN THE CROP CYCLE will application ");
    con::print_number(k);
    con::print("be given ");
    const float day = ask_float("");
    if (day > S.NDAYS)
      con::println("         Annual crops, please. Give a number < 365/366");
    else if (!(day >= 1))
      con::println("         The crop cycle starts on day 1.");
    else
      return day;
  }
}

// Adds one application; two on the same crop day add their amounts, and the
// EC becomes the amount-weighted mean, so that IRR and IRRTOT agree.
void add_application(float day, float amount, float ec) {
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

void ask_schedule() {
  for (;;) {
    con::cls();
    con::locate(2, 10);
    S.NIRR = ask_float("  HOW MANY TIMES WILL IRRIGATION WATER BE APPLIED ");
    con::println();
    const float applications = S.NIRR;
    for (float k = 1; k <= applications; k += 1) {
      const float day = ask_irrigation_day(k);
      con::print("       How many cm water (NET!) will be applied on day ");
      con::print_number(day);
      const float amount = ask_within("", -WATER_MAX, WATER_MAX);
      const float ec =
          ask_within("       Specify the ECw of the irrigation water (mS/cm) ", 0, EC_MAX);
      add_application(day, amount, ec);
      con::println();
    }
    con::println();
    if (!con::ask_yes("       ==> DO YOU WISH TO CHANGE THE ABOVE DATA (Y/N) ")) return;
    clear_schedule();
  }
}

}  // namespace

void initial_conditions_dialogue() {
  do {
    ask_planting();
    con::println();
    S.SEED = ask_within(" * HOW MUCH SEED OR PLANTING MATERIAL IS USED (kg dry matter per ha): ",
                        0, SEED_MAX);
    con::println();
    do {
      S.MORT = ask_float(" * SPECIFY THE MORTALITY OF THE SEED/PLANTING MATERIAL (0-1)");
    } while (S.MORT < 0 || S.MORT > 1);
    con::println();
    if (asks_ps2_questions()) ask_water_state();
    con::println();
  } while (con::ask_yes(" ==> DO YOU WISH TO CHANGE THESE VALUES (Y/N) "));
  if (!asks_ps2_questions()) return;
  con::println();
  S.FALLOW = con::ask_text(" ==> FALLOW BEFORE PRESENT CROP CYCLE (Y/N) ");
  con::println();
  if (con::ask_yes(" ==> WILL IRRIGATION BE APPLIED (Y/N) ")) ask_schedule();
}

void start_of_run() {
  con::cls();
  S.PI = 3.14159f;
  S.RAD = S.PI / 180;
  S.Q10 = 2;
  S.DT = 1;
  S.SALTFAC = 58.4f;
  S.LHVAP = 1e6f * 2.45f;
  S.SIGMA = 0.0047f;
  S.PSI = S.PSIint;
  S.SS = S.SSint;
  S.ZT = S.ZTint;
  S.REFL = 0.27f;
  S.EFF = 0.5f;
  S.DMinit = (1 - S.MORT) * 0.67f * S.SEED;
  S.HTC = 1e6f * 3;
  S.CROPDAY = 1;
  S.DAY = S.PLANTDAY;
  S.NEWYEAR = 0;
  S.SLEAF = S.PFleaf[1] * S.DMinit;
  S.SROOT = S.PFroot[1] * S.DMinit;
  S.SSTEM = S.PFstem[1] * S.DMinit;
  S.SSO = S.PFso[1] * S.DMinit;
  S.LIVSLEAF = S.SLEAF;
  S.RELDEV = 0;
  S.DVR = 0;
  S.DEVSUM = 0;
}

}  // namespace verda
