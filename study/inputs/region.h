// A regional study: every station of a box of the CLIMBA set, or of a list
// of record numbers, is a site of its own. Its weather is the daily
// climatological year METDAILY makes for the station, computed in memory by
// METDAILY's own steps and taken as VERDA reads METDAILY's file back (the
// values cut to the file's decimals), used as the year and again as the
// next one.
//
// The CLIMBA files are read once per study. Each station's year is made the
// first time a scenario of that station asks for it, on whichever thread,
// and then shared read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "converter/climba.h"
#include "converter/metdaily.h"
#include "selector/statfind.h"
#include "simulator/model/state.h"
#include "study/inputs/keys.h"
#include "study/inputs/series.h"

namespace metdaily {
class Generator;
}

namespace study {

// [defaults.weather] as the study file gives it: the folder of the CLIMBA
// files (relative to the study file) and either the box STATFIND would
// select or the record numbers METDAILY would be given.
struct WeatherTable {
  std::string climba;
  std::optional<statfind::Box> box;
  std::vector<float> stations;
  Position at, climba_at, box_at, stations_at;
  std::optional<SeriesTable> series;   // series = "file.csv" in place of a region
  // generate = { years = N, seed = S, wet_days = [...] or wet_days_file = "..." }
  struct Generate {
    int years = 0;
    std::uint64_t seed = 0;
    std::optional<metdaily::MonthTable> wet_days;
    std::string wet_days_file;
    Position at, wet_days_at;
  };
  std::optional<Generate> generate;
};

// A station of the region: the record number asked for and, when STATIONS
// holds it, its record.
struct RegionStation {
  float RNO = 0;
  bool found = false;
  climba::Station record;
};

// A station's weather year, or why METDAILY (or VERDA reading its file)
// would stop on the station: the question METDAILY asks about a missing
// record, or the fault that ends the program.
struct StationWeather {
  verda::WeatherYear year;
  std::string error;
  std::unique_ptr<metdaily::State> normals;   // METDAILY's tables, when the region generates
};

class Region {
 public:
  // Reads the CLIMBA files of `table` (relative to `study_file`) and selects
  // the stations. Throws StudyError for a file that cannot be read and for
  // a box without a station.
  // The files are read from the file system, or from `from`.
  Region(const WeatherTable& table, const std::filesystem::path& study_file,
         const con::MemoryFiles* from = nullptr);
  ~Region();
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  std::size_t size() const { return stations_.size(); }
  const RegionStation& station(std::size_t i) const { return stations_[i]; }

  // The weather of station i, made on first use; safe from any thread.
  const StationWeather& weather(std::size_t i) const;

  // The years generated from the normals of station i ([defaults.weather]
  // generate; 0 without), and year k (from 1; up to years() + 1, the year
  // after the last) made on first use, safe from any thread. Throws
  // std::runtime_error with the reason when the station has none.
  int years() const { return generate_ ? generate_->years : 0; }
  const verda::WeatherYear& generated(std::size_t i, int k) const;

  // The CLIMBA files read: the path opened, the name relative to the study
  // file and the SHA-256 of its bytes as they were read.
  struct File {
    std::string path, name, sha256;
  };
  const std::vector<File>& files() const { return files_; }

 private:
  struct Slot;
  void make(const RegionStation& s, StationWeather& w) const;
  void read_wet_days(const std::filesystem::path& study_file, const con::MemoryFiles* from);

  // The record numbers of a file in order, each with the place of its first
  // record, so that a lookup does not walk the file.
  using Index = std::vector<std::pair<float, std::size_t>>;
  struct Parameter {
    const char* file;
    const std::vector<climba::Monthly>* records;
    Index index;
  };

  climba::DataSet data_;
  Index stations_index_;
  std::vector<Parameter> parameters_;
  std::vector<RegionStation> stations_;
  std::vector<File> files_;
  std::unique_ptr<Slot[]> slots_;
  std::optional<WeatherTable::Generate> generate_;
  std::map<float, metdaily::MonthTable> wet_days_;   // by record number, from wet_days_file
  struct Generated;
  std::unique_ptr<Generated> generated_;
  metdaily::MonthTable wet_days(std::size_t i) const;
  const metdaily::Generator& generator(std::size_t i) const;
};

// The weather year VERDA reads from METDAILY's file for the station of the
// year computed in `S` (after METDAILY's daily series), named `file` in
// faults: the header as its text reads back, the days cut to the file's
// decimals, and VERDA's checks of the values. Throws verda::InputFault and
// con::FileError as reading and writing the file would.
void read_back_year(metdaily::State& S, const std::string& file, verda::WeatherYear& W);

}  // namespace study
