// METDAILY's steps from a record number to the daily year: the station, the
// six parameter files with their conversions month by month (the dialogue
// shows each month as it is converted), evaporation and interpolation; and
// the same steps on a data set held in memory.

#include "converter/metdaily.h"

namespace metdaily {
namespace {

void station(State& S, Steps& steps) {
  climba::Station st;
  const bool found = steps.station(S.RECNO, st);
  S.SNAME = st.SNAME;
  S.LAT = st.LAT;
  S.LON = st.LON;
  S.ALT = st.ALT;
  if (found)
    steps.station_found(S);
  else
    steps.not_found("STATIONS");
}

// Looks up RECNO in a parameter file; its twelve values go to `table`, also
// those of the terminating record when the lookup fails.
bool element(State& S, Steps& steps, const std::string& file, MonthTable& table) {
  climba::Monthly record;
  const bool found = steps.monthly(file, S.RECNO, record);
  table = record.VALUE;
  if (!found) steps.not_found(file);
  return found;
}

// A found file's conversion, month by month, each month followed.
template <class Convert>
void convert(State& S, Steps& steps, const char* label, const MonthTable& values, Convert each) {
  steps.row_begun(label);
  for (int m = 1; m <= 12; ++m) {
    each(S, m);
    steps.month_done(values, m);
  }
}

void no_conversion(State&, int) {}

void sunshine(State& S, int m) {
  mid_month_sun(S, m);
  day_length(S, m);
}

// The quantities that do not come from a missing file are still derived:
// TMEAN and ES from the temperatures, DL from the latitude.
void without_vapour_pressure(State& S) {
  for (int m = 1; m <= 12; ++m) mean_temperature(S, m);
}

void without_sunshine(State& S) {
  S.CUMD = 0;
  for (int m = 1; m <= 12; ++m) {
    mid_month_sun(S, m);
    astronomical_day_length(S, m);
  }
}

}  // namespace

void monthly_tables(State& S, Steps& steps) {
  fill_month_lengths(S);
  station(S, steps);
  auto& t = S.month;
  if (element(S, steps, "PAR03", t.TMAX)) convert(S, steps, "TMAX:", t.TMAX, no_conversion);
  if (element(S, steps, "PAR04", t.TMIN)) convert(S, steps, "TMIN:", t.TMIN, no_conversion);
  if (element(S, steps, "PAR01", t.PREC)) convert(S, steps, "PREC:", t.PREC, precipitation);
  if (element(S, steps, "PAR05", t.VPA))
    convert(S, steps, "RHA :", t.RHA, humidity);
  else
    without_vapour_pressure(S);
  if (element(S, steps, "PAR07", t.WIND)) convert(S, steps, "WIND:", t.WIND, no_conversion);
  if (element(S, steps, "PAR08", t.SUNH)) {
    S.CUMD = 0;
    convert(S, steps, "SUNH:", t.SUNH, sunshine);
  } else {
    without_sunshine(S);
  }
}

void daily_series(State& S) {
  evaporation(S);
  interpolation(S);
}

Year daily_year(const climba::DataSet& data, float RECNO) {
  struct InMemory : Steps {
    InMemory(const climba::DataSet& d, std::vector<std::string>& m) : data(d), missing(m) {}
    bool station(float rec, climba::Station& record) override {
      return climba::find_station(data.STATIONS, rec, record);
    }
    bool monthly(const std::string& file, float rec, climba::Monthly& record) override {
      return climba::find_monthly(data.parameter(file), rec, record);
    }
    void not_found(const std::string& file) override { missing.push_back(file); }
    const climba::DataSet& data;
    std::vector<std::string>& missing;
  };
  Year y;
  y.S.RECNO = RECNO;
  InMemory steps(data, y.missing);
  monthly_tables(y.S, steps);
  daily_series(y.S);
  return y;
}

}  // namespace metdaily
