// The rows of a run as the columns of a DataFrame, built straight from the
// rows' typed cells: the Python module's writer of the output files' rows.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <span>
#include <string>
#include <vector>

#include "study/output/columns.h"

namespace verda_python {

namespace py = pybind11;

class Columns {
 public:
  explicit Columns(std::vector<study::Column> columns);

  // Appends rows of one cell per column, one after another; needs no
  // interpreter lock.
  void add(std::span<const study::Cell> cells);

  // Column name -> numpy array, in the columns' order (with the lock):
  //   integer           int64
  //   optional_integer  (int64 values, bool mask true where empty), for a
  //                     nullable pandas array
  //   real              float32, NaN where empty
  //   text              str objects, "" where empty
  // An integer column with a value that is not a whole number (a year given
  // with a fraction) is float32.
  py::dict arrays() const;

 private:
  struct Data {
    std::vector<double> numbers;  // exact for every float and every id
    std::vector<bool> empty;
    std::vector<std::string> texts;
    bool fraction = false;
  };
  std::vector<study::Column> columns_;
  std::vector<Data> data_;
};

// A scenario's rows kept until they join the others in id order: as CSV
// lines and as their cells, one row after another.
struct Kept final : study::RowWriter {
  void add(std::span<const study::Cell> row) override {
    csv.add(row);
    cells.insert(cells.end(), row.begin(), row.end());
  }
  void clear() override {
    csv.clear();
    cells.resize(kept_);
  }
  void keep() override {
    csv.keep();
    kept_ = cells.size();
  }
  study::CsvLines csv;
  std::vector<study::Cell> cells;

 private:
  std::size_t kept_ = 0;
};

}  // namespace verda_python
