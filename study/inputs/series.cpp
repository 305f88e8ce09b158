/*
 * Turns one daily CSV into checked weather years that the study's scenarios point to. The
 * constructor reads and hashes the text, parses it into a series, then converts one whole year at
 * a time through weather_year. Faults from reading, parsing and checking are rethrown as
 * StudyError at the key's position in the study file. Later lookups only index the two lists
 * filled here.
 */
#include "study/inputs/series.h"

#include <algorithm>

#include "simulator/io/readers.h"
#include "study/inputs/files.h"
#include "study/inputs/sha256.h"
#include "study/inputs/study_file.h"

namespace study {
namespace fs = std::filesystem;

namespace {

Value whole_value(int v, Position at) {
  Value x;
  x.type = Type::whole;
  x.number = v;
  x.is_whole = true;
  x.at = at;
  return x;
}

}  // namespace

verda::WeatherYear weather_year(const std::string& name, float LAT, float LON, float ALT,
                                const std::vector<metdaily::FileDay>& days, const std::string& file) {
  verda::WeatherYear W;
  W.file = file;
  W.WNAME = name;
  W.LAT = LAT;
  W.LON = LON;
  W.ALT = ALT;
  verda::check_weather_header(W, 0);
  for (const metdaily::FileDay& d : metdaily::written_days(days, W.file)) {
    const int J = d.doy;
    W.TMAX[J] = d.TMAX;
    W.TMIN[J] = d.TMIN;
    W.PREC[J] = d.PREC;
    W.RHA[J] = d.RHA;
    W.E0[J] = d.E0;
    W.SUNH[J] = d.SUNH;
    W.ET0[J] = d.ET0;
    // Checked once the day's values are in W, so the first refused day stops the year; NDAYS then
    // ends as the last day number stored.
    verda::check_weather_day(W, J, 0);
    W.NDAYS = static_cast<float>(J);
  }
  return W;
}

Series::Series(const SeriesTable& t, const fs::path& study_file, const con::MemoryFiles* from) {
  const fs::path p(t.file);
  path_ = (study_file.parent_path() / p).string();
  name_ = p.lexically_normal().string();
  metdaily::Series s;
  try {
    const std::string text = read_file(path_, from);
    // Hashed from the same string that is parsed below, so the digest describes exactly the data
    // used.
    sha256_ = study::sha256(text);
    metdaily::CsvOptions o;
    o.site = t.site;
    o.fill_gaps = t.fill_gaps;
    s = metdaily::parse_daily_csv(text, name_, o);
  } catch (const con::FileError& e) {
    throw StudyError(study_file, t.file_at, e.fault + ": " + name_);
  } catch (const metdaily::CsvFault& e) {
    throw StudyError(study_file, t.file_at, e.what());
  }
  filled_ = s.filled_days;
  const std::vector<int> whole = s.whole_years();
  // front() and back() below need at least one year.
  if (whole.empty()) throw StudyError(study_file, t.file_at, "no whole year in " + name_);
  const int first = t.years ? t.years->first : whole.front();
  const int last = t.years ? t.years->second : whole.back();
  site_.type = Type::text;
  site_.text = s.name;
  site_.at = t.file_at;
  try {
    // A gap up to `last` is a fault, while past it the loop just stops, so years_ and beyond_
    // together hold consecutive years. With whole years 2001 to 2004, years = [2001, 2002] and
    // later = 1, years_ gets 2001 and 2002, beyond_ gets 2003.
    for (int y = first; y <= last + t.later; ++y) {
      const bool in = std::find(whole.begin(), whole.end(), y) != whole.end();
      if (!in && y <= last)
        throw StudyError(study_file, t.years ? t.years_at : t.file_at,
                         "year " + std::to_string(y) + " is not a whole year of " + name_);
      if (!in) break;
      (y <= last ? years_ : beyond_).push_back({y, weather_year(s.name, s.LAT, s.LON, s.ALT, s.year(y), name_ + " year " + std::to_string(y)), whole_value(y, t.years_at)});
    }
  } catch (const verda::InputFault& f) {
    throw StudyError(study_file, t.file_at, f.reason + ": " + f.file);
  } catch (const con::FileError& e) {
    throw StudyError(study_file, t.file_at, e.fault + ": " + e.file);
  }
}

const verda::WeatherYear* Series::after(std::size_t i, int k) const {
  // Index steps equal calendar years because the lists have no gaps: with two years used, i = 1
  // and k = 1 give j = 2, the first entry of beyond_.
  const std::size_t j = i + static_cast<std::size_t>(k);
  if (j < years_.size()) return &years_[j].weather;
  return j - years_.size() < beyond_.size() ? &beyond_[j - years_.size()].weather : nullptr;
}

}  // namespace study
