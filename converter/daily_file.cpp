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
// than the number form keeps.
bool reads_back(float v) {
  return std::isfinite(v) && static_cast<float>(con::text_to_number(con::number_form(v))) == v;
}

}  // namespace

std::vector<std::vector<con::Item>> daily_lines(State& S, const std::string& file) {
  static const char* const names[] = {"day", "TMAX", "TMIN", "PREC", "RHA", "E0", "SUNH", "ET0"};
  auto refuse = [&](const std::string& what) { con::fatal(what + " cannot be written", file); };
  for (float v : {S.LAT, S.LON, S.ALT})
    if (!std::isfinite(v)) refuse("The station's position");

  auto& d = S.day;
  std::vector<std::vector<con::Item>> lines;
  lines.push_back({S.SNAME, S.LAT, S.LON, S.ALT});
  for (int J = 1; J <= NDAYS; ++J) {
    d.E0[J] = evaporation_written(d.E0[J]);
    d.ET0[J] = evaporation_written(d.ET0[J]);
    const float values[] = {static_cast<float>(J), cut(d.TMAX[J], 100), cut(d.TMIN[J], 100),
                            cut(d.PREC[J], 1000),  cut(d.RHA[J], 100),  d.E0[J],
                            cut(d.SUNH[J], 10),    d.ET0[J]};
    std::vector<con::Item> line;
    for (int k = 0; k < 8; ++k) {
      if (!reads_back(values[k])) refuse(std::string(names[k]) + " of day " + std::to_string(J));
      line.emplace_back(values[k]);
    }
    lines.push_back(std::move(line));
  }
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

}  // namespace metdaily
