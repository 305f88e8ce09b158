#include "python/columns.h"

#include <charconv>
#include <deque>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace verda_python {
namespace {

// The line ends of the rows: LF, with an optional CR before it.
std::vector<std::string_view> lines(std::string_view rows) {
  std::vector<std::string_view> out;
  while (!rows.empty()) {
    std::size_t end = rows.find('\n');
    std::string_view line = rows.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    rows.remove_prefix(end == std::string_view::npos ? rows.size() : end + 1);
  }
  return out;
}

template <class T>
T number(std::string_view cell, const std::string& column) {
  if (cell.empty()) {
    if constexpr (std::is_floating_point_v<T>) return std::numeric_limits<T>::quiet_NaN();
  }
  T value{};
  const char* end = cell.data() + cell.size();
  const auto [ptr, ec] = std::from_chars(cell.data(), end, value);
  if (ec != std::errc() || ptr != end)
    throw std::invalid_argument("column " + column + ": \"" + std::string(cell) + "\" is not a number");
  return value;
}

// Splits one line into cells; a quoted cell loses its quotes and its doubled
// inner quotes, using `scratch` for the unquoted text.
void split(std::string_view line, std::vector<std::string_view>& out, std::deque<std::string>& scratch) {
  out.clear();
  std::size_t used = 0;
  std::size_t i = 0;
  for (;;) {
    if (i < line.size() && line[i] == '"') {
      if (used == scratch.size()) scratch.emplace_back();
      std::string& text = scratch[used++];
      text.clear();
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') text += line[i];
        else if (i + 1 < line.size() && line[i + 1] == '"') text += line[++i];
        else break;
      }
      ++i;  // the closing quote
      out.emplace_back(text);
      if (i >= line.size()) return;
      ++i;  // the comma
    } else {
      const std::size_t comma = line.find(',', i);
      out.push_back(line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
      if (comma == std::string_view::npos) return;
      i = comma + 1;
    }
  }
}

}  // namespace

std::vector<std::string> cells(std::string_view line) {
  std::vector<std::string_view> views;
  std::deque<std::string> scratch;  // stable: the cells point into it
  split(line, views, scratch);
  return {views.begin(), views.end()};
}

py::dict columns(const std::string& header, std::string_view rows,
                 const std::set<std::string>& text_columns) {
  std::string_view head = header;
  while (!head.empty() && (head.back() == '\n' || head.back() == '\r')) head.remove_suffix(1);
  const std::vector<std::string> names = cells(head);
  const std::vector<std::string_view> table = lines(rows);
  const py::ssize_t n = static_cast<py::ssize_t>(table.size());

  // Every column filled row by row: texts and numbers in numpy arrays.
  enum Kind { text, id, real };
  std::vector<Kind> kind(names.size());
  // Texts in numpy arrays of objects: a DataFrame takes them as they stand
  // (a list it would copy and look through).
  std::vector<py::array> texts(names.size());
  std::vector<PyObject**> text_data(names.size());
  std::vector<py::array_t<float>> floats(names.size());
  std::vector<float*> float_data(names.size());
  py::array_t<std::int64_t> ids(n);
  std::int64_t* id_data = ids.mutable_data();
  for (std::size_t c = 0; c < names.size(); ++c) {
    kind[c] = text_columns.count(names[c]) ? text : names[c] == "scenario" ? id : real;
    if (kind[c] == text) {
      texts[c] = py::array(py::dtype("O"), std::vector<py::ssize_t>{n});
      text_data[c] = static_cast<PyObject**>(texts[c].mutable_data());
    }
    if (kind[c] == real) {
      floats[c] = py::array_t<float>(n);
      float_data[c] = floats[c].mutable_data();
    }
  }
  // The numbers are read without the interpreter's lock (other threads of
  // the program run meanwhile); the texts are kept and become Python texts
  // after.
  std::vector<std::vector<std::string>> text_cells(names.size());
  {
    py::gil_scoped_release unlocked;
    for (std::size_t c = 0; c < names.size(); ++c)
      if (kind[c] == text) text_cells[c].reserve(static_cast<std::size_t>(n));
    std::vector<std::string_view> row;
    std::deque<std::string> scratch;  // stable: the cells point into it
    for (py::ssize_t r = 0; r < n; ++r) {
      split(table[static_cast<std::size_t>(r)], row, scratch);
      if (row.size() != names.size())
        throw std::invalid_argument("a row of " + std::to_string(row.size()) + " cells under " +
                                    std::to_string(names.size()) + " columns");
      for (std::size_t c = 0; c < names.size(); ++c) {
        switch (kind[c]) {
          case text: text_cells[c].emplace_back(row[c]); break;
          case id: id_data[r] = number<std::int64_t>(row[c], names[c]); break;
          case real: float_data[c][r] = number<float>(row[c], names[c]); break;
        }
      }
    }
  }
  for (std::size_t c = 0; c < names.size(); ++c) {
    for (py::ssize_t r = 0; kind[c] == text && r < n; ++r) {
      const std::string& cell = text_cells[c][static_cast<std::size_t>(r)];
      PyObject* s = PyUnicode_FromStringAndSize(cell.data(), static_cast<py::ssize_t>(cell.size()));
      if (!s) throw py::error_already_set();
      Py_XDECREF(text_data[c][r]);  // what the new array held
      text_data[c][r] = s;
    }
  }
  py::dict out;
  for (std::size_t c = 0; c < names.size(); ++c) {
    py::str name(names[c]);
    if (kind[c] == text) out[name] = texts[c];
    else if (kind[c] == id) out[name] = ids;
    else out[name] = floats[c];
  }
  return out;
}

}  // namespace verda_python
