/*
 * Rows of typed cells are split into one buffer per column, and the buffers are later copied into
 * numpy arrays. Adding touches no Python object, so it can run without the interpreter lock, while
 * building the arrays needs it. The array type is settled only at the end, because a single
 * fractional value changes it for the whole column.
 */
#include "python/columns.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace verda_python {
using study::Cell;
using study::Kind;

Columns::Columns(std::vector<study::Column> columns)
    : columns_(std::move(columns)), data_(columns_.size()) {}

// The position in the span alone picks the column, so each call must start at a row's first cell:
// with 3 columns, cell 4 is the second cell of the second row.
void Columns::add(std::span<const Cell> cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    Data& d = data_[i % columns_.size()];
    const Cell& c = cells[i];
    d.empty.push_back(c.index() == 0);
    if (columns_[i % columns_.size()].kind == Kind::text) {
      const auto* t = std::get_if<std::string>(&c);
      d.texts.push_back(t ? *t : std::string());
      continue;
    }
    // An empty cell keeps this NaN but leaves the fraction flag alone, so gaps do not turn an
    // integer column into floats.
    double v = std::numeric_limits<double>::quiet_NaN();
    if (const auto* n = std::get_if<std::int64_t>(&c)) v = static_cast<double>(*n);
    if (const auto* f = std::get_if<float>(&c)) {
      v = *f;
      d.fraction = d.fraction || v != std::trunc(v);  // NaN and infinities too
    }
    d.numbers.push_back(v);
  }
}

namespace {

template <class T>
py::array_t<T> array(std::size_t n) {
  return py::array_t<T>(static_cast<py::ssize_t>(n));
}

}  // namespace

py::dict Columns::arrays() const {
  py::dict out;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Data& d = data_[c];
    const std::size_t n = d.empty.size();
    const Kind kind = columns_[c].kind;
    py::object column;
    if (kind == Kind::text) {
      // An array of objects: a DataFrame takes it as it stands (a list it
      // would copy and look through).
      py::array texts(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
      auto** data = static_cast<PyObject**>(texts.mutable_data());
      for (std::size_t r = 0; r < n; ++r) {
        const std::string& t = d.texts[r];
        // The text must be valid UTF-8, or this raises; the array takes over the new reference.
        PyObject* s = PyUnicode_FromStringAndSize(t.data(), static_cast<py::ssize_t>(t.size()));
        if (!s) throw py::error_already_set();
        Py_XDECREF(data[r]);  // what the new array held
        data[r] = s;
      }
      column = texts;
    } else if (kind == Kind::real || d.fraction) {
      // An optional_integer column holding 1988.5 also lands here and gets no mask.
      auto floats = array<float>(n);
      float* data = floats.mutable_data();
      for (std::size_t r = 0; r < n; ++r) data[r] = static_cast<float>(d.numbers[r]);
      column = floats;
    } else {
      auto values = array<std::int64_t>(n);
      auto mask = array<bool>(n);
      std::int64_t* v = values.mutable_data();
      bool* m = mask.mutable_data();
      for (std::size_t r = 0; r < n; ++r) {
        m[r] = d.empty[r];
        // Converting NaN to an integer is undefined, hence the 0.
        v[r] = m[r] ? 0 : static_cast<std::int64_t>(d.numbers[r]);
      }
      if (kind == Kind::optional_integer) column = py::make_tuple(values, mask);
      else column = values;
    }
    out[py::str(columns_[c].name)] = column;
  }
  return out;
}

}  // namespace verda_python
