// The daily weather file: one header line (station name, LAT, LON, ALT) and
// 365 day lines (day, TMAX, TMIN, PREC, RHA, E0, SUNH, ET0), comma-separated
// with CR LF, closed by a byte 26. Daily values are cut down (towards minus
// infinity) to the decimals the file carries; E0 and ET0 are at least 0.01.

#include <cmath>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/replacing_file.h"
#include "console/text.h"
#include "converter/daily_weather.h"
#include "converter/metdaily.h"

namespace metdaily {
namespace {

constexpr float EVAP_MIN = 0.01f;   // cm/d

float cut(float value, float scale) { return std::floor(value * scale) / scale; }

float evaporation_written(float value) {
  const float v = cut(value, 1000);
  return v < EVAP_MIN ? EVAP_MIN : v;
}

// What VERDA reads back must be the value held: finite, and no more digits
// than the number form keeps. A value k / scale with k whole and |k| up to
// EXACT_STEPS always does (every such k is tried by the tests), so only
// larger values need their text made and read, which costs far more than
// the rest of a station's year.
bool reads_back(float v, float scale) {
  if (std::fabs(v * scale) <= EXACT_STEPS) return true;
  return std::isfinite(v) && static_cast<float>(con::text_to_number(con::number_form(v))) == v;
}

[[noreturn]] void refuse(const std::string& what, const std::string& file) {
  con::fatal(what + " cannot be written", file);
}

}  // namespace

void check_position(const State& S, const std::string& file) {
  for (float v : {S.LAT, S.LON, S.ALT})
    if (!std::isfinite(v)) refuse("The station's position", file);
}

Daily written_year(State& S, const std::string& file) {
  auto& d = S.day;
  for (int J = 1; J <= NDAYS; ++J) {
    d.E0[J] = evaporation_written(d.E0[J]);
    d.ET0[J] = evaporation_written(d.ET0[J]);
  }
  Daily w;
  // In the order of a day line; E0 and ET0 are written as they now stand.
  const struct {
    const char* name;
    const DaySeries& from;
    DaySeries& to;
    float scale;
    bool cut;
  } series[] = {{"TMAX", d.TMAX, w.TMAX, 100, true}, {"TMIN", d.TMIN, w.TMIN, 100, true},
                {"PREC", d.PREC, w.PREC, 1000, true}, {"RHA", d.RHA, w.RHA, 100, true},
                {"E0", d.E0, w.E0, 1000, false},      {"SUNH", d.SUNH, w.SUNH, 10, true},
                {"ET0", d.ET0, w.ET0, 1000, false}};
  // Series by series, so that the days' divisions overlap; then the first
  // value that cannot be written, day by day as the file is written.
  bool fine = true;
  for (const auto& e : series)
    for (int J = 1; J <= NDAYS; ++J) {
      e.to[J] = e.cut ? cut(e.from[J], e.scale) : e.from[J];
      fine = fine && std::fabs(e.to[J] * e.scale) <= EXACT_STEPS;
    }
  if (!fine)
    for (int J = 1; J <= NDAYS; ++J)
      for (const auto& e : series)
        if (!reads_back(e.to[J], e.scale)) refuse(std::string(e.name) + " of day " + std::to_string(J), file);
  return w;
}

std::vector<std::vector<con::Item>> daily_lines(State& S, const std::string& file) {
  check_position(S, file);
  const Daily w = written_year(S, file);
  std::vector<std::vector<con::Item>> lines;
  lines.push_back({S.SNAME, S.LAT, S.LON, S.ALT});
  for (int J = 1; J <= NDAYS; ++J)
    lines.push_back({J, w.TMAX[J], w.TMIN[J], w.PREC[J], w.RHA[J], w.E0[J], w.SUNH[J], w.ET0[J]});
  return lines;
}

std::string daily_file_text(State& S, const std::string& file) {
  std::string text;
  for (const auto& line : daily_lines(S, file)) text += con::csv_line(line) + "\r\n";
  return text + '\x1a';
}

void write_daily_file(State& S, const std::string& file, const std::vector<std::string>& inputs) {
  const auto lines = daily_lines(S, file);
  con::ReplacingFile out(file, true, inputs);
  for (const auto& line : lines) out.write_items(line);
  out.commit();
}

// ---- A year of any length, from days held apart from a State ----------------------

namespace {

// A value already on the file's grid (the float of k / scale, as read from a
// file of this layout) stays; others are cut down as METDAILY's are.
float on_grid(float v, float scale) {
  const double k = std::round(static_cast<double>(v) * scale);
  return static_cast<float>(k / scale) == v ? v : cut(v, scale);
}

}  // namespace

std::vector<FileDay> written_days(const std::vector<FileDay>& days, const std::string& file) {
  std::vector<FileDay> w = days;
  for (FileDay& d : w) {
    const struct {
      const char* name;
      float& v;
      float scale;
    } values[] = {{"TMAX", d.TMAX, 100}, {"TMIN", d.TMIN, 100}, {"PREC", d.PREC, 1000}, {"RHA", d.RHA, 100},
                  {"E0", d.E0, 1000},    {"SUNH", d.SUNH, 10},   {"ET0", d.ET0, 1000}};
    for (const auto& e : values) {
      const bool evaporation = &e.v == &d.E0 || &e.v == &d.ET0;
      e.v = on_grid(e.v, e.scale);
      if (evaporation && e.v < EVAP_MIN) e.v = EVAP_MIN;
      if (!reads_back(e.v, e.scale)) refuse(std::string(e.name) + " of day " + std::to_string(d.doy), file);
    }
  }
  return w;
}

std::string year_file_text(const std::string& name, float LAT, float LON, float ALT,
                           const std::vector<FileDay>& days, const std::string& file) {
  for (float v : {LAT, LON, ALT})
    if (!std::isfinite(v)) refuse("The station's position", file);
  std::string text = con::csv_line({name, LAT, LON, ALT}) + "\r\n";
  for (const FileDay& d : written_days(days, file))
    text += con::csv_line({d.doy, d.TMAX, d.TMIN, d.PREC, d.RHA, d.E0, d.SUNH, d.ET0}) + "\r\n";
  return text + '\x1a';
}

}  // namespace metdaily
