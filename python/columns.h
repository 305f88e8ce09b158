// CSV rows as the columns of a DataFrame: `scenario` as whole numbers, the
// text columns as Python texts and every other column as single-precision
// numbers read with std::from_chars, which gives back exactly the float that
// was written (and does not depend on the C locale). An empty cell is "" in
// a text column and NaN in a number column.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace verda_python {

namespace py = pybind11;

// The cells of one CSV line (without its line end), unquoted.
std::vector<std::string> cells(std::string_view line);

// header: the CSV header line; rows: the CSV rows under it. Returns a dict of
// column name -> numpy array (int64, float32, or of str objects), in the
// header's order. Throws std::invalid_argument for a row with another number
// of cells or a number cell that is not a number.
py::dict columns(const std::string& header, std::string_view rows,
                 const std::set<std::string>& text_columns);

}  // namespace verda_python
