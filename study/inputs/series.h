// A study's observed daily weather ([defaults.weather] series = "file.csv"):
// the daily CSV read once with the study, its whole years (or those of
// `years`) taken as VERDA reads its yearly files back (the values as the
// file carries them) and checked as VERDA checks them. Every year is a
// scenario of its own (the year a factor of the study); a season that
// crosses the end of a year goes on in the next year of the series.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/files.h"
#include "converter/daily_weather.h"
#include "simulator/model/state.h"
#include "study/inputs/keys.h"

namespace study {

// [defaults.weather] as the study gives a series: the file (relative to the
// study file), the site when the file's header does not give it, the years
// and the longest gap filled.
struct SeriesTable {
  std::string file;
  metdaily::Site site;
  std::optional<std::pair<int, int>> years;
  int fill_gaps = 0;
  int later = 1;  // the whole years after the last one kept for seasons that go on
  Position at, file_at, years_at;
};

// Days in the file's units as VERDA reads them back from the yearly file
// they would be written to (named `file` in faults), with its checks.
verda::WeatherYear weather_year(const std::string& name, float LAT, float LON, float ALT,
                                const std::vector<metdaily::FileDay>& days, const std::string& file);

class Series {
 public:
  // Reads the file; throws StudyError (at the key) for a file that cannot
  // be read or used, a year outside the series, a value VERDA refuses.
  Series(const SeriesTable& table, const std::filesystem::path& study_file,
         const con::MemoryFiles* from = nullptr);

  std::size_t size() const { return years_.size(); }
  int year(std::size_t i) const { return years_[i].year; }
  const verda::WeatherYear& weather(std::size_t i) const { return years_[i].weather; }
  // The calendar year k years after year i, when the series has it whole
  // (and keeps it: every year used and the `later` years after them).
  const verda::WeatherYear* after(std::size_t i, int k = 1) const;
  // The values of the site and year keys a scenario of year i has.
  const Value& site() const { return site_; }
  const Value& year_value(std::size_t i) const { return years_[i].value; }

  const std::string& path() const { return path_; }   // as opened
  const std::string& name() const { return name_; }   // relative to the study file
  const std::string& sha256() const { return sha256_; }
  int filled_days() const { return filled_; }

 private:
  struct Year {
    int year;
    verda::WeatherYear weather;
    Value value;
  };
  std::vector<Year> years_;
  std::vector<Year> beyond_;   // the whole years after the last one used, if any
  Value site_;
  std::string path_, name_, sha256_;
  int filled_ = 0;
};

}  // namespace study
