// One season of one crop on one plot: the model as a library.
//
// A front end builds the inputs as values - a weather year, the crop's and
// the soil's parameters (simulator/io/readers.h reads them from the
// files), and the scenario's management answers - and constructs a Season
// from them, which does the start of run. Then either
//
//   Outcome o = season.run(observer);     // to maturity or a stop
//
// or `season.step()` day by day. The observer, when given, sees the state at
// the end of every simulated day: a grown day (Growing or Matured), or the
// day a stop cut short (the stop's outcome; YearOnField ends the season
// between two days and is never shown to it). The keyboard dialogue draws its
// progress line there; a study records its daily rows there.
//
// The next weather year is asked of `next_year` only when the season
// crosses the end of the year loaded, so that a missing next-year file fails
// only then; its days are laid over the arrays as loading a file does. A
// season that reaches a day its weather year does not supply ends with an
// InputFault naming the day and the file.
//
// After maturity, report_rows() gives the rows of the run report from the
// season's day records; simulator/report/screens.h lays out the report or
// the stop screen as the dialogue shows it.
//
// Seasons share nothing: any number of them may run at once, one per thread.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulator/model/state.h"
#include "simulator/model/totals.h"

namespace verda {

// A fault of an input: the file (or the answer) it concerns, the line of the
// file (0 when none applies) and the reason. `file_system` is true for the
// faults of reading a file at all (not found, cut short); false for the data.
struct InputFault : std::runtime_error {
  InputFault(std::string reason, std::string file, int line = 0, bool file_system = false);
  std::string reason;
  std::string file;
  int line = 0;
  bool file_system = false;
};

// How a day, or the season, ended.
enum class Outcome {
  Growing,            // the crop goes on
  Matured,            // relative development reached 1
  LowTemperature,     // stop 1: cold days or frost
  YearOnField,        // stop 2: more than one year on the field
  ZeroTranspiration,  // stop 3: consecutive days without transpiration
  Wetness,            // stop 4: 20 consecutive days of excessive wetness
  Drowned,            // stop 5: the phreatic level rose into the root zone
};
// The stop screen's number (1 to 5), 0 for Growing and Matured.
int stop_number(Outcome outcome);
// The days without any uptake the crop survives: PSIcrit / 1000 hPa to the
// nearest whole number, halves upward (15 for 15 000 hPa).
float zero_transpiration_limit(const CropParameters& crop);

using NextYear = std::function<const WeatherYear&()>;
using Observer = std::function<void(const State& S, Outcome day)>;

class Season {
 public:
  // The start of run. In PS1 the soil is not used (its name is kept for the
  // report). A season without `next_year` ends with an InputFault at the
  // end of its year.
  Season(const WeatherYear& year, const CropParameters& crop, const SoilParameters& soil,
         const Management& answers, NextYear next_year = {});

  // One day's processes in order, then the change to the next day; returns
  // Growing while the crop goes on, else how the season ended. After the end
  // it returns that outcome again and does nothing.
  Outcome step(const Observer& observer = {});
  // Steps to the end.
  Outcome run(const Observer& observer = {});

  const State& state() const { return S; }
  Outcome outcome() const { return outcome_; }
  // The totals of the days whose records exist so far.
  const SeasonTotals& totals() const { return totals_; }

 private:
  Outcome day(const Observer& observer);
  void next_day();
  void change_of_year();
  State S;
  SeasonTotals totals_;
  NextYear next_year_;
  Outcome outcome_ = Outcome::Growing;
};

// ---- The run report --------------------------------------------------------

// One row of the report table: the day label, the crop day whose state it
// shows, and the values in the report's column order.
struct ReportRow {
  float DAY = 0;
  int CROPDAY = 0;
  float LAI = 0, ECe = 0, LIVSLEAF = 0, SROOT = 0, SSTEM = 0, SSO = 0, TDM = 0, CFWATER = 0;
};

// The rows of the report of a cycle of NCYCLE crop days planted on PLANTDAY:
// the first crop day, every tenth (every thirtieth for cycles longer than
// 209 days) and the last; days past the planting year of length YEARLEN are
// labelled with the next year's day numbers.
std::vector<ReportRow> report_rows(const DayRecords& records, float PLANTDAY, float NCYCLE,
                                   float YEARLEN);
// The same for a matured season.
std::vector<ReportRow> report_rows(const State& S);

}  // namespace verda
