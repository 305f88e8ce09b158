// Daily weather file: the site and year dialogue that names it, and the
// loading of one year into the seven weather arrays.
//
//   SITE      site text as typed (drive, path, name stem)          -
//   YEAR      year as typed                                        -
//   YEARTXT   number text of YEAR without its sign position         -
//   WFILE     name of the file to load: SITE + YEARTXT + ".DAT"     -
//   WFILE1    the scenario's first-year file                        -
//   SITEYEAR  SITE + YEARTXT, shown by the run report               -
//   TMAX, TMIN  daily maximum, minimum air temperature              C
//   PREC      precipitation                                         cm/d
//   RHA       relative humidity of the air                          fraction
//   E0, ET0   Penman open-water evaporation, reference crop ET     cm/d
//   SUNH      bright sunshine                                       h/d
//   NDAYS     day number of the last day line: length of the year   d

#include <string>

#include "console/console.h"
#include "console/files.h"
#include "console/text.h"
#include "simulator/procedures.h"
#include "simulator/state.h"

namespace verda {

void site_and_year_dialogue() {
  do {
    con::cls();
    con::println();
    con::println();
    S.SITE = con::ask_text("    * SPECIFY THE NAME OF THE SITE (drv:name): ");
    con::println();
    S.YEAR = static_cast<float>(
        con::ask_number("    * SPECIFY THE YEAR AS IN THE FILE NAME (e.g. 88 or 1978): "));
    con::println();
    S.YEARTXT = con::number_text(S.YEAR).substr(1);
    S.WFILE = S.SITE + S.YEARTXT + ".DAT";
    S.SITEYEAR = S.SITE + S.YEARTXT;
    S.WFILE1 = S.WFILE;
  } while (con::ask_yes("    ==> DO YOU WISH TO CHANGE THIS FILE SPECIFICATION (Y/N) "));
}

namespace {

// A value the model's formulas cannot take (the long-wave loss raises the
// temperature to the fourth power; a negative humidity has no vapour
// pressure) ends the load with a message naming the value, the day and the
// file.
void check_range(const char* name, float value, float low, float high, int day) {
  if (!(value >= low && value <= high))
    con::fatal(std::string(name) + " " + con::number_form(value) + " of day " +
                   std::to_string(day) + " outside " + con::number_form(low) + " to " +
                   con::number_form(high),
               S.WFILE);
}

}  // namespace

void load_weather(bool clear_first) {
  if (clear_first) con::cls();
  con::InFile f(S.WFILE);
  S.WNAME = f.read_text();
  S.LAT = f.read_number();
  S.LON = f.read_number();
  S.ALT = f.read_number();
  S.NDAYS = 1;
  while (!f.eof()) {
    S.NDAYS = f.read_number();
    // The arrays have room for days 1 to 366 only.
    if (!(S.NDAYS > 0 && S.NDAYS < 367) || ix(S.NDAYS) < 1 || ix(S.NDAYS) > 366)
      con::fatal("Day number " + con::number_form(S.NDAYS) + " outside 1 to 366", S.WFILE);
    const int d = ix(S.NDAYS);
    S.TMAX[d] = f.read_number();
    S.TMIN[d] = f.read_number();
    S.PREC[d] = f.read_number();
    S.RHA[d] = f.read_number();
    S.E0[d] = f.read_number();
    S.SUNH[d] = f.read_number();
    S.ET0[d] = f.read_number();
    check_range("TMAX", S.TMAX[d], -100, 100, d);
    check_range("TMIN", S.TMIN[d], -100, 100, d);
    check_range("RHA", S.RHA[d], 0, 10, d);
  }
  f.close();
  con::cls();
}

// The file of the year after the one typed (the one change of year a run
// can make): SITE + number text of YEAR + 1 + ".DAT".
std::string next_year_file() {
  S.NEXTYEAR = S.YEAR + 1;
  return S.SITE + con::number_text(S.NEXTYEAR).substr(1) + ".DAT";
}

}  // namespace verda
