#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/columns.h"
#include "study/study_file.h"

namespace py = pybind11;

PYBIND11_MODULE(_verda, m) {
  m.def("columns", [](const std::string& header, py::bytes rows, const std::set<std::string>& texts) {
    std::string_view view(PyBytes_AS_STRING(rows.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(rows.ptr())));
    return verda_python::columns(header, view, texts);
  });
}
