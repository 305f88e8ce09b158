// The scenario driver: banner, the order of the set-up dialogues, the
// season with its progress line, the report or stop screen, and the
// end-of-scenario questions that decide what the next scenario keeps.
//
//   PSOPT      production-situation answer as typed; 1 is PS1, above 1 up to 2 PS2
//   FIRSTSCEN  1 until a second scenario is asked for
//   LASTPS1    1 after a PS1 scenario, until a PS2 scenario has chosen its soil
//   NEWYEAR    the weather loaded is the year after the scenario's first

#include <string>

#include "console/console.h"
#include "console/text.h"
#include "simulator/dialogue/dialogue.h"
#include "simulator/dialogue/library.h"
#include "simulator/model/answers.h"
#include "simulator/report/screens.h"

namespace verda {
namespace {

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

void production_situation(Session& D) {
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
    D.PSOPT = con::ask_text("     SELECT ONE OPTION AND PRESS 'ENTER' ");
    const auto situation = answers::production(con::text_to_number(D.PSOPT));
    if (!situation) continue;
    D.PS = *situation;
    break;
  }
  if (D.PS == Production::PS1) {
    D.LASTPS1 = 1;
    return;
  }
  // The soil is chosen in the first scenario and after a PS1 scenario;
  // otherwise the user may keep the soil of the previous scenario.
  bool choose_soil = true;
  if (D.FIRSTSCEN == 0 && D.LASTPS1 == 1) {
    D.LASTPS1 = 0;
  } else if (D.FIRSTSCEN == 0) {
    con::cls();
    con::println();
    con::println();
    choose_soil = con::ask_yes("     DO YOU WISH TO SELECT ANOTHER SOIL (Y/N)");
  }
  if (choose_soil) soil_file_dialogue(D);
  ec_dialogue(D);
}

// ---- The season ------------------------------------------------------------

// The progress line, overwritten at the same place every day.
void progress_line(const State& S, Outcome) {
  con::locate(10, 12);
  con::print("Processing interval number");
  con::println_number(S.CROPDAY);
}

// The start of run and the days from planting to maturity or a stop. At the
// change of year the next year's file is loaded (without clearing the screen
// first), as the dialogue's own weather.
void run_season(Session& D) {
  con::cls();
  auto next_year = [&D]() -> const WeatherYear& {
    D.NEWYEAR = true;
    D.WFILE = next_year_file(D);
    load_weather(D, false);
    return D.weather;
  };
  D.season.emplace(D.weather, D.crop, D.soil, D, next_year);
  const Outcome outcome = library::or_fatal([&] { return D.season->run(progress_line); });
  show(end_page(D.PSOPT, D.SITEYEAR, D.season->state(), outcome));
}

// ---- End of scenario ---------------------------------------------------------

// Returns false when the user is done; otherwise sets `new_crop`. The next
// scenario keeps the weather (unless a new site is chosen), the crop and soil
// and the answers; its irrigation schedule starts empty.
bool another_scenario(Session& D, bool& new_crop) {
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
  D.FIRSTSCEN = 0;
  static_cast<Irrigation&>(D) = Irrigation{};
  con::println();
  const bool same_site = con::ask_yes("   ==> WILL THIS SCENARIO USE THE SAME SITE (Y/N) ");
  con::println();
  const bool same_crop = con::ask_yes("   ==> WILL THIS SCENARIO USE THE SAME CROP (Y/N) ");
  if (!same_site) {
    site_and_year_dialogue(D);
    load_weather(D, true);
  }
  if (D.NEWYEAR) {
    D.WFILE = D.WFILE1;
    D.NEWYEAR = false;
    load_weather(D, true);
  }
  new_crop = !same_crop;
  return true;
}

}  // namespace

void run_verda(Session& D) {
  banner();
  D.FIRSTSCEN = 1;
  site_and_year_dialogue(D);
  load_weather(D, true);
  bool new_crop = true;
  do {
    if (new_crop) crop_file_dialogue(D);
    production_situation(D);
    initial_conditions_dialogue(D);
    run_season(D);
  } while (another_scenario(D, new_crop));
}

void run_verda() {
  Session D;
  run_verda(D);
}

}  // namespace verda
