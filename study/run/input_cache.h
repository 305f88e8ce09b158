// The input files a study's scenarios read - their weather, and the records
// of their crop and soil files - each read once, while the scenarios are
// checked. Loading happens only through the non-const members, which one
// thread calls while it checks; the const members find what checking loaded
// and read nothing, so a const InputCache is safe from any number of
// threads. The files read are shared read-only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "study/inputs/study_file.h"
#include "study/run/weather_source.h"

namespace study {

class InputCache {
 public:
  // A site's weather is found by the values of weather_dir, site and year.
  using SiteKey = std::tuple<const Value*, const Value*, const Value*>;

  // Reads the files from the file system, or from `from` (which must
  // outlive the cache).
  explicit InputCache(const Study& study, const con::MemoryFiles* from = nullptr);
  ~InputCache();
  InputCache(const InputCache&) = delete;
  InputCache& operator=(const InputCache&) = delete;

  // The scenario's weather, crop and soil: read on first use (throws
  // ScenarioError naming the key), or found among those read (throws
  // std::logic_error for a scenario that was not checked).
  const WeatherSource& weather(const Scenario& s);
  const WeatherSource& weather(const Scenario& s) const;
  const verda::CropParameters& crop(const Scenario& s);
  const verda::CropParameters& crop(const Scenario& s) const;
  const verda::SoilParameters& soil(const Scenario& s);
  const verda::SoilParameters& soil(const Scenario& s) const;

  // The value of a key that the scenario must give, or ScenarioError.
  const Value& need(const Scenario& s, Key key) const;
  // ScenarioError for the scenario's value of `key`: the message names the
  // scenario and the key (unless `what` starts with it), at the value.
  [[noreturn]] void fail(const Scenario& s, Key key, const std::string& what) const;

  // The name the study gives the file opened by `path` (the path itself for
  // a file it does not know).
  std::string study_name(const std::string& path) const;
  // Every file the checked scenarios may read, by the path it is opened by.
  std::vector<std::string> paths() const;
  // Every input file read so far, by its name, with its SHA-256.
  std::map<std::string, std::string> checksums() const;

 private:
  struct Records;
  FileName file_name(const std::string& given) const;
  const WeatherFile& weather_file(const std::string& stem, float year);
  Records& records(const Scenario& s, Key file_key, int lines);
  int record_number(const Scenario& s, Key key, const Records& file, const char* what) const;

  const Study& study_;
  const con::MemoryFiles* from_;
  Checksums sums_;
  std::map<std::string, std::unique_ptr<WeatherFile>> files_;  // by path
  std::map<std::string, std::unique_ptr<Records>> records_;     // by path
  // What the values of the study resolve to, found by the values' identity.
  std::map<SiteKey, std::unique_ptr<const WeatherSource>> sites_;
  std::vector<std::unique_ptr<const WeatherSource>> stations_;  // by station
  std::vector<std::unique_ptr<const WeatherSource>> series_years_;  // by year of the series
  std::vector<std::unique_ptr<const WeatherSource>> generated_;     // by station, then year
  std::map<std::pair<const Value*, const Value*>, const verda::CropParameters*> crop_of_;
  std::map<std::pair<const Value*, const Value*>, const verda::SoilParameters*> soil_of_;
};

}  // namespace study
