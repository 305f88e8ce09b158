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

// The dialogue's steps: the lookups in the files, the station's line, the
// rows of monthly values and the not-found questions.
class OnScreen : public Steps {
 public:
  bool station(float RECNO, climba::Station& record) override {
    return climba::lookup_station(RECNO, record);
  }
  bool monthly(const std::string& file, float RECNO, climba::Monthly& record) override {
    return climba::lookup_monthly(file, RECNO, record);
  }

  void station_found(const State& st) override {
    con::print(st.SNAME);
    con::print(",");
    con::print_number(st.LAT);
    con::print(",");
    con::print_number(st.LON);
    con::print(",");
    con::println_number(st.ALT);
  }

  // The question begins right after an open row and ends its own line.
  void not_found(const std::string& file) override {
    continue_or_stop(file);
    row_open = false;
  }

  // A row of monthly values: the label and twelve fields of "###.##", 77
  // columns without a line end. On the 80-column screen a following label
  // would not fit into the 3 columns left and starts on a new line; the line
  // is ended here so that every back end shows it so.
  void row_begun(const char* label) override {
    if (row_open) con::println();
    con::print(label);
    row_open = true;
  }
  void month_done(const MonthTable& values, int m) override { con::print_picture("###.##", values[m]); }

  // A row is left open at column 78.
  bool row_open = false;
};

}  // namespace

void continue_or_stop(const std::string& file) {
  const std::string answer = con::ask_text(climba::not_found_question(file));
  if (answer == "N" || answer == "n") throw con::ProgramExit{0};
}

void run() {
  S = State{};
  banner();
  S.RECNO = static_cast<float>(con::ask_number("    SPECIFY THE RECORD NUMBER OF THE SITE: "));
  con::println();
  OnScreen steps;
  monthly_tables(S, steps);
  con::println();
  daily_series(S);
  con::println();
  con::println();
  const std::string file = con::ask_text("   SPECIFY FILE TO STORE DAILY DATA (drv:name.ext): ");
  // The data set is not to be written over.
  write_daily_file(S, file, climba::data_set_files());
}

}  // namespace metdaily
