// The columns of the output files and the rows under them as typed values,
// so that every format (CSV here, the Python module's arrays) is one writer
// of the same rows. The table of summary.csv's and daily.csv's columns is
// study/run/columns.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace study {

// A value of a row: none (a value the season does not have), a whole
// number, a single-precision number or a text.
using Cell = std::variant<std::monostate, std::int64_t, float, std::string>;
using Row = std::vector<Cell>;

// What a column holds.
enum class Kind {
  integer,           // a whole number in every row
  optional_integer,  // a whole number or none
  real,              // a number or none
  text,              // a text, possibly empty
};

// Where a column's values come from, which decides the rows it is empty in.
enum class Source {
  scenario,  // the scenario's description: filled in every row
  station,   // its station: the column is there only in a regional study
  season,    // the season: empty when it could not run
  ps2,       // the season in PS2 only: empty in PS1 too
  rule,      // as ps2, and the column is there only in a study with an irrigation rule
  plant,     // as season, and the column is there only in a study with a planting window
  sequence,  // as scenario, and the column is there only in a study of seasons in sequence
  schedule,  // as ps2, and the column is there only in a study with irrigation (a schedule or a rule)
};

struct Column {
  const char* name;
  const char* unit;  // "–" for a number without a unit, "" for what is not a quantity
  const char* description;
  Kind kind;
  Source source;
};

// A whole number as an integer cell. Other values (a year given with a
// fraction) stay floats; so do whole numbers from 100000 on, whose shortest
// float form is not their digits ("1e+05"): a cell is written as its float
// was.
inline Cell whole(float value) {
  if (value > -100000 && value < 100000 && value == static_cast<float>(static_cast<int>(value)) &&
      !(value == 0 && std::signbit(value)))
    return static_cast<std::int64_t>(value);
  return value;
}

// The CSV header line of the columns, with its line end.
std::string csv_header(std::span<const Column> columns);

// Where the rows of one scenario go as they are made: a format of the
// output files (CSV lines below, the Python module's arrays).
class RowWriter {
 public:
  virtual ~RowWriter() = default;
  virtual void add(std::span<const Cell> row) = 0;
  // Forgets every row added since keep() (all without): a season that could
  // not run has none.
  virtual void clear() = 0;
  // Keeps the rows so far from clear(): those of the seasons before.
  virtual void keep() = 0;
};

// Rows as CSV lines: integers in their digits, floats in the shortest form
// that reads back as the same float (study/inputs/numbers.h), texts as CSV
// fields, nothing for none.
class CsvLines final : public RowWriter {
 public:
  void add(std::span<const Cell> row) override;
  void clear() override { text.resize(kept_); }
  void keep() override { kept_ = text.size(); }
  std::string text;

 private:
  std::size_t kept_ = 0;
};

}  // namespace study
