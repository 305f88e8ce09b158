// STATFIND's dialogue and the selection by coordinate box.

#include "selector/statfind.h"

#include "console/console.h"
#include "console/files.h"
#include "console/replacing_file.h"

namespace statfind {

State S;

namespace {

// One question of two numbers at a fixed place, asked again there while the
// minimum exceeds the maximum. The values are held in single precision, like
// the coordinates they are compared with.
void ask_range(int row, const char* prompt, float& lo, float& hi) {
  do {
    con::locate(row, 7);
    double first = 0, second = 0;
    con::ask_two_numbers(prompt, first, second);
    lo = static_cast<float>(first);
    hi = static_cast<float>(second);
  } while (lo > hi);
}

}  // namespace

void banner() {
  static const char* const lines[] = {
      "**********************************************************************",
      "**                                                                  **",
      "**                          STATFIND                                **",
      "**                                                                  **",
      "** Selects weather stations within specified coordinates. Latitudes **",
      "** on the southern hemisphere and longitudes west of Greenwich must **",
      "** be preceded by a minus (-) sign.                                 **",
      "**                                                                  **",
      "** NOTE THAT this program (STATFIND.EXE) and CLIMBA file 'STATIONS' **",
      "** must be in the same directory.                        (May 1994) **",
      "**********************************************************************",
  };
  con::cls();
  for (const char* line : lines) con::println(line);
  con::println();
  con::println();
}

void ask_box() {
  ask_range(15, "GIVE MINIMUM AND MAXIMUM LATITUDES IN DEGREES: ", S.box.LATMIN, S.box.LATMAX);
  con::println();
  ask_range(16, "GIVE MINIMUM AND MAXIMUM LONGITUDES IN DEGREES: ", S.box.LONMIN, S.box.LONMAX);
  con::println();
  con::println();
}

void select_stations() {
  climba::RecordFile stations("STATIONS");
  // Written beside its final name and put in place once complete, so that a
  // failed run leaves an earlier STATFIND.DAT as it was; never over the
  // station list itself.
  con::ReplacingFile out("STATFIND.DAT", false, {"STATIONS"});
  for (S.K = 1;; S.K = S.K + 1) {
    S.record = stations.station();
    if (S.record.RNO == climba::TERMINATOR) break;
    con::locate(20, 7);
    con::print("Number of stations checked: ");
    con::println_number(S.K);
    const climba::Station& r = S.record;
    if (inside(S.box, r)) {
      out.write_items({r.RNO, r.SLABEL, r.LAT, r.LON, r.ALT, r.SNAME});
      S.NSEL = S.NSEL + 1;
    }
    con::locate(21, 7);
    con::print("Number of stations in area: ");
    con::println_number(S.NSEL);
  }
  stations.close();
  out.commit();
}

void run() {
  S = State{};
  banner();
  ask_box();
  select_stations();
  con::println();
  con::locate(22, 7);
  con::println("SELECTED STATIONS ARE STORED IN FILE STATFIND.DAT");
}

}  // namespace statfind
