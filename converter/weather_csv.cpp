// The daily CSV reader: the header (comments, NASA POWER's block, the column
// names), the rows by date, the gaps, and every day through file_day().

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/files.h"
#include "converter/daily_weather.h"

namespace metdaily {
namespace {

// ---- Text ---------------------------------------------------------------------------

std::string trim(const std::string& s) {
  // Quotes count as blanks here, so a quoted cell and a bare one give the same text. A string of
  // nothing but blanks and quotes becomes empty.
  const auto b = s.find_first_not_of(" \t\r\"");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\"") - b + 1);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Gives at least one cell: an empty line is one empty cell, and a separator at the end adds an
// empty last cell. read_rows compares this count with the header's.
std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> cells;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = line.find(sep, at);
    // At the last cell next is npos, and substr cuts the huge length off at the end of the line.
    cells.push_back(trim(line.substr(at, next - at)));
    if (next == std::string::npos) return cells;
    at = next + 1;
  }
}

// Blank lines are kept, so an index here plus one is the line number named in a fault. A final
// newline adds no empty line after it.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // The character 0x1A, the DOS mark for the end of a text, ends the input. Without one, find
  // gives npos and min takes the whole size.
  const std::size_t end = std::min(text.find('\x1a'), text.size());
  while (at < end) {
    std::size_t next = text.find('\n', at);
    if (next == std::string::npos || next > end) next = end;
    std::string line = text.substr(at, next - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = next + 1;
  }
  return lines;
}

// The whole cell as a finite number, or nothing.
std::optional<double> number(const std::string& cell) {
  if (cell.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(cell.c_str(), &end);
  // A cell such as "12.3m" stops strtod before its end and is refused. The finite test refuses
  // "inf" and "nan", which strtod accepts, and a number too large for a double, which it turns
  // into infinity.
  if (end != cell.c_str() + cell.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// ---- Dates --------------------------------------------------------------------------

constexpr std::array<int, 13> MONTH_DAYS = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The month must be 1 to 12, since it is used as an index without a test; entry 0 of the table
// only lets January be 1.
int month_length(int year, int month) { return month == 2 && leap_year(year) ? 29 : MONTH_DAYS[month]; }

std::optional<int> day_of_year(int year, int month, int day) {
  // The month is tested first, so month_length is not reached with an index outside its table.
  if (month < 1 || month > 12 || day < 1 || day > month_length(year, month)) return std::nullopt;
  int doy = day;
  for (int m = 1; m < month; ++m) doy += month_length(year, m);
  return doy;
}

// The inverse of day_of_year, for a doy within the year. Day 60 of 2023 loses 31 and then 28 and
// gives 2023-03-01; in 2024 it stops in February at 29.
std::string date_text(int year, int doy) {
  int month = 1;
  while (doy > month_length(year, month)) doy -= month_length(year, month++);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, doy);
  return buffer;
}

// Days counted on from 1 January of year 0 (proleptic Gregorian).
long day_number(int year, int doy) {
  // The whole years before this one are counted with their leap days, so the step over a year's
  // end is one day: day 366 of 2000 gives 730485 and day 1 of 2001 gives 730486. read_rows uses
  // only the differences.
  const long y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400 + doy;
}

// ---- The header ---------------------------------------------------------------------

// The columns by the names of both layouts.
const std::map<std::string, std::string>& column_names() {
  static const std::map<std::string, std::string> names = {
      {"t2m_max", "tmax"}, {"t2m_min", "tmin"}, {"prectotcorr", "prec"}, {"rh2m", "rh"},
      {"ws2m", "wind"},    {"allsky_sfc_sw_dwn", "srad"}, {"t2mdew", "tdew"}, {"mo", "mo"},
      {"dy", "dy"}};
  return names;
}

struct Header {
  Site site;
  // Both stay empty when the header does not give them. parse_daily_csv then takes a height of 2,
  // and cell_value compares no number with a missing mark.
  std::optional<double> wind_height, missing;
  std::map<std::string, std::size_t> columns;   // name -> cell
  std::size_t cells = 0;
  std::size_t first_row = 0;                    // index of the first data line
};

// "Latitude   37.42   Longitude   -5.90" and "... = 12.3 meters".
void power_line(const std::string& line, Header& h) {
  const std::string l = lower(line);
  auto after = [&](const std::string& word) -> std::optional<double> {
    const std::size_t at = l.find(word);
    if (at == std::string::npos) return std::nullopt;
    // The word is found in the lower-case copy but the number is read from the line itself;
    // lowering keeps the length, so the position holds for both.
    const char* from = line.c_str() + at + word.size();
    while (*from == ' ' || *from == '=' || *from == ':') ++from;
    char* end = nullptr;
    const double v = std::strtod(from, &end);
    // Only a number right after the word counts, so a line that merely mentions latitude leaves
    // the site as it was. strtod stops by itself at the text after the number, which lets one line
    // hold both coordinates.
    return end == from ? std::nullopt : std::optional<double>(v);
  };
  if (auto v = after("latitude")) h.site.LAT = v;
  if (auto v = after("longitude")) h.site.LON = v;
  if (l.find("elevation") != std::string::npos) {
    const std::size_t eq = line.rfind('=');
    // For "= 12.3 meters" the text after the sign begins with a blank, so cell 0 is empty, cell 1
    // is "12.3" and the unit falls into cell 2.
    if (eq != std::string::npos) h.site.ALT = number(trim(split(line.substr(eq + 1), ' ')[1]));
  }
  if (l.find("missing") != std::string::npos) {
    const std::size_t colon = line.rfind(':');
    if (colon != std::string::npos) h.missing = number(trim(line.substr(colon + 1)));
  }
}

// "# KEY = VALUE" (or "KEY: VALUE").
void comment_line(const std::string& line, Header& h) {
  std::string body = trim(line.substr(1));
  // The equals sign is looked for first, so a colon separates key and value only in a line without
  // one. A comment with neither is plain text and is passed over, as is an unknown key.
  std::size_t eq = body.find('=');
  if (eq == std::string::npos) eq = body.find(':');
  if (eq == std::string::npos) return;
  const std::string key = lower(trim(body.substr(0, eq))), value = trim(body.substr(eq + 1));
  if (key == "name") h.site.name = value;
  else if (key == "lat") h.site.LAT = number(value);
  else if (key == "lon") h.site.LON = number(value);
  else if (key == "alt") h.site.ALT = number(value);
  else if (key == "wind_height") h.wind_height = number(value);
  else if (key == "missing") h.missing = number(value);
}

Header read_header(const std::vector<std::string>& lines, const std::string& file) {
  Header h;
  std::size_t i = 0;
  bool power = false;
  // The first line that is not blank, not a comment and not inside the power block is the line of
  // column names. A block that is never closed therefore runs to the end of the text and ends in
  // the fault below.
  for (; i < lines.size(); ++i) {
    const std::string line = trim(lines[i]);
    if (line == "-BEGIN HEADER-") {
      power = true;
    } else if (line == "-END HEADER-") {
      power = false;
    } else if (power) {
      power_line(line, h);
    } else if (!line.empty() && line[0] == '#') {
      comment_line(line, h);
    } else if (!line.empty()) {
      break;
    }
  }
  if (i == lines.size()) throw CsvFault("No header of named columns", file, 0);
  const auto cells = split(lines[i], ',');
  for (std::size_t c = 0; c < cells.size(); ++c) {
    std::string name = lower(cells[c]);
    if (auto it = column_names().find(name); it != column_names().end()) name = it->second;
    // The test comes after the renaming, so a file with both "tmax" and "T2M_MAX" is refused: they
    // are one column under two names.
    if (!h.columns.emplace(name, c).second) throw CsvFault("Column " + name + " twice", file, int(i) + 1);
  }
  h.cells = cells.size();
  // As an index this is the line after the column names; read as a line number counted from 1 it
  // is the line of the names themselves. The faults about missing columns use it in that second
  // sense.
  h.first_row = i + 1;
  return h;
}

// ---- The values ---------------------------------------------------------------------

// The value columns in the order a day's faults are named.
enum Col { TMAX, TMIN, PREC, HUM, WIND, SUN, E0, ET0, NCOL };

struct Layout {
  std::array<std::optional<std::size_t>, NCOL> cell;
  std::array<std::string, NCOL> name;
  ObservedDay::Humidity humidity = ObservedDay::Humidity::VAP;
  bool radiation = false;
};

Layout layout_of(const Header& h, const std::string& file) {
  Layout L;
  // The first name in the list that the file has wins, and later ones are ignored: with both "rh"
  // and "tdew" the humidity comes from "rh". The name is kept because the kind of value is decided
  // from it below.
  auto pick = [&](Col c, std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (auto it = h.columns.find(n); it != h.columns.end() && !L.cell[c]) {
        L.cell[c] = it->second;
        L.name[c] = n;
      }
  };
  pick(TMAX, {"tmax"});
  pick(TMIN, {"tmin"});
  pick(PREC, {"prec"});
  pick(HUM, {"rh", "vap", "tdew"});
  pick(WIND, {"wind"});
  pick(SUN, {"sunh", "srad"});
  pick(E0, {"e0"});
  pick(ET0, {"et0"});
  // Both columns are needed; with only one of them wind and humidity stay compulsory.
  const bool evaporation = L.cell[E0] && L.cell[ET0];
  for (Col c : {TMAX, TMIN, PREC, HUM, SUN, WIND}) {
    // Given E0 and ET0 the day needs no wind, and its humidity (for the
    // file's RHA) may be estimated from the minimum temperature.
    if (L.cell[c] || ((c == WIND || c == HUM) && evaporation)) continue;
    static const char* WANTED[] = {"tmax", "tmin", "prec", "rh, vap or tdew", "wind", "sunh or srad"};
    const int k = c == SUN ? 5 : c;
    throw CsvFault("No column " + std::string(WANTED[k]), file, int(h.first_row));
  }
  // NONE is reached only with E0 and ET0 given, since the loop above refuses other files without a
  // humidity column.
  L.humidity = !L.cell[HUM]            ? ObservedDay::Humidity::NONE
               : L.name[HUM] == "rh"  ? ObservedDay::Humidity::RH
               : L.name[HUM] == "vap" ? ObservedDay::Humidity::VAP
                                      : ObservedDay::Humidity::TDEW;
  L.radiation = L.name[SUN] == "srad";
  return L;
}

// A day of the file: its values (nothing: missing) and the line it is on (0:
// the day has no line).
struct Row {
  std::array<std::optional<double>, NCOL> v;
  int line = 0;
};

std::optional<double> cell_value(const std::vector<std::string>& cells, std::size_t c, const Header& h,
                                 const std::string& column, const std::string& file, int line) {
  const std::string& text = cells[c];
  const std::string l = lower(text);
  // These marks are tested before number(), which would refuse them and turn a gap into a fault.
  if (text.empty() || l == "na" || l == "nan") return std::nullopt;
  const auto v = number(text);
  if (!v) throw CsvFault("Not a number: " + text + " in column " + column, file, line);
  // An exact comparison is enough because the header's mark and the cell are converted by the same
  // function: "-99" and "-99.0" are equal here.
  if (h.missing && *v == *h.missing) return std::nullopt;
  return v;
}

// The year and day of a row.
std::pair<int, int> date_of(const std::vector<std::string>& cells, const Header& h, const std::string& file,
                            int line) {
  auto whole = [&](const char* name) {
    const auto v = number(cells[h.columns.at(name)]);
    // The bound keeps the conversion to int within range.
    if (!v || *v != std::floor(*v) || std::fabs(*v) > 1e6)
      throw CsvFault(std::string("Not a whole number in column ") + name, file, line);
    return static_cast<int>(*v);
  };
  int year = 0;
  std::optional<int> doy;
  if (h.columns.count("date")) {
    const std::string& t = cells[h.columns.at("date")];
    int y = 0, m = 0, d = 0;
    char extra = 0;
    // The %c catches text after the day: "2001-02-03x" converts four items instead of three and is
    // refused. A date that does not exist, such as 2001-02-30, leaves doy empty and meets the same
    // fault.
    if (std::sscanf(t.c_str(), "%d-%d-%d%c", &y, &m, &d, &extra) == 3) {
      year = y;
      doy = day_of_year(y, m, d);
    }
    if (!doy) throw CsvFault("Not a date (YYYY-MM-DD): " + t, file, line);
    return {year, *doy};
  }
  year = whole("year");
  if (h.columns.count("doy")) {
    const int d = whole("doy");
    if (d >= 1 && d <= year_length(year)) doy = d;
  } else {
    doy = day_of_year(year, whole("mo"), whole("dy"));
  }
  if (!doy) throw CsvFault("Not a day of year " + std::to_string(year), file, line);
  return {year, *doy};
}

void check_date_columns(const Header& h, const std::string& file) {
  const bool ok = h.columns.count("date") ||
                  (h.columns.count("year") && (h.columns.count("doy") || (h.columns.count("mo") && h.columns.count("dy"))));
  if (!ok) throw CsvFault("No column date, nor year with doy or mo and dy", file, int(h.first_row));
}

// The rows from the first date to the last, a row without a line for a day
// the file leaves out.
std::vector<Row> read_rows(const std::vector<std::string>& lines, const Header& h, const Layout& L,
                           const std::string& file, int& first_year, int& first_doy) {
  std::vector<Row> rows;
  long first = 0;
  for (std::size_t i = h.first_row; i < lines.size(); ++i) {
    if (trim(lines[i]).empty()) continue;
    const int line = static_cast<int>(i) + 1;
    const auto cells = split(lines[i], ',');
    // With equal counts every column index found in the header is valid in this row, so the cells
    // are read below without a further test.
    if (cells.size() != h.cells)
      throw CsvFault(std::to_string(cells.size()) + " cells where the header has " + std::to_string(h.cells), file,
                     line);
    const auto [year, doy] = date_of(cells, h, file, line);
    const long n = day_number(year, doy);
    if (rows.empty()) {
      first = n;
      first_year = year;
      first_doy = doy;
    }
    const long at = n - first;
    // The rows end at the latest date read, so a smaller offset is a repeated or an earlier day; a
    // date before the first gives a negative one.
    if (at < static_cast<long>(rows.size()))
      throw CsvFault("Date " + date_text(year, doy) + " out of order", file, line);
    rows.resize(at + 1);
    Row& r = rows.back();
    r.line = line;
    for (int c = 0; c < NCOL; ++c)
      if (L.cell[c]) r.v[c] = cell_value(cells, *L.cell[c], h, L.name[c], file, line);
  }
  if (rows.empty()) throw CsvFault("No days", file, 0);
  return rows;
}

// Fills the runs of missing values of column c of at most `longest` days
// between two known ones (rain: 0); the days filled are marked.
void fill_column(std::vector<Row>& rows, int c, int longest, std::vector<bool>& filled) {
  std::size_t i = 0;
  while (i < rows.size()) {
    if (rows[i].v[c]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < rows.size() && !rows[j].v[c]) ++j;
    const std::size_t run = j - i;
    // A run at either end of the series has no known neighbour on one side and stays missing, as
    // does a longer run; refuse_missing then reports it.
    if (i > 0 && j < rows.size() && run <= static_cast<std::size_t>(longest)) {
      const double a = *rows[i - 1].v[c], b = *rows[j].v[c];
      for (std::size_t k = i; k < j; ++k) {
        // The steps are equal between the known days: with 10 before and 16 after a run of two,
        // the fractions 1/3 and 2/3 give 12 and 14.
        const double f = static_cast<double>(k - i + 1) / static_cast<double>(run + 1);
        rows[k].v[c] = c == PREC ? 0.0 : a + (b - a) * f;
        filled[k] = true;
      }
    }
    i = j;
  }
}

// Runs after the filling and stops at the first gap left. Once it returns, every column the file
// has holds a value on each day, which parse_daily_csv relies on. Year and doy are copies, moved
// on in step with the rows.
void refuse_missing(const std::vector<Row>& rows, const Layout& L, const std::string& file, int year,
                    int doy) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int c = 0; c < NCOL; ++c) {
      if (!L.cell[c] || rows[i].v[c]) continue;
      // A day without a line is named as a whole, not by the first of its columns.
      if (rows[i].line == 0) throw CsvFault("Day " + date_text(year, doy) + " missing", file, 0);
      throw CsvFault("Value of " + L.name[c] + " missing on " + date_text(year, doy), file, rows[i].line);
    }
    if (++doy > year_length(year)) {
      ++year;
      doy = 1;
    }
  }
}

// A value from the options wins over the file's header; with neither the series is refused, as
// there is no default site.
float site_value(const std::optional<double>& given, const std::optional<double>& header, const char* key,
                 const std::string& file) {
  const auto v = given ? given : header;
  if (!v) throw CsvFault(std::string("The site's ") + key + " is not given (a key " + key + " or a line # " + key +
                             " = ... before the columns)",
                         file, 0);
  return static_cast<float>(*v);
}

}  // namespace

CsvFault::CsvFault(const std::string& reason, const std::string& file, int line)
    : std::runtime_error(reason + ": " + file + (line > 0 ? " line " + std::to_string(line) : "")) {}

// Relies on the days being consecutive. From 1 July 2001 to 30 June 2003 there are 730 days: 2002
// starts at index 184 and 184 + 365 fits, while 2003 starts at 549 and does not.
std::vector<int> Series::whole_years() const {
  std::vector<int> years;
  for (std::size_t i = 0; i < days.size(); ++i)
    if (days[i].doy == 1 && i + year_length(days[i].year) <= days.size()) years.push_back(days[i].year);
  return years;
}

std::vector<FileDay> Series::year(int y) const {
  std::vector<FileDay> out;
  for (const FileDay& d : days)
    if (d.year == y) out.push_back(d);
  return out;
}

Series parse_daily_csv(const std::string& text, const std::string& file, const CsvOptions& options) {
  const auto lines = lines_of(text);
  const Header h = read_header(lines, file);
  check_date_columns(h, file);
  const Layout L = layout_of(h, file);
  Series s;
  s.name = options.site.name ? *options.site.name : h.site.name.value_or("");
  if (s.name.empty()) throw CsvFault("The site's name is not given (a key name or a line # name = ...)", file, 0);
  s.LAT = site_value(options.site.LAT, h.site.LAT, "LAT", file);
  s.LON = site_value(options.site.LON, h.site.LON, "LON", file);
  s.ALT = site_value(options.site.ALT, h.site.ALT, "ALT", file);
  const double height = h.wind_height.value_or(2);
  if (!(height > 0.2)) throw CsvFault("The wind's height must be above 0.2 m", file, 0);

  int year = 0, doy = 0;
  auto rows = read_rows(lines, h, L, file, year, doy);
  std::vector<bool> filled(rows.size(), false);
  if (options.fill_gaps > 0)
    for (int c = 0; c < NCOL; ++c)
      if (L.cell[c]) fill_column(rows, c, options.fill_gaps, filled);
  refuse_missing(rows, L, file, year, doy);
  // Counts days, not values: a day filled in several columns counts once.
  s.filled_days = static_cast<int>(std::count(filled.begin(), filled.end(), true));

  s.days.reserve(rows.size());
  for (const Row& r : rows) {
    ObservedDay d;
    d.doy = doy;
    // These values exist: layout_of refuses a file without the column and refuse_missing a day
    // without the value. Humidity and wind may lack a column, so they get a 0 instead.
    d.tmax = *r.v[TMAX];
    d.tmin = *r.v[TMIN];
    d.prec = *r.v[PREC];
    d.humidity_kind = L.humidity;
    d.humidity = r.v[HUM].value_or(0);
    d.wind = r.v[WIND] ? wind_at_2m(*r.v[WIND], height) : 0;
    d.radiation = L.radiation;
    d.sun = *r.v[SUN];
    d.e0 = r.v[E0];
    d.et0 = r.v[ET0];
    try {
      FileDay f = file_day(d, s.LAT, s.ALT);
      f.year = year;
      s.days.push_back(f);
    } catch (const con::FileError& e) {
      throw CsvFault("The weather of " + date_text(year, doy) + " cannot be computed (" + e.fault + ")", file,
                     r.line);
    }
    if (++doy > year_length(year)) {
      ++year;
      doy = 1;
    }
  }
  return s;
}

Series read_daily_csv(const std::string& file, const CsvOptions& options, const con::MemoryFiles* from) {
  std::string text;
  if (from) {
    try {
      text = con::served_text(*from, file);
    } catch (const con::FileError& e) {
      throw CsvFault(e.fault, file, 0);
    }
  } else {
    // Binary mode hands the line ends and any 0x1A to lines_of unchanged on every platform.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw CsvFault(con::open_fault(errno, file), file, 0);
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return parse_daily_csv(text, file, options);
}

}  // namespace metdaily
