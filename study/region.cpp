#include "study/region.h"

#include <mutex>

#include "console/files.h"
#include "console/text.h"
#include "simulator/inputs/readers.h"
#include "study/numbers.h"
#include "study/study_file.h"

namespace study {
namespace fs = std::filesystem;

namespace {

using Index = std::unordered_map<float, std::size_t>;

// METDAILY's files, in the order it looks a station up in them.
const char* const PARAMETER_FILES[] = {"PAR03", "PAR04", "PAR01", "PAR05", "PAR07", "PAR08"};

template <class Record>
Index first_records(const std::vector<Record>& records) {
  Index index;
  for (std::size_t i = 0; i < records.size(); ++i) index.emplace(records[i].RNO, i);
  return index;
}

// The lookup of climba::find_station / find_monthly through the index: the
// first record of the number, else the last record of the file; not found
// when that is the terminating record.
template <class Record>
bool lookup(const std::vector<Record>& records, const Index& index, float RECNO, Record& record) {
  const auto it = index.find(RECNO);
  record = it == index.end() ? records.back() : records[it->second];
  return record.RNO != climba::TERMINATOR;
}

// A record METDAILY does not find: it would ask whether to continue.
struct Missing {
  std::string file;
};

// The text a number of the file's header reads back as.
float header_number(float v) { return static_cast<float>(con::text_to_number(con::number_form(v))); }

// A day's value as it reads back: itself (metdaily::day_values holds only
// values that do), but for -0, which the number form writes as 0.
float day_number(float v) { return v == 0 ? 0.0f : v; }

}  // namespace

struct Region::Slot {
  std::once_flag once;
  std::unique_ptr<StationWeather> weather;
};

verda::WeatherYear read_back_year(metdaily::State& S, const std::string& file) {
  // METDAILY computes every line before it creates the file: its faults come
  // first.
  metdaily::check_position(S, file);
  std::vector<metdaily::DayValues> days(metdaily::NDAYS + 1);
  for (int J = 1; J <= metdaily::NDAYS; ++J) days[J] = metdaily::day_values(S, J, file);

  // A name holding a double quote ends early when the quoted text is read
  // back, and the items after it are taken for others.
  if (S.SNAME.find('"') != std::string::npos)
    throw verda::InputFault("The station's name holds a double quote and does not read back", file, 1);

  verda::WeatherYear W;
  W.file = file;
  W.WNAME = S.SNAME;
  W.LAT = header_number(S.LAT);
  W.LON = header_number(S.LON);
  W.ALT = header_number(S.ALT);
  verda::check_weather_header(W, 1);
  for (int J = 1; J <= metdaily::NDAYS; ++J) {
    const metdaily::DayValues& v = days[J];
    W.NDAYS = v[0];
    verda::DayArray* arrays[] = {&W.TMAX, &W.TMIN, &W.PREC, &W.RHA, &W.E0, &W.SUNH, &W.ET0};
    for (int k = 0; k < 7; ++k) (*arrays[k])[J] = day_number(v[k + 1]);
    verda::check_weather_day(W, J, J + 1);
  }
  return W;
}

Region::Region(const WeatherTable& table, const fs::path& study_file) {
  const fs::path folder = study_file.parent_path() / table.climba;
  auto name = [&](const std::string& file) {
    return (fs::path(table.climba) / file).lexically_normal().string();
  };
  for (const char* file : {"STATIONS", "PAR01", "PAR03", "PAR04", "PAR05", "PAR07", "PAR08"})
    files_.push_back({(folder / file).string(), name(file)});
  try {
    data_ = climba::read_data_set(folder.string());
  } catch (const con::FileError& e) {
    throw StudyError(located(study_file, table.climba_at, e.what()));
  }
  stations_index_ = first_records(data_.STATIONS);
  for (const char* file : PARAMETER_FILES) parameter_index_[file] = first_records(data_.parameter(file));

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
      throw StudyError(located(study_file, table.climba_at,
                               "Input past end of file: " + name("STATIONS")));
    if (stations_.empty())
      throw StudyError(located(study_file, table.box_at, "the box holds no station of " + name("STATIONS")));
  } else {
    for (float RNO : table.stations) {
      RegionStation s;
      s.RNO = RNO;
      s.found = lookup(data_.STATIONS, stations_index_, RNO, s.record);
      stations_.push_back(std::move(s));
    }
  }
  slots_.reset(new Slot[stations_.size()]);
}

Region::~Region() = default;

const StationWeather& Region::weather(std::size_t i) const {
  Slot& slot = slots_[i];
  std::call_once(slot.once, [&] { slot.weather = std::make_unique<StationWeather>(make(stations_[i])); });
  return *slot.weather;
}

// METDAILY's steps for the station's record number, on the data set in
// memory. Where METDAILY would ask whether to continue, the station stops
// with that question; where it would end with a fault, with the fault.
StationWeather Region::make(const RegionStation& st) const {
  struct Indexed : metdaily::Steps {
    explicit Indexed(const Region& r) : region(r) {}
    bool station(float RECNO, climba::Station& record) override {
      return lookup(region.data_.STATIONS, region.stations_index_, RECNO, record);
    }
    bool monthly(const std::string& file, float RECNO, climba::Monthly& record) override {
      return lookup(region.data_.parameter(file), region.parameter_index_.at(file), RECNO, record);
    }
    void not_found(const std::string& file) override { throw Missing{file}; }
    const Region& region;
  };
  StationWeather w;
  const std::string file = "station " + number_text(st.RNO);
  try {
    metdaily::State S;
    S.RECNO = st.RNO;
    Indexed steps(*this);
    metdaily::monthly_tables(S, steps);
    metdaily::daily_series(S);
    w.year = read_back_year(S, file);
  } catch (const Missing& m) {
    w.error = climba::not_found_question(m.file);
  } catch (const con::FileError& e) {
    w.error = e.what();
  } catch (const verda::InputFault& f) {
    w.error = f.reason + ": " + f.file;
  }
  return w;
}

}  // namespace study
