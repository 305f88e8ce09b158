// The site and year dialogue that names the daily weather file, and the
// loading of one year.
//
//   SITE      site text as typed (drive, path, name stem)          -
//   YEAR      year as typed                                        -
//   YEARTXT   number text of YEAR without its sign position         -
//   WFILE     name of the file to load: SITE + YEARTXT + ".DAT"     -
//   WFILE1    the scenario's first-year file                        -
//   SITEYEAR  SITE + YEARTXT, shown by the run report               -
//   NEXTYEAR  YEAR + 1, the year of the change of year              -

#include <string>

#include "console/console.h"
#include "console/text.h"
#include "simulator/dialogue/dialogue.h"
#include "simulator/dialogue/library.h"
#include "simulator/io/readers.h"

namespace verda {

void site_and_year_dialogue(Session& D) {
  do {
    con::cls();
    con::println();
    con::println();
    D.SITE = con::ask_text("    * SPECIFY THE NAME OF THE SITE (drv:name): ");
    con::println();
    D.YEAR = static_cast<float>(
        con::ask_number("    * SPECIFY THE YEAR AS IN THE FILE NAME (e.g. 88 or 1978): "));
    con::println();
    D.YEARTXT = year_digits(D.YEAR);
    D.WFILE = weather_file_name(D.SITE, D.YEAR);
    D.SITEYEAR = D.SITE + D.YEARTXT;
    D.WFILE1 = D.WFILE;
  } while (con::ask_yes("    ==> DO YOU WISH TO CHANGE THIS FILE SPECIFICATION (Y/N) "));
}

void load_weather(Session& D, bool clear_first) {
  if (clear_first) con::cls();
  D.weather = library::or_fatal([&] { return read_weather(D.WFILE); });
  con::cls();
}

// The file of the year after the one typed (the one change of year a run
// can make).
std::string next_year_file(Session& D) {
  D.NEXTYEAR = D.YEAR + 1;
  return weather_file_name(D.SITE, D.NEXTYEAR);
}

}  // namespace verda
