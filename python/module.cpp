// verda._verda: the study library for Python.
//
// A Study is a study file read and every scenario checked against its input
// files, as verda-study checks them before it runs anything. Its scenarios
// run with the interpreter's lock released, on threads of the library's own
// pool, into the rows and reports verda-study writes. A study's package (its
// file's text and every input file a run may open, read here once) lets
// another process - a worker of a cluster - run its scenarios without the
// file system: the files are served to the readers from memory under the
// names they are opened by.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>

#include "console/files.h"
#include "converter/daily_weather.h"
#include "python/columns.h"
#include "study/inputs/files.h"
#include "study/inputs/numbers.h"
#include "study/inputs/region.h"
#include "study/output/output.h"
#include "study/output/version.h"
#include "study/run/ordered_pool.h"
#include "study/run/columns.h"
#include "study/run/run_study.h"
#include "study/run/seasons.h"

namespace py = pybind11;
namespace fs = std::filesystem;
using study::Key;
using study::Value;

namespace {

// A study read and checked, with its seasons and, when it came in a
// package, the files served to them.
struct Loaded {
  explicit Loaded(study::Study s) : study(std::move(s)) {}
  study::Study study;
  std::unique_ptr<con::MemoryFiles> files;  // none: the file system
  std::unique_ptr<study::Seasons> seasons;  // refers to `study`
  con::MemoryFiles package;                 // what goes to other processes
};
using LoadedPtr = std::shared_ptr<Loaded>;

// Checks scenarios first ... first + count - 1: a scenario runs only after
// its check, which reads its input files.
LoadedPtr checked(study::Study s, std::unique_ptr<con::MemoryFiles> files, std::int64_t first,
                  std::int64_t count) {
  auto l = std::make_shared<Loaded>(std::move(s));
  l->files = std::move(files);
  l->seasons = std::make_unique<study::Seasons>(l->study, l->files.get());
  for (std::int64_t id = first; id < first + count; ++id) {
    l->seasons->check(l->study.scenario(id));
    // Ctrl-C ends the checking of a large study promptly (checked without
    // the interpreter's lock, which is taken to look).
    if (id % 4096 == 0) {
      py::gil_scoped_acquire locked;
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
  }
  return l;
}

// Every file a run of the study may open, read once: its text, or the fault
// its opening meets (a next year's file that is missing fails where a season
// needs it).
con::MemoryFiles read_inputs(const study::Seasons& seasons) {
  con::MemoryFiles files;
  for (const std::string& path : seasons.input_paths()) {
    con::MemoryFile& f = files[path];
    try {
      con::InFile probe(path);  // the faults of the readers' own opening
      probe.close();
      f.text = study::read_file(path);
    } catch (const con::FileError& e) {
      f.fault = e.fault;
    } catch (const std::exception&) {
      f.fault = "Device I/O error";
    }
  }
  return files;
}

// A study read from its file, or from its text, every scenario checked and
// its input files read for other processes.
LoadedPtr loaded(study::Study s) {
  const std::int64_t count = s.count();
  LoadedPtr l = checked(std::move(s), nullptr, 1, count);
  l->package = read_inputs(*l->seasons);
  return l;
}

LoadedPtr load(const fs::path& file) {
  py::gil_scoped_release unlocked;
  return loaded(study::Study::read(file));
}

LoadedPtr parse(const std::string& text, const fs::path& file) {
  py::gil_scoped_release unlocked;
  return loaded(study::Study::parse(text, file));
}

// ---- Values as Python values -----------------------------------------------

py::object python_value(const Value& v) {
  switch (v.type) {
    case study::Type::text: return py::str(v.text);
    case study::Type::boolean: return py::bool_(v.boolean);
    case study::Type::schedule: {
      py::list applications;
      for (const study::Application& a : v.schedule) {
        py::list application;
        for (double item : {a.day, a.amount, a.ECw}) application.append(item);
        applications.append(application);
      }
      return applications;
    }
    case study::Type::table: {
      py::dict table;
      for (const study::Field& f : v.table) {
        if (f.is_text) table[f.name.c_str()] = py::str(f.text);
        else if (f.is_list) table[f.name.c_str()] = py::cast(f.list);  // plant's window
        else table[f.name.c_str()] = py::float_(f.number);
      }
      return table;
    }
    default:
      if (v.is_whole) return py::int_(static_cast<long long>(v.number));
      return py::float_(v.number);
  }
}

// The values of scenario `id` by key, in the order of verda-study --list;
// in a regional study its station's record number first.
py::dict scenario_values_of(const study::Study& study, const study::Scenario& s) {
  py::dict values;
  if (const study::Region* region = study.region()) {
    const float RNO = region->station(*s.station).RNO;
    if (RNO == std::floor(RNO)) values["station"] = py::int_(static_cast<long long>(RNO));
    else values["station"] = py::float_(RNO);
  }
  for (int k = 1; k < study::KEY_COUNT; ++k) {
    const Key key = static_cast<Key>(k);
    if (key == Key::ECw) continue;
    if (const Value* v = s.value(key)) values[study::name_of(key)] = python_value(*v);
  }
  return values;
}

// ---- Running ----------------------------------------------------------------

// The names of the text columns of summary.csv: those of the scenario's
// description and outcome, and the varied keys whose values are not numbers.
std::set<std::string> text_columns(const Loaded& l) {
  std::set<std::string> texts;
  for (const study::Column& c : study::summary_columns(l.study))
    if (c.kind == study::Kind::text) texts.insert(c.name);
  return texts;
}

py::bytes bytes_of(const std::string& s) { return py::bytes(s.data(), s.size()); }

// A scenario's rows, typed and as CSV lines (formatted by the thread that
// ran it).
struct Rows {
  std::vector<study::ScenarioOutput> typed;  // a block of scenarios (study/run/run_study.h)
  std::string summary;
  verda_python::Kept daily;
};

// The rows of scenarios first ... first + count - 1 on `jobs` threads (0:
// one per core): (outcomes, summary rows, daily rows, reports, checksums of
// the files read, the columns of the summary rows, the columns of the daily
// rows or None). The reports are empty texts when not asked for.
py::tuple run_range(const Loaded& l, std::int64_t first, std::int64_t count, bool daily,
                    bool reports, int jobs) {
  if (first < 1 || count < 0 || count > l.study.count() - first + 1)
    throw py::index_error("scenarios " + std::to_string(first) + " to " +
                          std::to_string(first + count - 1) + ": the study has scenarios 1 to " +
                          std::to_string(l.study.count()));
  std::vector<int> outcomes;
  std::string summary, rows;
  std::vector<std::string> texts;
  verda_python::Columns summary_columns(study::summary_columns(l.study));
  verda_python::Columns daily_columns(study::daily_columns(l.study));
  // Ctrl-C (a signal Python has noted) ends the run promptly: the thread
  // that takes the results looks every tenth of a second, with the lock.
  std::atomic<bool> interrupted{false};
  auto last_look = std::chrono::steady_clock::now();
  auto look = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_look < std::chrono::milliseconds(100)) return;
    last_look = now;
    py::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() != 0) interrupted = true;
  };
  {
    py::gil_scoped_release unlocked;
    outcomes.reserve(static_cast<std::size_t>(count));
    if (reports) texts.reserve(static_cast<std::size_t>(count));
    // A block keeps the seasons of a sequence together.
    const std::int64_t blocks = study::block_count(l.study, first, count);
    auto work = [&](std::int64_t i) {
      const study::Block b = study::block(l.study, first, count, i);
      Rows r;
      r.typed = l.seasons->run_seasons(b.first, b.last, b.step, daily ? &r.daily : nullptr, reports);
      study::CsvLines lines;
      for (const study::ScenarioOutput& o : r.typed) lines.add(o.summary);
      r.summary = std::move(lines.text);
      return r;
    };
    auto take = [&](std::int64_t, Rows&& r) {
      summary += r.summary;
      rows += r.daily.csv.text;
      daily_columns.add(r.daily.cells);
      for (study::ScenarioOutput& o : r.typed) {
        outcomes.push_back(static_cast<int>(o.outcome));
        summary_columns.add(o.summary);
        if (reports) texts.push_back(std::move(o.report));
      }
      look();
    };
    const int threads = study::thread_count(jobs);
    if (threads == 1) {  // a part of a cluster's run: no threads to hand over to
      for (std::int64_t i = 0; i < blocks && !interrupted; ++i) take(i, work(i));
    } else {
      study::OrderedPool<Rows> pool(threads, study::pool_window(threads, l.study.seasons()));
      pool.run(blocks, work, take, [&] { return interrupted.load(); }, look);
    }
  }
  if (interrupted) throw py::error_already_set();  // the KeyboardInterrupt noted
  py::list report_list;
  for (const std::string& t : texts) report_list.append(py::str(t));
  py::object daily_arrays = py::none();
  if (daily) daily_arrays = daily_columns.arrays();
  return py::make_tuple(outcomes, bytes_of(summary), bytes_of(rows), report_list,
                        l.seasons->checksums(), summary_columns.arrays(), daily_arrays);
}

// The table of the output files' columns: {"summary": [...], "daily":
// [...]}, each column a dict of name, unit, description, kind and source
// (summary.csv's without the varied keys, which follow `name`).
py::dict column_table() {
  static const char* const KINDS[] = {"integer", "optional_integer", "real", "text"};
  static const char* const SOURCES[] = {"scenario", "station", "season", "ps2", "rule", "plant", "sequence", "schedule"};
  auto listed = [&](std::span<const study::Column> columns) {
    py::list out;
    for (const study::Column& c : columns) {
      py::dict d;
      d["name"] = c.name;
      d["unit"] = c.unit;
      d["description"] = c.description;
      d["kind"] = KINDS[static_cast<int>(c.kind)];
      d["source"] = SOURCES[static_cast<int>(c.source)];
      out.append(d);
    }
    return out;
  };
  py::dict table;
  table["summary"] = listed(study::summary_table());
  table["daily"] = listed(study::daily_columns());
  // The label columns some studies' summary.csv has after `name`.
  table["labels"] = listed(study::label_columns());
  return table;
}

// ---- Packages -----------------------------------------------------------------

// (study file, its text, {path: (text, fault)}): what a process needs to run
// the study's scenarios.
py::tuple package(const Loaded& l) {
  py::dict files;
  for (const auto& [path, f] : l.package) files[py::str(path)] = py::make_tuple(bytes_of(f.text), f.fault);
  return py::make_tuple(l.study.file().string(), bytes_of(l.study.text()), files);
}

// The study of a package, its files served from memory, with scenarios
// first ... first + count - 1 checked.
LoadedPtr unpack(const py::tuple& p, std::int64_t first, std::int64_t count) {
  const std::string file = p[0].cast<std::string>();
  const std::string text = p[1].cast<std::string>();
  auto files = std::make_unique<con::MemoryFiles>();
  for (auto [path, entry] : p[2].cast<py::dict>()) {
    const auto t = entry.cast<py::tuple>();
    (*files)[path.cast<std::string>()] = {t[0].cast<std::string>(), t[1].cast<std::string>()};
  }
  py::gil_scoped_release unlocked;
  // A regional study reads its CLIMBA files as it is read.
  study::Study s = study::Study::parse(text, file, files.get());
  return checked(std::move(s), std::move(files), first, count);
}

// ---- The output folder ----------------------------------------------------------

// Writes the folder verda-study writes for the rows of every scenario of the
// study: outcomes, summary and daily rows (None: no daily.csv), reports (None:
// no reports/) and the checksums of every input file the run read.
void write_outputs(const Loaded& l, const fs::path& folder, const std::vector<int>& outcomes,
                   const std::string& summary, const std::optional<std::string>& daily,
                   const std::optional<std::vector<std::string>>& reports,
                   const std::map<std::string, std::string>& checksums) {
  py::gil_scoped_release unlocked;
  using study::OutputFolder;
  study::OutputFolder::check(folder);
  OutputFolder out(folder);
  study::OutFile s(out.staged(OutputFolder::SUMMARY));
  s.write(study::csv_header(study::summary_columns(l.study)));
  s.write(summary);
  s.close();
  if (daily) {
    study::OutFile d(out.staged(OutputFolder::DAILY));
    d.write(study::csv_header(study::daily_columns(l.study)));
    d.write(*daily);
    d.close();
  }
  if (reports) {
    fs::create_directory(out.staged(OutputFolder::REPORTS));
    for (std::size_t i = 0; i < reports->size(); ++i)
      study::write_file(out.staged(OutputFolder::REPORTS) / (std::to_string(i + 1) + ".txt"),
                        (*reports)[i]);
  }
  study::RunOptions options;
  options.daily = daily.has_value();
  options.reports = reports.has_value();
  study::RunResult result;
  result.scenarios = static_cast<std::int64_t>(outcomes.size());
  for (int o : outcomes) ++result.outcomes[static_cast<std::size_t>(o)];
  study::commit_run(out, l.study, options, study::folder_command(l.study, options), result,
                    checksums);
}

const study::Scenario scenario(const Loaded& l, std::int64_t id) {
  if (id < 1 || id > l.study.count())
    throw py::index_error("no scenario " + std::to_string(id) + " in the study");
  return l.study.scenario(id);
}

}  // namespace

PYBIND11_MODULE(_verda, m) {
  m.doc() = "VERDA's study library: studies read and checked, seasons run into their rows.";
  m.attr("__version__") = study::VERSION;

  py::object base = py::module_::import("builtins").attr("Exception");
  static py::exception<study::StudyError> study_error(m, "StudyError", base.ptr());
  static py::exception<study::ScenarioError> scenario_error(m, "ScenarioError", study_error.ptr());
  // The errors carry their parts as attributes: file, line, column (0 when
  // the message names no place), detail (the message without the place and,
  // for a scenario, without the scenario), and a scenario's key and id.
  py::register_exception_translator([](std::exception_ptr p) {
    const auto raise = [](PyObject* type, const study::StudyError& e) {
      py::object error = py::reinterpret_borrow<py::object>(type)(e.what());
      error.attr("file") = e.file;
      error.attr("line") = e.at.line;
      error.attr("column") = e.at.column;
      error.attr("detail") = e.file.empty() ? std::string(e.what()) : e.detail;
      if (const auto* s = dynamic_cast<const study::ScenarioError*>(&e)) {
        error.attr("key") = study::name_of(s->key);
        error.attr("scenario") = s->scenario;
      }
      PyErr_SetObject(type, error.ptr());
    };
    try {
      if (p) std::rethrow_exception(p);
    } catch (const study::ScenarioError& e) {
      raise(scenario_error.ptr(), e);
    } catch (const study::StudyError& e) {
      raise(study_error.ptr(), e);
    }
  });

  py::class_<Loaded, LoadedPtr>(m, "Study", "A study file read and every scenario checked.")
      .def_property_readonly("file", [](const Loaded& l) { return l.study.file(); })
      .def_property_readonly("title", [](const Loaded& l) { return l.study.title(); })
      .def("count", [](const Loaded& l) { return l.study.count(); })
      .def("output", [](const Loaded& l) { return l.study.output(); })
      .def("varied_keys",
           [](const Loaded& l) {
             std::vector<std::string> keys;
             for (std::size_t i = 0; i < l.study.varied_keys().size(); ++i)
               keys.push_back(l.study.varied_name(i));
             return keys;
           })
      .def("name", [](const Loaded& l, std::int64_t id) { return scenario(l, id).name; })
      .def("values", [](const Loaded& l, std::int64_t id) { return scenario_values_of(l.study, scenario(l, id)); })
      .def("text_columns", &text_columns)
      .def("checksums", [](const Loaded& l) { return l.seasons->checksums(); })
      .def("package", &package);

  m.def(
      "read_weather_csv",
      [](const std::string& path, std::optional<std::string> name, std::optional<double> lat,
         std::optional<double> lon, std::optional<double> alt, int fill_gaps) {
        metdaily::CsvOptions o;
        o.site = {std::move(name), lat, lon, alt};
        o.fill_gaps = fill_gaps;
        metdaily::Series s;
        try {
          s = metdaily::read_daily_csv(path, o);
        } catch (const metdaily::CsvFault& e) {
          throw py::value_error(e.what());
        }
        std::map<std::string, std::vector<double>> columns;
        for (const metdaily::FileDay& d : s.days) {
          const std::pair<const char*, double> values[] = {
              {"year", d.year}, {"doy", d.doy}, {"TMAX", d.TMAX}, {"TMIN", d.TMIN}, {"PREC", d.PREC},
              {"RHA", d.RHA},   {"E0", d.E0},   {"SUNH", d.SUNH}, {"ET0", d.ET0}};
          for (const auto& [k, v] : values) columns[k].push_back(v);
        }
        py::dict site;
        site["name"] = s.name;
        site["LAT"] = s.LAT;
        site["LON"] = s.LON;
        site["ALT"] = s.ALT;
        site["filled_days"] = s.filled_days;
        site["whole_years"] = s.whole_years();
        return py::make_tuple(columns, site);
      },
      py::arg("path"), py::arg("name") = py::none(), py::arg("lat") = py::none(), py::arg("lon") = py::none(),
      py::arg("alt") = py::none(), py::arg("fill_gaps") = 0);
  m.def("load_study", &load, py::arg("path"), "Reads a study file and checks every scenario.");
  m.def("parse_study", &parse, py::arg("text"), py::arg("file"),
        "The same from the text of a study file; `file` names it in messages and fixes the "
        "folder its file names are relative to.");
  m.def("run_range", &run_range, py::arg("study"), py::arg("first"), py::arg("count"),
        py::arg("daily"), py::arg("reports"), py::arg("jobs"));
  m.def(
      "run_package",
      [](const py::tuple& p, std::int64_t first, std::int64_t count, bool daily, bool reports,
         int jobs) { return run_range(*unpack(p, first, count), first, count, daily, reports, jobs); },
      py::arg("package"), py::arg("first"), py::arg("count"), py::arg("daily"), py::arg("reports"),
      py::arg("jobs"));
  m.def(
      "write_outputs",
      [](const Loaded& l, const fs::path& folder, const std::vector<int>& outcomes,
         const std::string& summary, const std::optional<std::string>& daily,
         const std::optional<std::vector<std::string>>& reports,
         const std::map<std::string, std::string>& checksums) {
        try {
          write_outputs(l, folder, outcomes, summary, daily, reports, checksums);
        } catch (const study::StudyError&) {
          throw;
        } catch (const std::runtime_error& e) {  // a file that could not be written
          PyErr_SetString(PyExc_OSError, e.what());
          throw py::error_already_set();
        }
      },
      py::arg("study"), py::arg("folder"), py::arg("outcomes"),
        py::arg("summary"), py::arg("daily"), py::arg("reports"), py::arg("checksums"));
  m.attr("COLUMNS") = column_table();
  m.attr("OUTCOMES") = [] {
    std::vector<std::string> names;
    for (int o = 0; o < study::OUTCOME_COUNT; ++o)
      names.push_back(study::outcome_name(static_cast<study::ScenarioOutcome>(o)));
    return names;
  }();
}
