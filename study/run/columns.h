// The columns of summary.csv and daily.csv, each defined once: its name,
// unit, description, kind, the seasons it has values in and how it is read
// from a scenario's values. The writers of the files, the Python module's
// arrays, verda-plot's labels and the tables of docs/studies.md all follow
// this table.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "simulator/model/state.h"
#include "study/inputs/region.h"
#include "study/inputs/study_file.h"
#include "study/output/columns.h"
#include "study/output/manifest.h"
#include "simulator/model/totals.h"

namespace study {

// What the rows of a scenario are read from.
struct RowValues {
  const Scenario* scenario = nullptr;
  std::string_view site;                   // as the row shows it
  std::optional<float> year;               // none for a station's climatological year
  const RegionStation* station = nullptr;  // in a regional study
  std::string_view crop, soil;
  std::int64_t PSOPT = 0;
  ScenarioOutcome outcome = ScenarioOutcome::error;
  std::string_view message;
  // The season: the end of the last day for the summary row, the day for a
  // daily row; none when the season could not run.
  const verda::State* S = nullptr;
  const verda::SeasonTotals* totals = nullptr;  // for the summary row
};

// The table's columns of summary.csv (without the varied keys) and of
// daily.csv, all of them.
std::span<const Column> summary_table();
std::span<const Column> daily_columns();
// The columns of a study's daily.csv: the table's, those of the irrigation
// rule and of a sequence only in a study with one.
std::vector<Column> daily_columns(const Study& study);

// The label columns some studies' summary.csv has after `name`: the
// [[scenario]] table's name and the varied schedule's label.
std::span<const Column> label_columns();

// The columns of a study's summary.csv: the table's, with a column for each
// varied key that has none of its own after `name`, and the station's only
// in a regional study.
std::vector<Column> summary_columns(const Study& study);

// The summary row of a scenario, in the order of summary_columns().
Row summary_row(const Study& study, const RowValues& v);

// The daily row of the day v.S into `row`, of daily_columns(study).size()
// cells.
void daily_row(std::span<Cell> row, const Study& study, const RowValues& v);

}  // namespace study
