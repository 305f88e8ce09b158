// The scenario driver: banner, the order of the set-up dialogues, the daily
// loop with its stop tests and the change of weather year, the stop screens
// and the end-of-scenario questions that decide what the next scenario keeps.
//
//   PSOPT      production-situation answer as typed; 1 is PS1, above 1 up to 2 PS2
//   FIRSTSCEN  1 until a second scenario is asked for
//   LASTPS1    1 after a PS1 scenario, until a PS2 scenario has chosen its soil
//   DAY        day of the year                                       d
//   CROPDAY    day in the crop cycle, 1 on the planting day           d
//   NCOLD      consecutive days with TMIN not above Tlow              d
//   NZT, NWET  consecutive days of zero transpiration, of wetness     d
//   NEWYEAR    1 once the run has crossed into the next weather year

#include <cmath>
#include <string>

#include "console/console.h"
#include "console/text.h"
#include "simulator/procedures.h"
#include "simulator/state.h"

namespace verda {
namespace {

constexpr float COLD_DAYS_TOLERATED = 10;
constexpr float FROST_LIMIT = -2;
constexpr float WET_DAYS_TOLERATED = 20;

bool is_ps1() { return con::text_to_number(S.PSOPT) == 1; }

void banner() {
  static const char* const lines[] = {
      "",
      "   ****************************************************************",
      "   ****************************************************************",
      "   **                                                            **",
      "   **      ░     ░   ░░░░░░░   ░░░░░░    ░░░░░░      ░░░         **",
      "   **      ░     ░   ░         ░     ░   ░     ░    ░   ░        **",
      "   **       ░   ░    ░░░░░     ░░░░░░    ░     ░   ░░░░░░░       **",
      "   **        ░ ░     ░         ░   ░     ░     ░   ░     ░       **",
      "   **         ░      ░░░░░░░   ░    ░░   ░░░░░░    ░     ░       **",
      "   **                                                            **",
      "   **                                                            **",
      "   **      A MODEL OF THE WATER-LIMITED PRODUCTION POTENTIAL     **",
      "   **       OF ANNUAL CROPS, WITH ATTENTION FOR SALT-STRESS.     **",
      "   **                                                            **",
      "   **  NOT FOR PRACTICAL APPLICATION: THIS MODEL IS STILL UNDER  **",
      "   **                    DEVELOPMENT !!                          **",
      "   **                                                            **",
      "   **                        Last modification: 26 November 1997 **",
      "   ****************************************************************",
      "   ****************************************************************",
      "",
  };
  con::cls();
  for (const char* line : lines) con::println(line);
  con::print("   Press any key");
  con::wait_any_key();
}

// ---- Production situation and soil -----------------------------------------

void production_situation() {
  for (;;) {
    con::cls();
    con::println();
    con::println();
    con::println("     WHICH PRODUCTION SITUATION DO YOU WISH TO ANALYSE ?");
    con::println();
    con::println();
    con::println("     1. The biophysical production potential (PS1)");
    con::println("     2. The water-limited production potential (PS2)");
    con::println();
    con::println();
    S.PSOPT = con::ask_text("     SELECT ONE OPTION AND PRESS 'ENTER' ");
    const double option = con::text_to_number(S.PSOPT);
    if (option >= 1 && option <= 2) break;
  }
  if (is_ps1()) {
    S.LASTPS1 = 1;
    return;
  }
  // The soil is chosen in the first scenario and after a PS1 scenario;
  // otherwise the user may keep the soil of the previous scenario.
  bool choose_soil = true;
  if (S.FIRSTSCEN == 0 && S.LASTPS1 == 1) {
    S.LASTPS1 = 0;
  } else if (S.FIRSTSCEN == 0) {
    con::cls();
    con::println();
    con::println();
    choose_soil = con::ask_yes("     DO YOU WISH TO SELECT ANOTHER SOIL (Y/N)");
  }
  if (choose_soil) soil_file_dialogue();
  ec_dialogue();
}

// ---- Stop screens ------------------------------------------------------------

void at(int row, const std::string& text) {
  con::locate(row, 10);
  con::print(text);
}

void stop_low_temperature() {
  con::cls();
  con::println_number(S.DAY);
  con::wait_any_key();
  con::cls();
  at(10, "THIS SCENARIO IS NOT VIABLE DUE TO LOW TEMPERATURES");
  at(12, "     CALCULATIONS TERMINATED. PRESS ANY KEY");
  con::wait_any_key();
}

void stop_year_on_field() {
  con::cls();
  at(10, "   CROP MORE THAN ONE YEAR ON THE FIELD");
  at(12, "   CALCULATIONS TERMINATED. PRESS ANY KEY");
  con::wait_any_key();
}

float zero_transpiration_limit() { return std::floor(S.PSIcrit / 1000 + 0.5f); }

// Stops 3 and 4: the produce and residue are those stored on the previous
// crop day, since the present day has not been stored yet.
void stop_perish(int stop) {
  const int before = ix(S.CROPDAY) - 1;
  con::cls();
  at(5, " CROP PERISHES AFTER " + con::screen_number(S.CROPDAY) + " DAYS AS A CONSEQUENCE OF");
  if (stop == 3)
    at(6, con::screen_number(zero_transpiration_limit()) +
              "CONSECUTIVE DAYS OF ZERO TRANSPIRATION");
  else
    at(6, " 20 CONSECUTIVE DAYS OF EXCESSIVE WETNESS");
  at(9, " THE STATE OF THE SYSTEM WHEN THE CROP DIED: ");
  at(10, std::string(48, '_'));
  con::println();
  at(12, " DAY IN THE YEAR:      " + con::screen_number(S.DAY));
  at(13, " RELATIVE DEVELOPMENT: " + con::screen_number(std::floor(100 * S.RELDEV) / 100));
  at(14, " ECONOMIC PRODUCE:     " + con::screen_number(std::floor(S.SSODAY[before])) + " kg/ha");
  at(15, " CROP RESIDUE:         " +
             con::screen_number(std::floor(S.TDMDAY[before] - S.SSODAY[before])) + " kg/ha");
  at(20, " CALCULATIONS TERMINATED. PRESS ANY KEY");
  con::wait_any_key();
}

void stop_drowned() {
  con::cls();
  at(5, " PHREATIC LEVEL RISES TO WITHIN THE EQUIVALENT ROOTING DEPTH");
  at(7, " CROP DROWNED; TRY ANOTHER SCENARIO");
  at(20, " CALCULATIONS TERMINATED. PRESS ANY KEY");
  con::wait_any_key();
}

// ---- The daily loop ------------------------------------------------------------

void change_of_year() {
  S.NEWYEAR = 1;
  S.DAY = S.DAY - S.NDAYS;
  S.NDAYSprev = S.NDAYS;
  S.WFILE = next_year_file();
  load_weather(false);
}

// One pass per simulated day, from planting to maturity or a stop.
void daily_loop() {
  const bool ps1 = is_ps1();
  for (;;) {
    daily_astronomy();
    const float tmin = S.TMIN[ix(S.DAY)];
    S.NCOLD = tmin > S.Tlow ? 0 : S.NCOLD + S.DT;
    if (S.NCOLD > COLD_DAYS_TOLERATED || (tmin < FROST_LIMIT && tmin < S.Tlow))
      return stop_low_temperature();
    canopy_energy_balance();
    canopy_correction();
    development_first_half();
    leaf_area();
    max_assimilation();
    canopy_assimilation();
    if (ps1) {
      S.CFWATER = 1;
      S.CFWDAY[ix(S.CROPDAY)] = 1;
    } else {
      water_balance();
      if (S.STOP == 5) return stop_drowned();
    }
    if (S.NZT >= zero_transpiration_limit() && S.SEED != 0) return stop_perish(3);
    if (S.FLOODTOL != 1 && S.NWET >= WET_DAYS_TOLERATED) return stop_perish(4);
    growth();
    if (S.RELDEV >= 1) return run_report();
    S.DAY = S.DAY + S.DT;
    if (S.DAY > S.NDAYS) change_of_year();
    S.CROPDAY = S.CROPDAY + S.DT;
    if (S.CROPDAY > S.NDAYS) return stop_year_on_field();
  }
}

// ---- End of scenario ---------------------------------------------------------

// What a new scenario starts from; the weather, the temperature histories,
// the crop and soil parameters and ECe are kept.
void reset_scenario() {
  S.DAY = S.PLANTDAY;
  S.CROPDAY = 1;
  S.RELDEV = 0;
  S.FIRSTSCEN = 0;
  for (float* v : {&S.NCOLD, &S.NZT, &S.NWET, &S.ROOTD, &S.NIRR, &S.IRRTOT, &S.TDRUN,
                   &S.T24RUN, &S.SALT, &S.SALTIRR, &S.SALTPERC, &S.SALTCAP, &S.SALTEXT,
                   &S.CAPQ, &S.CAPRATIO, &S.NCYCLE, &S.PSTEP, &S.NCFW, &S.CFWSUM})
    *v = 0;
  S.PSI = S.PSIint;
  S.ZT = S.ZTint;
  S.SS = S.SSint;
  S.EQRD = S.ROOTint;
  for (DayArray* a : {&S.SLEAFDAY, &S.LIVSDAY, &S.SROOTDAY, &S.SSTEMDAY, &S.SSODAY, &S.TDMDAY,
                      &S.LAIDAY, &S.DEVSUMDAY, &S.CFWDAY, &S.IRR, &S.ECWIRR, &S.ECSW,
                      &S.ECEDAY})
    a->fill(0);
  S.STOP = 0;
}

// Returns false when the user is done; otherwise sets `new_crop`.
bool another_scenario(bool& new_crop) {
  con::cls();
  con::println();
  con::println();
  if (!con::ask_yes("   ==> DO YOU WISH TO EXAMINE ANOTHER SCENARIO (Y/N) ")) {
    con::cls();
    con::println();
    con::locate(10, 10);
    con::println("THANK YOU FOR KEEPING THE COMPUTER ROOM CLEAN.");
    return false;
  }
  reset_scenario();
  con::println();
  const bool same_site = con::ask_yes("   ==> WILL THIS SCENARIO USE THE SAME SITE (Y/N) ");
  con::println();
  const bool same_crop = con::ask_yes("   ==> WILL THIS SCENARIO USE THE SAME CROP (Y/N) ");
  if (!same_site) {
    site_and_year_dialogue();
    load_weather(true);
  }
  if (S.NEWYEAR == 1) {
    S.WFILE = S.WFILE1;
    S.NEWYEAR = 0;
    load_weather(true);
  }
  new_crop = !same_crop;
  return true;
}

}  // namespace

void run_verda() {
  banner();
  S.FIRSTSCEN = 1;
  site_and_year_dialogue();
  load_weather(true);
  bool new_crop = true;
  do {
    if (new_crop) crop_file_dialogue();
    production_situation();
    initial_conditions_dialogue();
    start_of_run();
    daily_loop();
  } while (another_scenario(new_crop));
}

}  // namespace verda
