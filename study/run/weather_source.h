// Where a season's weather comes from. A weather source gives a scenario's
// year and the years after it: the next, which a season asks for only when
// it crosses the end of the first, and later ones for the seasons of a
// sequence; a source is shared read-only by every season that uses it, on
// any thread. Its kinds: a site's yearly weather files, a station of a
// region (the climatological year METDAILY makes for it), a year of a daily
// series and a generated year.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console/files.h"
#include "simulator/model/season.h"

namespace study {

class Region;
class Series;

// A file of the study: the path it is opened by and the name the study gives
// it (relative to the study file), under which the manifest lists it.
struct FileName {
  std::string path, name;
};

// The message of a file fault: "File not found: ./SEVILE88.DAT".
std::string fault_text(const verda::InputFault& f, const std::string& name);

// The SHA-256 of every input file read, by the name the study gives it.
// Safe from any thread.
class Checksums {
 public:
  // Reads the file's bytes once (from the file system, or from `from`),
  // under its name.
  void add(const FileName& f, const con::MemoryFiles* from) const;
  std::map<std::string, std::string> all() const;

 private:
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::string> sums_;
};

// A weather file, read at most once, on first use, from any thread.
class WeatherFile {
 public:
  WeatherFile(FileName file, const con::MemoryFiles* from) : file_(std::move(file)), from_(from) {}
  // The year read, or null when it cannot be, with fault() saying why.
  const verda::WeatherYear* year(const Checksums& sums) const;
  const std::string& fault() const { return fault_; }
  const FileName& file() const { return file_; }

 private:
  FileName file_;
  const con::MemoryFiles* from_;  // none: the file system
  mutable std::once_flag once_;
  mutable std::optional<verda::WeatherYear> year_;
  mutable std::string fault_;
};

class WeatherSource {
 public:
  virtual ~WeatherSource() = default;
  // The year k years after the one the season starts in (0: that year; 1:
  // the year after it, which a season asks for when it crosses the end of
  // the first; more for the later seasons of a sequence);
  // std::runtime_error with the reason when there is none.
  virtual const verda::WeatherYear& year(int k) const = 0;
  const verda::WeatherYear& first() const { return year(0); }
  // The length of the first year, for the range of the planting day.
  virtual float days() const = 0;
  // The site of year k as the run report names it: "SEVILLE88", or a
  // station's name.
  virtual std::string site(int k) const = 0;
};

// A site's weather file for a year, read when the scenario is checked, and
// the files of the years after it (as many as the study's sequence may
// reach), each read when a season first needs it.
class SiteYears final : public WeatherSource {
 public:
  // `years[k]` is year k; `site` and `year` name the first.
  SiteYears(std::vector<const WeatherFile*> years, std::string site, float year, const Checksums& sums)
      : years_(std::move(years)), site_(std::move(site)), year_(year), sums_(sums) {}
  const verda::WeatherYear& year(int k) const override;
  float days() const override { return first().NDAYS; }
  std::string site(int k) const override;

 private:
  std::vector<const WeatherFile*> years_;
  std::string site_;
  float year_;
  const Checksums& sums_;
};

// A station of a region: METDAILY's climatological year for it, made when a
// season of the station first runs; the same year follows itself.
class StationYear final : public WeatherSource {
 public:
  StationYear(const Region& region, std::size_t station) : region_(region), station_(station) {}
  const verda::WeatherYear& year(int k) const override;
  float days() const override;
  std::string site(int k) const override;

 private:
  const Region& region_;
  std::size_t station_;
};

// A year of a study's daily series; the years after it are the series' next
// calendar years, none past its end.
class SeriesYear final : public WeatherSource {
 public:
  SeriesYear(const Series& series, std::size_t year) : series_(series), year_(year) {}
  const verda::WeatherYear& year(int k) const override;
  float days() const override { return first().NDAYS; }
  std::string site(int k) const override;

 private:
  const Series& series_;
  std::size_t year_;
};

// Year k of a station's generated weather; the years after it are the next
// years of the same stream.
class GeneratedYear final : public WeatherSource {
 public:
  GeneratedYear(const Region& region, std::size_t station, int k) : region_(region), station_(station), k_(k) {}
  const verda::WeatherYear& year(int k) const override;
  float days() const override;
  std::string site(int k) const override;

 private:
  const Region& region_;
  std::size_t station_;
  int k_;
};

}  // namespace study
