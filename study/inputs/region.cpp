#include "study/inputs/region.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "console/files.h"
#include "console/text.h"
#include "converter/generator.h"
#include "simulator/io/readers.h"
#include "study/inputs/files.h"
#include "study/inputs/numbers.h"
#include "study/inputs/sha256.h"
#include "study/inputs/study_file.h"

namespace study {
namespace fs = std::filesystem;

namespace {

// METDAILY's files, in the order it looks a station up in them.
const char* const PARAMETER_FILES[] = {"PAR03", "PAR04", "PAR01", "PAR05", "PAR07", "PAR08"};

template <class Record>
std::vector<std::pair<float, std::size_t>> first_records(const std::vector<Record>& records) {
  std::vector<std::pair<float, std::size_t>> index;
  index.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) index.emplace_back(records[i].RNO, i);
  std::sort(index.begin(), index.end());
  return index;
}

// The lookup of climba::find_station / find_monthly through the index: the
// first record of the number, else the last record of the file (the record
// a lookup on the file reads last); not found when that is the terminating
// record.
template <class Record>
bool lookup(const std::vector<Record>& records, const std::vector<std::pair<float, std::size_t>>& index,
            float RECNO, Record& record) {
  const auto it = std::lower_bound(index.begin(), index.end(), std::pair<float, std::size_t>(RECNO, 0));
  record = it != index.end() && it->first == RECNO ? records[it->second] : records.back();
  return record.RNO != climba::TERMINATOR;
}

// A record METDAILY does not find: it would ask whether to continue.
struct Missing {
  std::string file;
};

// The text a number of the file's header reads back as.
float header_number(float v) { return static_cast<float>(con::text_to_number(con::number_form(v))); }

// A day's value as it reads back: itself (metdaily::written_year holds only
// values that do), but for -0, which the number form writes as 0.
float day_number(float v) { return v == 0 ? 0.0f : v; }

}  // namespace

struct Region::Slot {
  std::once_flag once;
  std::unique_ptr<StationWeather> weather;
};

void read_back_year(metdaily::State& S, const std::string& file, verda::WeatherYear& W) {
  // METDAILY computes every line before it creates the file: its faults come
  // first.
  metdaily::check_position(S, file);
  const metdaily::Daily written = metdaily::written_year(S, file);
  const std::pair<const metdaily::DaySeries&, verda::DayArray&> series[] = {
      {written.TMAX, W.TMAX}, {written.TMIN, W.TMIN}, {written.PREC, W.PREC}, {written.RHA, W.RHA},
      {written.E0, W.E0},     {written.SUNH, W.SUNH}, {written.ET0, W.ET0}};
  for (const auto& [from, to] : series)
    for (int J = 1; J <= metdaily::NDAYS; ++J) to[J] = day_number(from[J]);

  // A name holding a double quote ends early when the quoted text is read
  // back, and the items after it are taken for others.
  if (S.SNAME.find('"') != std::string::npos)
    throw verda::InputFault("The station's name holds a double quote and does not read back", file, 1);

  W.file = file;
  W.WNAME = S.SNAME;
  W.LAT = header_number(S.LAT);
  W.LON = header_number(S.LON);
  W.ALT = header_number(S.ALT);
  verda::check_weather_header(W, 1);
  for (int J = 1; J <= metdaily::NDAYS; ++J) verda::check_weather_day(W, J, J + 1);
  W.NDAYS = metdaily::NDAYS;
}

Region::Region(const WeatherTable& table, const fs::path& study_file, const con::MemoryFiles* from) {
  const fs::path folder = study_file.parent_path() / table.climba;
  auto name = [&](const std::string& file) {
    return (fs::path(table.climba) / file).lexically_normal().string();
  };
  for (const char* file : {"STATIONS", "PAR01", "PAR03", "PAR04", "PAR05", "PAR07", "PAR08"})
    files_.push_back({(folder / file).string(), name(file), {}});
  try {
    data_ = climba::read_data_set(folder.string(), from);
    for (File& f : files_) f.sha256 = sha256(read_file(f.path, from));
  } catch (const std::exception& e) {  // con::FileError: "File not found: climba/PAR05"
    throw StudyError(study_file, table.climba_at, e.what());
  }
  stations_index_ = first_records(data_.STATIONS);
  for (const char* file : PARAMETER_FILES) {
    const std::vector<climba::Monthly>& records = data_.parameter(file);
    parameters_.push_back({file, &records, first_records(records)});
  }

  if (table.box) {
    // As STATFIND reads STATIONS: up to the terminating record.
    bool ended = false;
    for (const climba::Station& r : data_.STATIONS) {
      if (r.RNO == climba::TERMINATOR) {
        ended = true;
        break;
      }
      if (statfind::inside(*table.box, r)) stations_.push_back({r.RNO, true, r});
    }
    if (!ended)
      throw StudyError(study_file, table.climba_at, "Input past end of file: " + name("STATIONS"));
    if (stations_.empty())
      throw StudyError(study_file, table.box_at, "the box holds no station of " + name("STATIONS"));
  } else {
    for (float RNO : table.stations) {
      RegionStation s;
      s.RNO = RNO;
      s.found = lookup(data_.STATIONS, stations_index_, RNO, s.record);
      stations_.push_back(std::move(s));
    }
  }
  slots_.reset(new Slot[stations_.size()]);
  generate_ = table.generate;
  if (generate_ && !generate_->wet_days_file.empty()) read_wet_days(study_file, from);
  generated_ = std::make_unique<Generated>();
}

Region::~Region() = default;

// One line a station: its record number and the mean wet days of its twelve
// months; other lines (a header) are passed over.
void Region::read_wet_days(const fs::path& study_file, const con::MemoryFiles* from) {
  const std::string name = fs::path(generate_->wet_days_file).lexically_normal().string();
  const std::string path = (study_file.parent_path() / generate_->wet_days_file).string();
  std::string text;
  try {
    text = read_file(path, from);
    files_.push_back({path, name, sha256(text)});
  } catch (const std::exception& e) {
    throw StudyError(study_file, generate_->wet_days_at, e.what());
  }
  std::istringstream in(text);
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    std::vector<double> v;
    std::stringstream cells(line);
    for (std::string c; std::getline(cells, c, ',');) {
      char* end = nullptr;
      const double d = std::strtod(c.c_str(), &end);
      if (end == c.c_str()) break;
      v.push_back(d);
    }
    if (v.empty()) continue;
    if (v.size() != 13)
      throw StudyError(study_file, generate_->wet_days_at,
                       name + " line " + std::to_string(line_number) + ": a record number and twelve wet days");
    metdaily::MonthTable t{};
    for (int m = 1; m <= 12; ++m) t[m] = static_cast<float>(v[m]);
    wet_days_[static_cast<float>(v[0])] = t;
  }
}

metdaily::MonthTable Region::wet_days(std::size_t i) const {
  if (generate_->wet_days) return *generate_->wet_days;
  const auto it = wet_days_.find(stations_[i].RNO);
  if (it == wet_days_.end())
    throw std::runtime_error("station " + number_text(stations_[i].RNO) + " has no wet days in " +
                             generate_->wet_days_file + " (wet_days_file)");
  return it->second;
}

// Every station's generator is made once, by the first of its years wanted;
// every year once, by the first scenario that wants it.
struct Region::Generated {
  struct Station {
    std::once_flag once;
    std::optional<metdaily::Generator> generator;
    std::string error;
  };
  struct Slot {
    std::once_flag once;
    std::optional<verda::WeatherYear> year;
    std::string error;
  };
  std::mutex mutex;
  std::map<std::size_t, std::unique_ptr<Station>> stations;
  std::map<std::pair<std::size_t, int>, std::unique_ptr<Slot>> slots;
};

namespace {

// The slot of `key`, made when it is wanted first.
template <typename T, typename Key>
T& slot_of(std::mutex& mutex, std::map<Key, std::unique_ptr<T>>& slots, const Key& key) {
  std::lock_guard lock(mutex);
  auto& s = slots[key];
  if (!s) s = std::make_unique<T>();
  return *s;
}

}  // namespace

const metdaily::Generator& Region::generator(std::size_t i) const {
  Generated::Station& station = slot_of(generated_->mutex, generated_->stations, i);
  std::call_once(station.once, [&] {
    const StationWeather& w = weather(i);
    try {
      if (!w.error.empty()) throw std::runtime_error(w.error);
      const metdaily::Normals n{*w.normals, wet_days(i)};
      const std::string fault = metdaily::wet_days_fault(n);
      if (!fault.empty()) throw std::runtime_error("wet_days: " + fault);
      station.generator.emplace(n);
    } catch (const std::exception& e) {
      station.error = e.what();
    }
  });
  if (!station.generator) throw std::runtime_error(station.error);
  return *station.generator;
}

const verda::WeatherYear& Region::generated(std::size_t i, int k) const {
  Generated::Slot* slot = &slot_of(generated_->mutex, generated_->slots, std::pair{i, k});
  std::call_once(slot->once, [&] {
    const StationWeather& w = weather(i);
    try {
      const metdaily::Generator& g = generator(i);
      const std::string file = "station " + number_text(stations_[i].RNO) + " year " + std::to_string(k);
      slot->year = weather_year(w.year.WNAME, w.year.LAT, w.year.LON, w.year.ALT, g.year(generate_->seed, k), file);
    } catch (const verda::InputFault& f) {
      slot->error = f.reason + ": " + f.file;
    } catch (const std::exception& e) {
      slot->error = e.what();
    }
  });
  if (!slot->year) throw std::runtime_error(slot->error);
  return *slot->year;
}

const StationWeather& Region::weather(std::size_t i) const {
  Slot& slot = slots_[i];
  std::call_once(slot.once, [&] {
    slot.weather = std::make_unique<StationWeather>();
    make(stations_[i], *slot.weather);
  });
  return *slot.weather;
}

// METDAILY's steps for the station's record number, on the data set in
// memory. Where METDAILY would ask whether to continue, the station stops
// with that question; where it would end with a fault, with the fault.
void Region::make(const RegionStation& st, StationWeather& w) const {
  struct Indexed : metdaily::Steps {
    explicit Indexed(const Region& r) : region(r) {}
    bool station(float RECNO, climba::Station& record) override {
      return lookup(region.data_.STATIONS, region.stations_index_, RECNO, record);
    }
    bool monthly(const std::string& file, float RECNO, climba::Monthly& record) override {
      for (const Parameter& p : region.parameters_)
        if (file == p.file) return lookup(*p.records, p.index, RECNO, record);
      throw std::logic_error("no parameter file " + file);
    }
    void not_found(const std::string& file) override { throw Missing{file}; }
    const Region& region;
  };
  const std::string file = "station " + number_text(st.RNO);
  try {
    metdaily::State S;
    S.RECNO = st.RNO;
    Indexed steps(*this);
    metdaily::monthly_tables(S, steps);
    metdaily::daily_series(S);
    if (generate_) w.normals = std::make_unique<metdaily::State>(S);
    read_back_year(S, file, w.year);
  } catch (const Missing& m) {
    w.error = climba::not_found_question(m.file);
  } catch (const con::FileError& e) {
    w.error = e.what();
  } catch (const verda::InputFault& f) {
    w.error = f.reason + ": " + f.file;
  }
}

}  // namespace study
