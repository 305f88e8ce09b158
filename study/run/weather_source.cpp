/*
 * Serves the weather years of a season from four kinds of source behind one interface. A site's
 * files are read once each through WeatherFile, which stores a fault as text; year_of() then
 * throws that text to whichever season asks. The other sources delegate to a shared Region or
 * Series and keep only indexes into it, so those objects must outlive them.
 */
#include "study/run/weather_source.h"

#include <stdexcept>

#include "converter/metdaily.h"
#include "simulator/io/readers.h"
#include "study/inputs/files.h"
#include "study/inputs/region.h"
#include "study/inputs/series.h"
#include "study/inputs/sha256.h"

namespace study {

std::string fault_text(const verda::InputFault& f, const std::string& name) {
  std::string s = f.reason + ": " + name;
  if (f.line > 0 && !f.file_system) s += " line " + std::to_string(f.line);
  return s;
}

void Checksums::add(const FileName& f, const con::MemoryFiles* from) const {
  std::lock_guard lock(mutex_);
  if (sums_.count(f.name)) return;
  // The right side is evaluated first, so a read that throws leaves no empty entry under the name.
  sums_[f.name] = sha256(read_file(f.path, from));
}

std::map<std::string, std::string> Checksums::all() const {
  std::lock_guard lock(mutex_);
  return sums_;
}

const verda::WeatherYear* WeatherFile::year(const Checksums& sums) const {
  // Faults are caught inside the call because an exception leaving it would keep the flag unset,
  // and the next caller would read the file again.
  std::call_once(once_, [&] {
    try {
      year_ = verda::read_weather(file_.path, from_);
      sums.add(file_, from_);
    } catch (const verda::InputFault& f) {
      fault_ = fault_text(f, file_.name);
    } catch (const std::exception& e) {
      fault_ = e.what();
    }
  });
  return year_ ? &*year_ : nullptr;
}

namespace {

const verda::WeatherYear& year_of(const WeatherFile& f, const Checksums& sums) {
  const verda::WeatherYear* year = f.year(sums);
  if (!year) throw std::runtime_error(f.fault());
  return *year;
}

}  // namespace

const verda::WeatherYear& SiteYears::year(int k) const {
  // Years beyond those given at construction are a caller's error, hence logic_error and not the
  // runtime_error of a missing file.
  if (k >= static_cast<int>(years_.size()))
    throw std::logic_error("year " + std::to_string(k) + " after " + site(0) + " was not checked");
  return year_of(*years_[static_cast<std::size_t>(k)], sums_);
}

std::string SiteYears::site(int k) const { return site_ + verda::year_digits(year_ + static_cast<float>(k)); }

const verda::WeatherYear& StationYear::year(int) const {
  const StationWeather& w = region_.weather(station_);
  if (!w.error.empty()) throw std::runtime_error(w.error);
  return w.year;
}

// Always METDAILY's 365 days, known before the year is made.
float StationYear::days() const { return metdaily::NDAYS; }

std::string StationYear::site(int) const {
  const RegionStation& s = region_.station(station_);
  return s.found ? s.record.SNAME : std::string();
}

const verda::WeatherYear& SeriesYear::year(int k) const {
  if (k == 0) return series_.weather(year_);
  const verda::WeatherYear* later = series_.after(year_, k);
  // The message names year k - 1 as the last: from 1990 with k = 2 it says 1991, which holds when
  // k is the first year missing.
  if (!later)
    throw std::runtime_error("the season goes on past the last whole year of " + series_.name() + ", " +
                             std::to_string(series_.year(year_) + k - 1));
  return *later;
}

std::string SeriesYear::site(int k) const {
  return series_.weather(year_).WNAME + std::to_string(series_.year(year_) + k);
}

// Offsets add up: a source made for year 3 gives year 5 for k = 2.
const verda::WeatherYear& GeneratedYear::year(int k) const { return region_.generated(station_, k_ + k); }
float GeneratedYear::days() const { return metdaily::NDAYS; }
std::string GeneratedYear::site(int) const {
  const RegionStation& s = region_.station(station_);
  return s.found ? s.record.SNAME : std::string();
}

}  // namespace study
