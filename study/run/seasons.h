// The model side of a study: every scenario's values checked as the
// dialogue checks the typed answers, turned into the inputs of a season, and
// the season run into its summary row, daily rows and report. The input
// files are read once per study and shared read-only by every thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "study/inputs/study_file.h"
#include "study/output/columns.h"
#include "study/output/manifest.h"

namespace study {

// What one scenario gives the output folder but its daily rows: its summary
// row as typed values (the columns of study/run/columns.h) and its report.
struct ScenarioOutput {
  Outcome outcome = Outcome::error;
  Row summary;         // its summary.csv row
  std::string report;  // reports/<id>.txt
};

class Seasons {
 public:
  explicit Seasons(const Study& study);
  ~Seasons();
  Seasons(const Seasons&) = delete;
  Seasons& operator=(const Seasons&) = delete;

  // Checks every value of the scenario against the dialogue's ranges and
  // refusals and against its input files (read here on first use); throws
  // ScenarioError naming the key, the scenario and the position. Not to be
  // called while run() runs on other threads.
  void check(const Scenario& s);

  // Runs a checked scenario as the first scenario of a fresh VERDA session
  // with the same answers; safe to call from several threads at once. Its
  // daily rows go to `daily` day by day (none: no daily rows). A fault met
  // on the way (a next year's weather file that is missing) gives the
  // outcome `error` with its message, and clears `daily`.
  ScenarioOutput run(const Scenario& s, RowWriter* daily, bool report) const;

  // Every file the checked scenarios may read, by the path it is opened by:
  // their weather years, the next years their seasons may cross into, and
  // their crop and soil files.
  std::vector<std::string> input_paths() const;

  // Every input file read so far, as the study names it, with its SHA-256.
  std::map<std::string, std::string> checksums() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace study
