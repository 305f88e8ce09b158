/*
 * Resolves a scenario's weather, crop and soil values to loaded data and remembers each answer. A
 * non-const call looks in a map keyed by the addresses of the study's values; on a miss it opens
 * the file, checks what it finds and stores the result, while the const call of the same name
 * repeats only the lookup. Below these maps lie others keyed by path, so that different values
 * naming one file share it. References handed out stay valid as the cache grows, because map nodes
 * and the objects behind unique_ptr do not move. Input faults leave through fail(), placed at the
 * value that named the file or record.
 */
#include "study/run/input_cache.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "simulator/io/readers.h"
#include "simulator/model/answers.h"
#include "study/inputs/region.h"
#include "study/inputs/series.h"

namespace study {
namespace fs = std::filesystem;
using verda::CropParameters;
using verda::InputFault;
using verda::SoilParameters;

// The records of a crop or soil file: the names of all, and each record
// read and checked once.
struct InputCache::Records {
  std::vector<std::string> names;  // element 0 empty
  // By record number. A record enters only after its fault check has passed, and its address then
  // stays fixed, which the pointers in crop_of_ rely on.
  std::map<int, CropParameters> crops;
  std::map<int, SoilParameters> soils;
};

// The sources of a region or a series are made up front, so weather() finds them by index alone.
// The order of the loops fixes that index: generated_ holds all years of station 0, then those of
// station 1, with years counted from 1.
InputCache::InputCache(const Study& study, const con::MemoryFiles* from) : study_(study), from_(from) {
  if (const Region* region = study.region())
    for (std::size_t i = 0; i < region->size(); ++i)
      stations_.push_back(std::make_unique<StationYear>(*region, i));
  if (const Region* region = study.region())
    for (std::size_t i = 0; i < region->size(); ++i)
      for (int k = 1; k <= region->years(); ++k)
        generated_.push_back(std::make_unique<GeneratedYear>(*region, i, k));
  if (const Series* series = study.series())
    for (std::size_t i = 0; i < series->size(); ++i)
      series_years_.push_back(std::make_unique<SeriesYear>(*series, i));
}

// Defined here because Records is complete only in this file, and destroying the unique_ptrs to it
// needs the complete type.
InputCache::~InputCache() = default;

// Returns a reference, not a copy: callers use the address of the value as a map key.
const Value& InputCache::need(const Scenario& s, Key key) const {
  const Value* v = s.value(key);
  if (!v) fail(s, key, std::string(study::name_of(key)) + " is not given");
  return *v;
}

void InputCache::fail(const Scenario& s, Key key, const std::string& what) const {
  // The scenario may lack the key, as when need() fails; the error is then placed at the scenario
  // itself.
  const Value* v = s.value(key);
  const std::string name = study::name_of(key);
  const std::string text = what.rfind(name, 0) == 0 ? what : name + ": " + what;
  throw ScenarioError(study_.file(), v ? v->at : s.at, study_.where(s), text, key, s.id);
}

// The path opens the file and keys the caches; the name is the tidied form for messages and
// checksums, "x/../soil.dat" becoming "soil.dat". An absolute path replaces the study's folder
// when the two are joined.
FileName InputCache::file_name(const std::string& given) const {
  const fs::path p(given);
  return {(study_.folder() / p).string(), p.lexically_normal().string()};
}

// ---- Weather -------------------------------------------------------------------

const WeatherFile& InputCache::weather_file(const std::string& stem, float year) {
  // Keyed by path, so sites or seasons whose years overlap share one WeatherFile.
  const FileName f = file_name(verda::weather_file_name(stem, year));
  auto it = files_.find(f.path);
  if (it == files_.end()) it = files_.emplace(f.path, std::make_unique<WeatherFile>(f, from_)).first;
  return *it->second;
}

namespace {

// weather_dir may be absent and then gives a null pointer, a key like any other; site and year
// must be given.
InputCache::SiteKey site_key(const Scenario& s, const InputCache& cache) {
  return {s.value(Key::weather_dir), &cache.need(s, Key::site), &cache.need(s, Key::year)};
}

}  // namespace

// A site's year is read when its first scenario is checked: a file that
// cannot be read is an error of the study, at the site's value.
const WeatherSource& InputCache::weather(const Scenario& s) {
  // Tested before the station alone, since such a scenario has both set. With 30 years, station 2
  // and generated year 5 give index 2 * 30 + 5 - 1 = 64.
  if (s.station && s.generated_year)
    return *generated_.at(*s.station * study_.region()->years() + *s.generated_year - 1);
  if (s.station) return *stations_.at(*s.station);
  if (s.series_year) return *series_years_.at(*s.series_year);
  const SiteKey key = site_key(s, *this);
  auto it = sites_.find(key);
  if (it != sites_.end()) return *it->second;
  const Value* dir = std::get<0>(key);
  const Value& site = *std::get<1>(key);
  const std::string stem = (fs::path(dir ? dir->text : ".") / site.text).string();
  const float y = static_cast<float>(std::get<2>(key)->number);
  // The year and every year after it that its seasons may reach.
  std::vector<const WeatherFile*> years;
  // The end is included: with years_after() 2, a start in 1995 takes the files of 1995, 1996 and
  // 1997.
  for (std::int64_t k = 0; k <= study_.years_after(); ++k)
    years.push_back(&weather_file(stem, y + static_cast<float>(k)));
  // Only the first year is demanded here. The later ones are passed on to SiteYears without a test
  // of whether they can be read.
  if (!years[0]->year(sums_)) fail(s, Key::site, years[0]->fault());
  auto source = std::make_unique<SiteYears>(std::move(years), site.text, y, sums_);
  return *sites_.emplace(key, std::move(source)).first->second;
}

// The cases must stand in the same order as in the non-const weather(), or a scenario would run on
// another source than the one it was checked with.
const WeatherSource& InputCache::weather(const Scenario& s) const {
  if (s.station && s.generated_year)
    return *generated_.at(*s.station * study_.region()->years() + *s.generated_year - 1);
  if (s.station) return *stations_.at(*s.station);
  if (s.series_year) return *series_years_.at(*s.series_year);
  auto it = sites_.find(site_key(s, *this));
  if (it == sites_.end()) throw std::logic_error(study_.where(s) + " was not checked");
  return *it->second;
}

// ---- Crop and soil records ---------------------------------------------------------

InputCache::Records& InputCache::records(const Scenario& s, Key file_key, int lines) {
  const FileName f = file_name(need(s, file_key).text);
  auto it = records_.find(f.path);
  if (it != records_.end()) return *it->second;
  // The entry is added last, so a file that fails to read leaves nothing in records_ that a later
  // call could take for loaded.
  try {
    auto r = std::make_unique<Records>();
    r->names = verda::read_record_names(f.path, lines, from_);
    sums_.add(f, from_);
    return *records_.emplace(f.path, std::move(r)).first->second;
  } catch (const InputFault& e) {
    fail(s, file_key, fault_text(e, f.name));
  }
}

namespace {

// "1 SPRING WHEAT; 2 WINTER WHEAT; ...": the first ten records of a file (a
// file may hold a great many), each name cut to a screen line's width.
std::string first_names(const std::vector<std::string>& names) {
  constexpr std::size_t SHOWN = 10, NAME_WIDTH = 80;
  // Needs element 0 to be there: the subtraction is unsigned and would wrap on an empty vector.
  const std::size_t count = names.size() - 1;  // names[0] is unused
  std::string list;
  for (std::size_t k = 1; k <= std::min(count, SHOWN); ++k) {
    const std::string& name = names[k];
    std::size_t cut = std::min(name.size(), NAME_WIDTH);
    // Bytes of the form 10xxxxxx continue a character. If a two-byte character starts at byte 79,
    // name[80] is such a byte, so the cut moves back to 79 and drops the whole character.
    while (cut < name.size() && cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
      --cut;  // not inside a UTF-8 character
    list += (k > 1 ? "; " : "") + std::to_string(k) + " " + name.substr(0, cut) +
            (cut < name.size() ? "..." : "");
  }
  if (count > SHOWN) list += "; and " + std::to_string(count - SHOWN) + " more";
  return list;
}

}  // namespace

// The record a crop or soil key names: its number, or the one record whose
// name it is (case aside).
int InputCache::record_number(const Scenario& s, Key key, const Records& file, const char* what) const {
  const Value& v = need(s, key);
  const int count = static_cast<int>(file.names.size()) - 1;
  // A value that is not text is taken as the record's number. The range is tested before the cast,
  // so the result can index file.names.
  if (v.type != Type::text) {
    if (!(v.number >= 1 && v.number <= count))
      fail(s, key, std::string(study::name_of(key)) + " " + shown(v) + " is not a record of the " +
                       what + " file, which holds " + std::to_string(count));
    return static_cast<int>(v.number);
  }
  // The casts to unsigned char are needed because toupper() is undefined for negative values,
  // which a plain char above 127 may have.
  auto same = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  };
  // 0 can mean "none yet" because records count from 1. The search goes on after a match, so that
  // a name held by records 2 and 5 is refused rather than taken as 2.
  int found = 0;
  for (int k = 1; k <= count; ++k)
    if (same(file.names[static_cast<std::size_t>(k)], v.text)) {
      if (found) fail(s, key, "several records of the " + std::string(what) + " file are named " +
                                   shown(v) + ": give its number");
      found = k;
    }
  if (!found)
    fail(s, key, "no record of the " + std::string(what) + " file is named " + shown(v) + " (" +
                     first_names(file.names) + ")");
  return found;
}

namespace {

// These overloads let read_record() name a record of either type in its message.
const std::string& record_name(const CropParameters& c) { return c.CROPNAME; }
const std::string& record_name(const SoilParameters& p) { return p.SOILNAME; }

// A record of a crop or soil file, read and checked once.
template <class Record, class Read, class Fault>
const Record* read_record(const InputCache& cache, const Scenario& s, Key key, const FileName& f,
                          int k, std::map<int, Record>& records, const char* what, Read read,
                          Fault fault) {
  // Found by number, so a record given by number in one scenario and by name in another is still
  // read once.
  auto it = records.find(k);
  if (it != records.end()) return &it->second;
  Record r;
  try {
    r = read(f.path, static_cast<float>(k));
  } catch (const InputFault& e) {
    cache.fail(s, key, fault_text(e, f.name));
  }
  // An empty text means the record can be used. The test comes before the record is stored, so the
  // map holds no faulty one.
  const std::string why = fault(r);
  if (!why.empty()) cache.fail(s, key, std::string(what) + " " + record_name(r) + " cannot be used: " + why);
  return &records.emplace(k, std::move(r)).first->second;
}

// Serves the const crop() and soil(), which must not load: a miss means that the non-const call
// was not made for these values.
template <class Map>
auto found(const Map& of, const typename Map::key_type& key, const Study& study, const Scenario& s) {
  auto it = of.find(key);
  if (it == of.end()) throw std::logic_error(study.where(s) + " was not checked");
  return it->second;
}

}  // namespace

// Two levels of lookup: the pair of value addresses first, which skips reading names and matching
// text for scenarios that share both values, then the file's records by path and number.
const CropParameters& InputCache::crop(const Scenario& s) {
  const auto key = std::make_pair(&need(s, Key::crop_file), &need(s, Key::crop));
  auto it = crop_of_.find(key);
  if (it != crop_of_.end()) return *it->second;
  Records& file = records(s, Key::crop_file, verda::CROP_LINES);
  const int k = record_number(s, Key::crop, file, "crop");
  const CropParameters* c =
      read_record(*this, s, Key::crop, file_name(need(s, Key::crop_file).text), k, file.crops,
                  "crop", [this](const std::string& p, float n) { return verda::read_crop(p, n, from_); },
                  verda::crop_fault);
  return *crop_of_.emplace(key, c).first->second;
}

const CropParameters& InputCache::crop(const Scenario& s) const {
  return *found(crop_of_, std::make_pair(&need(s, Key::crop_file), &need(s, Key::crop)), study_, s);
}

// Works as crop() does, with the soil file's own record length, reader and fault check.
const SoilParameters& InputCache::soil(const Scenario& s) {
  const auto key = std::make_pair(&need(s, Key::soil_file), &need(s, Key::soil));
  auto it = soil_of_.find(key);
  if (it != soil_of_.end()) return *it->second;
  Records& file = records(s, Key::soil_file, verda::SOIL_LINES);
  const int k = record_number(s, Key::soil, file, "soil");
  const SoilParameters* p =
      read_record(*this, s, Key::soil, file_name(need(s, Key::soil_file).text), k, file.soils,
                  "soil", [this](const std::string& p, float n) { return verda::read_soil(p, n, from_); },
                  verda::soil_fault);
  return *soil_of_.emplace(key, p).first->second;
}

const SoilParameters& InputCache::soil(const Scenario& s) const {
  return *found(soil_of_, std::make_pair(&need(s, Key::soil_file), &need(s, Key::soil)), study_, s);
}

// ---- The files -------------------------------------------------------------------

std::string InputCache::study_name(const std::string& path) const {
  auto it = files_.find(path);
  return it != files_.end() ? it->second->file().name : path;
}

// Weather files of later years are listed as soon as weather() has entered them, even if none of
// their data was asked for.
std::vector<std::string> InputCache::paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, file] : files_) paths.push_back(path);
  for (const auto& [path, file] : records_) paths.push_back(path);
  if (const Region* region = study_.region())
    for (const Region::File& f : region->files()) paths.push_back(f.path);
  if (const Series* series = study_.series()) paths.push_back(series->path());
  return paths;
}

// Region and series files bring checksums of their own, so they are added to those gathered in
// sums_; under an equal name the later one stands.
std::map<std::string, std::string> InputCache::checksums() const {
  std::map<std::string, std::string> sums = sums_.all();
  if (const Region* region = study_.region())
    for (const Region::File& f : region->files()) sums[f.name] = f.sha256;
  if (const Series* series = study_.series()) sums[series->name()] = series->sha256();
  return sums;
}

}  // namespace study
