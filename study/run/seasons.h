// The model side of a study: every scenario's values checked as the
// dialogue checks the typed answers and resolved into the inputs of a season,
// and the season run into its summary row, daily rows and report. The input
// files are read once per study, while the scenarios are checked, and shared
// read-only by every thread (study/run/input_cache.h).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simulator/model/planting.h"
#include "simulator/model/sequence.h"
#include "simulator/model/state.h"
#include "study/inputs/study_file.h"
#include "study/output/columns.h"
#include "study/output/manifest.h"
#include "study/run/columns.h"
#include "study/run/input_cache.h"

namespace study {

// What one scenario gives the output folder but its daily rows: its summary
// row as typed values (the columns of study/run/columns.h) and its report.
struct ScenarioOutput {
  ScenarioOutcome outcome = ScenarioOutcome::error;
  Row summary;         // its summary.csv row
  std::string report;  // reports/<id>.txt
};

// A scenario resolved against its input files: its season's inputs, as the
// dialogue would take the same answers. Made by Seasons::check() or
// Seasons::resolve(); it refers to the Seasons that made it, which must
// outlive it, and never changes.
struct ResolvedScenario {
  Scenario scenario;
  std::string PSOPT;                   // "1" or "2", as the report shows it
  std::optional<float> year;           // none for a station's climatological year
  const WeatherSource* weather = nullptr;
  const verda::CropParameters* crop = nullptr;  // the file's record, or own_crop
  std::shared_ptr<const verda::CropParameters> own_crop;  // with the study's crop_values
  const verda::SoilParameters* soil = nullptr;
  verda::Management m;
  std::optional<verda::PlantingWindow> window;  // plant: m.PLANTDAY is chosen when it runs
};

// What a season leaves the next season of its sequence.
struct SeasonEnd {
  bool failed = false;  // it ended in an error: the rest of its sequence cannot run
  std::optional<verda::FieldState> field;  // none: no season ran before (or PS1)
  int year = 0;         // the year its crop left the field in, counted from the scenario's year
  float harvest = 0;    // the last day of that year its crop held the field; 0: none
};

class Seasons {
 public:
  // The input files from the file system, or from `from` (which must
  // outlive the Seasons).
  explicit Seasons(const Study& study, const con::MemoryFiles* from = nullptr);
  ~Seasons();
  Seasons(const Seasons&) = delete;
  Seasons& operator=(const Seasons&) = delete;

  // Checks every value of the scenario against the dialogue's ranges and
  // refusals and against its input files, which it reads on first use;
  // throws ScenarioError naming the key, the scenario and the position. One
  // thread checks, before any scenario runs.
  ResolvedScenario check(const Scenario& s);
  // The same for a scenario checked before, from the files read then; reads
  // nothing, and is safe from any number of threads.
  ResolvedScenario resolve(const Scenario& s) const;

  // Runs a resolved scenario as the first scenario of a fresh VERDA session
  // with the same answers; safe from any number of threads. Its daily rows
  // go to `daily` day by day (none: no daily rows). A fault met on the way
  // (a next year's weather file that is missing) gives the outcome `error`
  // with its message, and clears the rows it gave `daily`.
  // A season after the first of a sequence starts from `before`, what the
  // season before it left; every season leaves its end there.
  ScenarioOutput run(const ResolvedScenario& r, RowWriter* daily, bool report,
                     SeasonEnd* before = nullptr) const;

  // The scenarios first, first + step, ... up to `last`, of one sequence:
  // every season of it up to the last of them in order, each from the end
  // of the one before, the others without outputs.
  std::vector<ScenarioOutput> run_seasons(std::int64_t first, std::int64_t last, std::int64_t step,
                                          RowWriter* daily, bool report) const;

  // Every file the checked scenarios may read, by the path it is opened by:
  // their weather years, the next years their seasons may cross into, and
  // their crop and soil files.
  std::vector<std::string> input_paths() const;

  // Every input file read so far, as the study names it, with its SHA-256.
  std::map<std::string, std::string> checksums() const;

 private:
  ScenarioOutput not_planted(RowValues& v, const std::string& message) const;
  const Study& study_;
  std::unique_ptr<InputCache> inputs_;
};

}  // namespace study
