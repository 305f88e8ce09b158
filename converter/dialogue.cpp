// METDAILY's program flow: banner, record number, the station and the six
// parameter files with their rows of monthly values (the conversions are
// done month by month as a row is shown), evaporation, interpolation, the
// name of the daily weather file and the file itself.

#include <string>

#include "console/console.h"
#include "converter/climba.h"
#include "converter/metdaily.h"

namespace metdaily {

State S;

namespace {

void banner() {
  static const char* const lines[] = {
      "    ************************************************************************",
      "    **                                                                    **",
      "    **                         M E T D A I L Y                            **",
      "    **                                                                    **",
      "    ** Interpolates (sic!) monthly CLIMBA data to VERDA format.           **",
      "    **                                                                    **",
      "    ** NOTE that this file (METDAILY.EXE) and the CLIMBA files STATIONS,  **",
      "    ** PAR01, PAR02, PAR03, PAR04, PAR05, PAR07 and PAR08 must be in the  **",
      "    ** same directory.                              (May 1994)            **",
      "    ************************************************************************",
  };
  con::cls();
  for (const char* line : lines) con::println(line);
  con::println();
}

// The question after a failed lookup; it begins right after an open row and
// ends its own line.
void not_found(const std::string& file) {
  climba::continue_or_stop(file);
  S.row_open = false;
}

void station() {
  climba::Station st;
  const bool found = climba::lookup_station(S.RECNO, st);
  S.SNAME = st.SNAME;
  S.LAT = st.LAT;
  S.LON = st.LON;
  S.ALT = st.ALT;
  if (!found) return not_found("STATIONS");
  con::print(S.SNAME);
  con::print(",");
  con::print_number(S.LAT);
  con::print(",");
  con::print_number(S.LON);
  con::print(",");
  con::println_number(S.ALT);
}

// Looks up RECNO in a parameter file; its twelve values go to `table`, also
// those of the terminating record when the lookup fails.
bool element(const std::string& file, MonthTable& table) {
  climba::Monthly record;
  const bool found = climba::lookup_monthly(file, S.RECNO, record);
  table = record.VALUE;
  if (!found) not_found(file);
  return found;
}

// A row of monthly values: the label and twelve fields of "###.##", 77
// columns without a line end. On the 80-column screen a following label
// would not fit into the 3 columns left and starts on a new line; the line
// is ended here so that every back end shows it so.
template <class Convert>
void row(const char* label, const MonthTable& values, Convert convert) {
  if (S.row_open) con::println();
  con::print(label);
  for (int m = 1; m <= 12; ++m) {
    convert(m);
    con::print_picture("###.##", values[m]);
  }
  S.row_open = true;
}

void no_conversion(int) {}

void sunshine(int m) {
  mid_month_sun(m);
  day_length(m);
}

// The quantities that do not come from a missing file are still derived:
// TMEAN and ES from the temperatures, DL from the latitude.
void without_vapour_pressure() {
  for (int m = 1; m <= 12; ++m) mean_temperature(m);
}

void without_sunshine() {
  S.CUMD = 0;
  for (int m = 1; m <= 12; ++m) {
    mid_month_sun(m);
    astronomical_day_length(m);
  }
}

void parameter_files() {
  auto& t = S.month;
  if (element("PAR03", t.TMAX)) row("TMAX:", t.TMAX, no_conversion);
  if (element("PAR04", t.TMIN)) row("TMIN:", t.TMIN, no_conversion);
  if (element("PAR01", t.PREC)) row("PREC:", t.PREC, precipitation);
  if (element("PAR05", t.VPA))
    row("RHA :", t.RHA, humidity);
  else
    without_vapour_pressure();
  if (element("PAR07", t.WIND)) row("WIND:", t.WIND, no_conversion);
  if (element("PAR08", t.SUNH)) {
    S.CUMD = 0;
    row("SUNH:", t.SUNH, sunshine);
  } else {
    without_sunshine();
  }
}

}  // namespace

void run() {
  S = State{};
  banner();
  S.RECNO = static_cast<float>(con::ask_number("    SPECIFY THE RECORD NUMBER OF THE SITE: "));
  con::println();
  fill_month_lengths();
  station();
  parameter_files();
  con::println();
  S.row_open = false;
  evaporation();
  interpolation();
  con::println();
  con::println();
  S.OUTFILE = con::ask_text("   SPECIFY FILE TO STORE DAILY DATA (drv:name.ext): ");
  write_daily_file();
}

}  // namespace metdaily
