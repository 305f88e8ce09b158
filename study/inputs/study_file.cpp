#include "study/inputs/study_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <toml++/toml.h>

#include "study/inputs/numbers.h"
#include "study/inputs/region.h"

namespace study {
namespace fs = std::filesystem;

std::string located(const fs::path& file, Position at, const std::string& what) {
  std::string s = file.string();
  if (at.line > 0) s += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
  return s + ": " + what;
}

namespace {

// "the study has 100000000000000 scenarios; one study runs at most ...".
std::string too_many(long double count) {
  char n[64];
  std::snprintf(n, sizeof n, count < 1e18L ? "%.0Lf" : "%.3Le", count);
  return "the study has " + std::string(n) + " scenarios; one study runs at most " +
         std::to_string(MAX_SCENARIOS) + " (split it into several, or vary fewer values)";
}

// Why `name` cannot be a folder's name: empty, or holding a control
// character (a NUL would cut it short); "" when it can.
std::string folder_name_fault(const std::string& name) {
  if (name.empty()) return "is an empty text: give a folder name";
  for (const char c : name) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7f) {
      char u[8];
      std::snprintf(u, sizeof u, "U+%04X", code);
      return "holds the control character " + std::string(u) + ": give a folder name without one";
    }
  }
  return "";
}

Position position_of(const toml::node& n) {
  const toml::source_region& s = n.source();
  return {static_cast<int>(s.begin.line), static_cast<int>(s.begin.column)};
}

Position position_of(const toml::key& k) {
  const toml::source_region& s = k.source();
  return {static_cast<int>(s.begin.line), static_cast<int>(s.begin.column)};
}

const char* type_word(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string: return "a text";
    case toml::node_type::integer: return "a whole number";
    case toml::node_type::floating_point: return "a number";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::array: return "a list";
    case toml::node_type::table: return "a table";
    default: return "a date or time";
  }
}

const char* expected_word(Type t) {
  switch (t) {
    case Type::text: return "a text in double quotes";
    case Type::number: return "a number";
    case Type::whole: return "a whole number";
    case Type::text_or_whole: return "a record's name in double quotes or its number";
    case Type::boolean: return "true or false";
    case Type::schedule: return "a list of [crop day, net amount cm, ECw mS/cm]";
    case Type::table: return "a table { name = value, ... }";
  }
  return "";
}

class Reader {
 public:
  // `first_line`: the line of the file the text read starts on (a
  // [[scenario]] table is read on its own).
  explicit Reader(const fs::path& file, int first_line = 1) : file_(file), offset_(first_line - 1) {}

  // The position of a node or key in the file.
  template <class Node>
  Position pos(const Node& n) const {
    Position p = position_of(n);
    if (p.line > 0) p.line += offset_;
    return p;
  }

  [[noreturn]] void fail(Position at, const std::string& what) const {
    throw StudyError(file_, at, what);
  }

  // The table's entries in the order the file gives them (toml++ keeps them
  // sorted by name).
  static std::vector<std::pair<const toml::key*, const toml::node*>> in_file_order(
      const toml::table& t) {
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (auto&& [k, v] : t) entries.emplace_back(&k, &v);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      const auto pa = a.first->source().begin, pb = b.first->source().begin;
      return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return entries;
  }

  double number(const toml::node& n, const std::string& what) const {
    if (auto i = n.as_integer()) return static_cast<double>(i->get());
    if (auto f = n.as_floating_point()) {
      if (!std::isfinite(f->get())) fail(pos(n), what + " must be a finite number");
      return f->get();
    }
    fail(pos(n), what + " must be a number, not " + type_word(n));
  }

  Schedule schedule(const toml::node& n, const std::string& what) const {
    const toml::array* list = n.as_array();
    if (!list) fail(pos(n), what + " must be " + expected_word(Type::schedule));
    Schedule s;
    for (const toml::node& a : *list) {
      const toml::array* items = a.as_array();
      if (!items || items->size() != 3)
        fail(pos(a), what + ": an application is [crop day, net amount cm, ECw mS/cm]");
      s.push_back({number((*items)[0], what + " crop day"), number((*items)[1], what + " amount"),
                   number((*items)[2], what + " ECw")});
    }
    return s;
  }

  // One entry of a table value: a text or a number.
  Field field(const std::string& name, const toml::node& n, const std::string& what) const {
    Field f;
    f.name = name;
    f.at = pos(n);
    if (n.is_string()) {
      f.is_text = true;
      f.text = n.as_string()->get();
    } else if (n.is_number()) {
      f.number = number(n, what + "." + name);
    } else if (const toml::array* list = n.as_array(); list && what == "plant") {
      f.is_list = true;
      for (const toml::node& e : *list) f.list.push_back(number(e, what + "." + name));
    } else {
      fail(f.at, what + "." + name + " must be a number or a text, not " + type_word(n));
    }
    return f;
  }

  std::vector<Field> table(const toml::node& n, const std::string& what) const {
    const toml::table* t = n.as_table();
    if (!t) fail(pos(n), what + " must be " + expected_word(Type::table) + ", not " + type_word(n));
    std::vector<Field> fields;
    for (auto [k, v] : in_file_order(*t)) fields.push_back(field(std::string(k->str()), *v, what));
    return fields;
  }

  Value value(Key key, const toml::node& n) const {
    const KeyInfo& k = info(key);
    const std::string what = k.name;
    Value v;
    v.at = pos(n);
    auto wrong = [&] {
      fail(v.at, what + " must be " + expected_word(k.type) + ", not " + type_word(n));
    };
    switch (k.type) {
      case Type::text:
        if (!n.is_string()) wrong();
        v.type = Type::text;
        v.text = n.as_string()->get();
        break;
      case Type::number:
        if (!n.is_number()) wrong();
        v.type = Type::number;
        v.number = number(n, what);
        v.is_whole = n.is_integer();
        break;
      case Type::whole:
        if (!n.is_integer()) wrong();
        v.type = Type::whole;
        v.number = number(n, what);
        v.is_whole = true;
        break;
      case Type::text_or_whole:
        if (n.is_string()) {
          v.type = Type::text;
          v.text = n.as_string()->get();
        } else if (n.is_integer()) {
          v.type = Type::whole;
          v.number = number(n, what);
          v.is_whole = true;
        } else {
          wrong();
        }
        break;
      case Type::boolean:
        if (!n.is_boolean()) wrong();
        v.type = Type::boolean;
        v.boolean = n.as_boolean()->get();
        break;
      case Type::schedule:
        v.type = Type::schedule;
        v.schedule = schedule(n, what);
        break;
      case Type::table:
        v.type = Type::table;
        v.table = table(n, what);
        break;
    }
    return v;
  }

  // [defaults.weather]: the folder of the CLIMBA files and either the box
  // STATFIND would select or the record numbers METDAILY would be given.
  WeatherTable weather_table(const toml::key& key, const toml::node& n) const {
    const toml::table* t = n.as_table();
    if (!t) fail(pos(n), "weather must be a table: [defaults.weather]");
    WeatherTable w;
    w.at = pos(key);
    if (t->contains("series")) {
      w.series = series_table(*t);
      w.series->at = w.at;
      return w;
    }
    bool climba = false, box = false;
    for (auto [k, v] : in_file_order(*t)) {
      const std::string_view name = k->str();
      if (name == "climba") {
        if (!v->is_string()) fail(pos(*v), "climba must be a folder name in double quotes");
        w.climba = v->as_string()->get();
        w.climba_at = pos(*v);
        climba = true;
      } else if (name == "box") {
        w.box = box_of(*v);
        w.box_at = pos(*v);
        box = true;
      } else if (name == "stations") {
        w.stations = stations_of(*v);
        w.stations_at = pos(*v);
      } else if (name == "generate") {
        w.generate = generate_of(*v);
      } else {
        fail(pos(*k), "unknown key \"" + std::string(name) +
                                  "\" in [defaults.weather] (it has climba, box or stations, and generate; or series)");
      }
    }
    if (!climba) fail(w.at, "[defaults.weather] needs climba, the folder of STATIONS and the PAR files");
    if (box && !w.stations.empty())
      fail(w.stations_at, "[defaults.weather] takes box or stations, not both");
    if (!box && w.stations.empty())
      fail(w.at, "[defaults.weather] needs box = [LATMIN, LATMAX, LONMIN, LONMAX] or "
                 "stations = [record numbers]");
    return w;
  }

  // generate = { years = N, seed = S, wet_days = [twelve values] } (or
  // wet_days_file = "file.csv", a station's record number and its twelve).
  WeatherTable::Generate generate_of(const toml::node& n) const {
    const toml::table* t = n.as_table();
    if (!t) fail(pos(n), "generate must be a table: { years = N, seed = S, wet_days = [...] }");
    WeatherTable::Generate g;
    g.at = pos(n);
    bool years = false;
    for (auto [k, v] : in_file_order(*t)) {
      const std::string_view name = k->str();
      const Position at = pos(*v);
      if (name == "years") {
        const double d = number(*v, "years");
        if (!(d >= 1 && d <= 100000 && d == std::floor(d))) fail(at, "years must be a whole number within 1 to 100000");
        g.years = static_cast<int>(d);
        years = true;
      } else if (name == "seed") {
        const double d = number(*v, "seed");
        if (!(d >= 0 && d <= 9007199254740992.0 && d == std::floor(d))) fail(at, "seed must be a whole number from 0");
        g.seed = static_cast<std::uint64_t>(d);
      } else if (name == "wet_days") {
        const toml::array* list = v->as_array();
        if (!list || list->size() != 12) fail(at, "wet_days must be twelve values, the mean wet days of each month");
        metdaily::MonthTable w{};
        for (int m = 1; m <= 12; ++m) w[m] = static_cast<float>(number((*list)[m - 1], "wet_days"));
        g.wet_days = w;
        g.wet_days_at = at;
      } else if (name == "wet_days_file") {
        if (!v->is_string()) fail(at, "wet_days_file must be a file name in double quotes");
        g.wet_days_file = v->as_string()->get();
        g.wet_days_at = at;
      } else {
        fail(pos(*k), "unknown key \"" + std::string(name) +
                                  "\" in generate (it has years, seed, and wet_days or wet_days_file)");
      }
    }
    if (!years) fail(g.at, "generate needs years = N, the number of years to generate");
    if (!g.wet_days && g.wet_days_file.empty())
      fail(g.at, "generate needs wet_days = [twelve values] or wet_days_file = \"file.csv\": the CLIMBA "
                 "files hold no wet-day counts");
    if (g.wet_days && !g.wet_days_file.empty()) fail(g.wet_days_at, "generate takes wet_days or wet_days_file, not both");
    return g;
  }

  // series = "file.csv", the site's name, LAT, LON, ALT (when the file's
  // header does not give them), years = [FIRST, LAST] and fill_gaps = N.
  SeriesTable series_table(const toml::table& t) const {
    SeriesTable s;
    for (auto [k, v] : in_file_order(t)) {
      const std::string_view name = k->str();
      const Position at = pos(*v);
      auto whole = [&](const char* what, double low, double high) {
        const double d = number(*v, what);
        if (!(d >= low && d <= high && d == std::floor(d)))
          fail(at, std::string(what) + " must be a whole number within " + number_text(low) + " to " +
                       number_text(high));
        return static_cast<int>(d);
      };
      if (name == "series") {
        if (!v->is_string()) fail(at, "series must be a file name in double quotes");
        s.file = v->as_string()->get();
        s.file_at = at;
      } else if (name == "name") {
        if (!v->is_string()) fail(at, "name must be a text in double quotes");
        s.site.name = v->as_string()->get();
      } else if (name == "LAT") {
        s.site.LAT = number(*v, "LAT");
        if (!(*s.site.LAT >= -90 && *s.site.LAT <= 90)) fail(at, "LAT must lie within -90 to 90");
      } else if (name == "LON") {
        s.site.LON = number(*v, "LON");
      } else if (name == "ALT") {
        s.site.ALT = number(*v, "ALT");
      } else if (name == "fill_gaps") {
        s.fill_gaps = whole("fill_gaps", 0, 366);
      } else if (name == "years") {
        const toml::array* list = v->as_array();
        if (!list || list->size() != 2) fail(at, "years must be [FIRST, LAST]");
        const double a = number((*list)[0], "years"), b = number((*list)[1], "years");
        if (!(a == std::floor(a) && b == std::floor(b) && a <= b && a >= 1 && b <= 9999))
          fail(at, "years must be [FIRST, LAST], whole years with FIRST <= LAST");
        s.years = std::make_pair(static_cast<int>(a), static_cast<int>(b));
        s.years_at = at;
      } else {
        fail(pos(*k), "unknown key \"" + std::string(name) +
                                  "\" in [defaults.weather] with series (it has series, name, LAT, LON, "
                                  "ALT, years and fill_gaps)");
      }
    }
    return s;
  }

  // LATMIN, LATMAX, LONMIN, LONMAX, held in single precision as STATFIND
  // holds the typed answers; a minimum may equal its maximum (no station is
  // then inside) but not exceed it.
  statfind::Box box_of(const toml::node& n) const {
    const toml::array* list = n.as_array();
    if (!list || list->size() != 4)
      fail(pos(n), "box must be [LATMIN, LATMAX, LONMIN, LONMAX] in degrees");
    float v[4];
    for (std::size_t i = 0; i < 4; ++i) v[i] = static_cast<float>(number((*list)[i], "box"));
    const statfind::Box b{v[0], v[1], v[2], v[3]};
    if (b.LATMIN > b.LATMAX)
      fail(pos(n), "box: LATMIN " + number_text(b.LATMIN) + " exceeds LATMAX " + number_text(b.LATMAX));
    if (b.LONMIN > b.LONMAX)
      fail(pos(n), "box: LONMIN " + number_text(b.LONMIN) + " exceeds LONMAX " +
                               number_text(b.LONMAX) + " (a box cannot cross the 180th meridian)");
    return b;
  }

  // Record numbers, held in single precision as METDAILY holds the typed
  // one; each once. A float holds every whole number up to 2^24 exactly, and
  // no other whole number can be told from its neighbours.
  std::vector<float> stations_of(const toml::node& n) const {
    constexpr double MAX_RNO = 1 << 24;
    const toml::array* list = n.as_array();
    if (!list) fail(pos(n), "stations must be a list of record numbers");
    if (list->empty()) fail(pos(n), "stations is an empty list");
    std::vector<float> numbers;
    for (const toml::node& e : *list) {
      const double d = number(e, "a station's record number");
      if (!(d >= 1 && d <= MAX_RNO && d == std::floor(d))) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", d);
        fail(pos(e), "a station's record number must be a whole number within 1 to "
                             "16777216, not " + std::string(text));
      }
      const float RNO = static_cast<float>(d);
      if (std::find(numbers.begin(), numbers.end(), RNO) != numbers.end())
        fail(pos(e), "station " + number_text(RNO) + " is listed twice");
      numbers.push_back(RNO);
    }
    return numbers;
  }

  // `excluded`: the key that cannot be given there, never suggested.
  [[noreturn]] void unknown(const toml::key& k, const std::string& where, Key excluded) const {
    if (k.str() == "sequence")
      fail(pos(k), "sequence is a key of the study, above [defaults]: every scenario of the study is a "
                   "sequence of that many seasons");
    std::string what = "unknown key \"" + std::string(k.str()) + "\"" + where;
    if (auto near = near_key(k.str(), excluded))
      what += " (did you mean " + std::string(name_of(*near)) + "?)";
    fail(pos(k), what);
  }

  // The keys of [defaults] or of one [[scenario]]: every scenario key but ECw.
  // [defaults] may hold the table weather (`weather` is then set).
  Values values(const toml::table& t, const std::string& where,
                std::optional<WeatherTable>* weather = nullptr) const {
    Values values;
    for (auto [k, n] : in_file_order(t)) {
      if (k->str() == "weather") {
        if (!weather)
          fail(pos(*k), "weather" + where + ": a region is given once, in [defaults.weather], "
                                "for every scenario");
        *weather = weather_table(*k, *n);
        continue;
      }
      const std::optional<Key> key = find_key(k->str());
      if (key == Key::ECw)
        fail(pos(*k), "ECw cannot be given" + where + ": it is varied under [vary], where "
                              "it sets the EC of every application of irrigation");
      if (!key) unknown(*k, where, Key::ECw);
      at(values, *key) = value(*key, *n);
    }
    return values;
  }

 private:
  const fs::path& file_;
  int offset_;
};

}  // namespace

// `sequence = N`, or the seasons of a sequence given one by one as
// [[sequence]] tables, each with the values that differ from its scenario's
// (the weather stays the scenario's: a sequence is one field). Sets the
// number of seasons; returns the tables (none for `sequence = N`).
std::vector<Study::Entry> sequence_of(const Reader& r, const toml::node& n, std::int64_t& seasons) {
  const std::string range = "within 1 to " + std::to_string(MAX_SEQUENCE);
  if (const auto* count = n.as_integer()) {
    if (count->get() < 1 || count->get() > MAX_SEQUENCE)
      r.fail(r.pos(n), "sequence must be a whole number of seasons " + range);
    seasons = count->get();
    return {};
  }
  const toml::array* tables = n.as_array();
  if (!tables || !tables->is_array_of_tables() || tables->empty())
    r.fail(r.pos(n), "sequence must be a whole number of seasons " + range +
                         ", or tables of the seasons: [[sequence]]");
  if (tables->size() > static_cast<std::size_t>(MAX_SEQUENCE))
    r.fail(r.pos(n), "a sequence has at most " + std::to_string(MAX_SEQUENCE) + " [[sequence]] tables");
  std::vector<Study::Entry> entries;
  for (const toml::node& t : *tables) {
    Study::Entry e{r.values(*t.as_table(), " in [[sequence]]"), r.pos(t)};
    for (Key k : {Key::name, Key::site, Key::year, Key::weather_dir})
      if (const auto& v = at(e.values, k))
        r.fail(v->at, std::string(name_of(k)) + " cannot be given in [[sequence]]: the seasons of a "
                                                "sequence are on one field, one year after another");
    entries.push_back(std::move(e));
  }
  seasons = static_cast<std::int64_t>(entries.size());
  return entries;
}

// A study file is a page or two of text; a larger one, or one that is not a
// regular file (a FIFO, a device), is refused before it is read.
constexpr std::uintmax_t MAX_STUDY_BYTES = 16 << 20;

Study Study::read(const fs::path& file) {
  std::error_code ec;
  if (fs::exists(file, ec) && !fs::is_regular_file(file, ec))
    throw StudyError(file.string() + ": the study file is not a regular file");
  if (fs::exists(file, ec) && fs::file_size(file, ec) > MAX_STUDY_BYTES)
    throw StudyError(file.string() + ": the study file is larger than 16 MB");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw StudyError(file.string() + ": cannot open the study file");
  // Read into one string of its own, which the study keeps (a copy more of a
  // large file would double what reading it takes).
  std::string text(static_cast<std::size_t>(fs::file_size(file, ec)), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad() || in.gcount() != static_cast<std::streamsize>(text.size()))
    throw StudyError(file.string() + ": cannot read the study file");
  return parse(std::move(text), file);
}

namespace {

// A [[scenario]] table of the study file, with its subtables: the text of
// its lines and the line it starts on.
struct Chunk {
  int line = 0;
  std::string_view text;  // of the file's text
};

// The header of a table at the start of a line ("[defaults]", "[[scenario]]",
// "[scenario.x]"): its name without blanks, and whether it is an array's.
std::optional<std::pair<std::string, bool>> header(std::string_view line) {
  const std::size_t b = line.find_first_not_of(" \t");
  if (b == std::string_view::npos || line[b] != '[') return std::nullopt;
  const bool array = line.size() > b + 1 && line[b + 1] == '[';
  const std::size_t end = line.find(']', b);
  if (end == std::string_view::npos) return std::nullopt;
  std::string name;
  for (char c : line.substr(b + (array ? 2 : 1), end - b - (array ? 2 : 1)))
    if (c != ' ' && c != '\t' && c != '"') name += c;
  return std::make_pair(name, array);
}

// Takes the [[scenario]] tables out of a study file's text, leaving their
// line ends so that every other line keeps its number. Each is read on its
// own: a study of many scenarios with long irrigation schedules is never a
// TOML tree as a whole (whose nodes take some forty times the bytes of the
// text). Tracks strings, comments and brackets, so that a line of a value
// that begins with "[" is no header.
std::vector<Chunk> take_scenarios(std::string_view text, std::string& rest) {
  std::vector<Chunk> chunks;
  int depth = 0, line = 1;
  enum { plain, basic, literal } multi = plain;  // a multi-line string open
  bool in_scenario = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view l = text.substr(at, end - at);
    if (depth == 0 && multi == plain)
      if (const auto h = header(l)) {
        if (h->first == "scenario" && h->second) {
          in_scenario = true;
          chunks.push_back({line, text.substr(at, 0)});
        } else if (h->first.rfind("scenario.", 0) != 0) {
          in_scenario = false;
        }
      }
    // Brackets and strings of the line.
    for (std::size_t i = 0; i < l.size(); ++i) {
      const char c = l[i];
      if (multi != plain) {
        const char q = multi == basic ? '"' : '\'';
        if (multi == basic && c == '\\') ++i;
        else if (l.substr(i, 3) == std::string(3, q)) multi = plain, i += 2;
        continue;
      }
      if (c == '#') break;
      if (c == '"' || c == '\'') {
        if (l.substr(i, 3) == std::string(3, c)) {
          multi = c == '"' ? basic : literal;
          i += 2;
          continue;
        }
        for (++i; i < l.size() && l[i] != c && l[i] != '\n'; ++i)
          if (c == '"' && l[i] == '\\') ++i;
        continue;
      }
      if (depth == 0 && (c == '[' || c == ']') && header(l)) continue;  // a header's own brackets
      if (c == '[' || c == '{') ++depth;
      if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    if (in_scenario) {
      chunks.back().text = text.substr(chunks.back().text.data() - text.data(),
                                       end - static_cast<std::size_t>(chunks.back().text.data() - text.data()));
      if (l.back() == '\n') rest += '\n';
    } else {
      rest.append(l);
    }
    at = end;
    ++line;
  }
  return chunks;
}

// `e` of a text that starts on line `line` of the file.
StudyError moved(const StudyError& e, int line) {
  if (e.at.line == 0) return e;
  return StudyError(e.file, Position{e.at.line + line - 1, e.at.column}, e.detail);
}

}  // namespace

Study Study::parse(std::string text, const fs::path& file, const con::MemoryFiles* from) {
  Study s;
  s.file_ = file;
  s.text_ = std::move(text);
  const Reader r(file);
  const auto parsed = [&](std::string_view part, int line) {
    try {
      return toml::parse(part, file.string());
    } catch (const toml::parse_error& e) {
      const auto& b = e.source().begin;
      throw moved(StudyError(file, {static_cast<int>(b.line), static_cast<int>(b.column)},
                             std::string(e.description())),
                  line);
    }
  };
  std::string main;  // the file's text without its [[scenario]] tables
  const std::vector<Chunk> chunks = take_scenarios(s.text_, main);
  const toml::table root = parsed(main, 1);
  const toml::table* defaults = nullptr;
  const toml::array* scenarios = nullptr;
  const toml::table* vary = nullptr;
  const toml::node* sequence = nullptr;
  for (auto [k, n] : Reader::in_file_order(root)) {
    const std::string_view key = k->str();
    if (key == "title") {
      if (!n->is_string()) r.fail(r.pos(*n), "title must be a text in double quotes");
      s.title_ = n->as_string()->get();
    } else if (key == "output") {
      if (!n->is_string()) r.fail(r.pos(*n), "output must be a folder name in double quotes");
      s.output_ = r.value(Key::name, *n);  // a text value with its position
      if (const std::string fault = folder_name_fault(s.output_->text); !fault.empty())
        r.fail(s.output_->at, "output " + fault);
    } else if (key == "sequence") {
      sequence = n;
    } else if (key == "defaults") {
      if (!(defaults = n->as_table())) r.fail(r.pos(*n), "defaults must be a table: [defaults]");
    } else if (key == "scenario") {
      scenarios = n->as_array();
      if (!scenarios || !scenarios->is_array_of_tables())
        r.fail(r.pos(*n), "scenario must be tables: [[scenario]]");
    } else if (key == "vary") {
      if (!(vary = n->as_table())) r.fail(r.pos(*n), "vary must be a table: [vary]");
    } else {
      const std::string where = " (a study has title, output, sequence, [defaults], [[scenario]] and [vary])";
      r.fail(r.pos(*k), "unknown key \"" + std::string(key) + "\"" + where);
    }
  }
  if (sequence) s.sequence_ = sequence_of(r, *sequence, s.seasons_);
  std::optional<WeatherTable> weather;
  if (defaults) s.defaults_ = r.values(*defaults, " in [defaults]", &weather);
  if (scenarios)
    for (const toml::node& t : *scenarios)
      s.scenarios_.push_back({r.values(*t.as_table(), " in [[scenario]]"), r.pos(t)});
  if (scenarios && !chunks.empty()) r.fail(r.pos(*scenarios), "scenario is given twice");
  for (const Chunk& c : chunks) {
    // Read on its own, its positions counted from its first line.
    const Reader rc(file, c.line);
    const toml::table t = parsed(c.text, c.line);
    const toml::node& table = *t["scenario"].as_array()->get(0);
    s.scenarios_.push_back({rc.values(*table.as_table(), " in [[scenario]]"), rc.pos(table)});
  }
  if (s.scenarios_.empty()) s.scenarios_.push_back({{}, defaults ? r.pos(*defaults) : Position{}});
  if (vary) {
    for (auto [k, n] : Reader::in_file_order(*vary)) {
      const std::optional<Key> key = find_key(k->str());
      if (key == Key::name)
        r.fail(r.pos(*k), "name cannot be varied: each [[scenario]] has its name, to which "
                                "the varied values are added");
      if (!key) r.unknown(*k, " in [vary]", Key::name);
      if (info(*key).type == Type::table && n->is_table()) {
        // irrigate.trigger = [...]: one entry of the table varied.
        for (auto [fk, fn] : Reader::in_file_order(*n->as_table())) {
          const std::string label = std::string(k->str()) + "." + std::string(fk->str());
          const toml::array* list = fn->as_array();
          if (!list || list->empty())
            r.fail(r.pos(*fn), label + " under [vary] must be a list of values");
          Axis axis{*key, {}, std::string(fk->str()), label};
          for (const toml::node& v : *list) {
            Value value;
            value.type = v.is_string() ? Type::text : Type::number;
            const Field f = r.field(std::string(fk->str()), v, std::string(k->str()));
            if (f.is_list) value.type = Type::text;  // a text column: [100,130]
            value.is_list = f.is_list;
            value.list = f.list;
            value.text = f.text;
            value.number = f.number;
            value.is_whole = v.is_integer();
            value.at = f.at;
            axis.values.push_back(value);
          }
          s.vary_.push_back(std::move(axis));
        }
        continue;
      }
      const toml::array* list = n->as_array();
      if (!list) r.fail(r.pos(*n), std::string(k->str()) + " under [vary] must be a list of values");
      if (list->empty()) r.fail(r.pos(*n), std::string(k->str()) + " under [vary] is an empty list");
      Axis axis{*key, {}, {}, std::string(k->str())};
      for (const toml::node& v : *list) axis.values.push_back(r.value(*key, v));
      s.vary_.push_back(std::move(axis));
    }
  }
  // A [[sequence]] table's value would be overridden by [vary]'s.
  for (const Axis& a : s.vary_)
    for (const Entry& e : s.sequence_)
      if (a.field.empty() && at(e.values, a.key))
        r.fail(at(e.values, a.key)->at, std::string(name_of(a.key)) +
                                            " is varied under [vary]: a [[sequence]] table cannot set it");
  // The count is checked before it is formed in whole numbers.
  long double count = static_cast<long double>(s.scenarios_.size()) * s.seasons_;
  for (const Axis& a : s.vary_) count *= static_cast<long double>(a.values.size());
  if (count > MAX_SCENARIOS) r.fail(vary ? r.pos(*vary) : Position{}, too_many(count));
  for (const Axis& a : s.vary_) s.combinations_ *= static_cast<std::int64_t>(a.values.size());
  s.note_given();
  if (weather) {
    // The stations are the sites, their years climatological; or the
    // series is the site, its years the years.
    for (Key k : {Key::site, Key::year, Key::weather_dir}) {
      const std::string what = std::string(name_of(k)) + " is not used with [defaults.weather]: " +
                               (weather->series ? "the series is the site, its years the years"
                                                : "its stations are the sites, their years climatological");
      if (const auto& v = at(s.defaults_, k)) r.fail(v->at, what);
      for (const Entry& e : s.scenarios_)
        if (const auto& v = at(e.values, k)) r.fail(v->at, what);
      for (const Axis& a : s.vary_)
        if (a.key == k) r.fail(a.values.front().at, what);
    }
    if (weather->series) {
      weather->series->later = static_cast<int>(s.years_after());
      s.series_ = std::make_shared<const Series>(*weather->series, file, from);
      if (count * static_cast<long double>(s.series_->size()) > MAX_SCENARIOS)
        r.fail(weather->at, too_many(count * static_cast<long double>(s.series_->size())));
    } else {
      s.region_ = std::make_shared<const Region>(*weather, file, from);
      const long double sites = static_cast<long double>(s.region_->size()) * std::max(1, s.region_->years());
      if (count * sites > MAX_SCENARIOS) r.fail(weather->at, too_many(count * sites));
    }
  }
  return s;
}

fs::path Study::folder() const { return file_.parent_path(); }

fs::path Study::output() const {
  if (output_) return folder() / output_->text;
  fs::path name = file_.filename();
  name.replace_extension(".out");
  return folder() / name;
}

std::int64_t Study::count() const {
  if (series_) return per_station() * static_cast<std::int64_t>(series_->size());
  if (region_) return per_station() * static_cast<std::int64_t>(region_->size()) * std::max(1, region_->years());
  return per_station();
}

std::int64_t Study::per_station() const {
  return static_cast<std::int64_t>(scenarios_.size()) * combinations_ * seasons_;
}

std::vector<Key> Study::varied_keys() const {
  std::vector<Key> keys;
  for (const Axis& a : vary_) keys.push_back(a.key);
  return keys;
}

const std::string& Study::varied_name(std::size_t i) const { return vary_[i].label; }

bool Study::gives(Key key) const { return given_[static_cast<std::size_t>(key)]; }

void Study::note_given() {
  for (std::size_t k = 0; k < KEY_COUNT; ++k) {
    given_[k] = defaults_[k].has_value();
    for (const Entry& e : scenarios_) given_[k] = given_[k] || e.values[k].has_value();
    for (const Entry& e : sequence_) given_[k] = given_[k] || e.values[k].has_value();
  }
  for (const Axis& a : vary_) given_[static_cast<std::size_t>(a.key)] = true;
}

// Scenarios in file order, each over every combination of the [vary] values
// with the first key slowest and the last fastest.
Scenario Study::scenario(std::int64_t id) const {
  if (id < 1 || id > count())
    throw std::out_of_range("scenario " + std::to_string(id) + ": the study has scenarios 1 to " +
                            std::to_string(count()));
  Scenario s;
  s.id = id;
  // The seasons of a sequence are the fastest loop of all, and the station
  // the slowest.
  s.season = static_cast<int>((id - 1) % seasons_) + 1;
  s.sequence = (id - 1) / seasons_ + 1;
  const std::int64_t index = (id - 1) % per_station() / seasons_;
  const Entry& entry = scenarios_[static_cast<std::size_t>(index / combinations_)];
  std::int64_t combination = index % combinations_;
  // A season's [[sequence]] table over its scenario's values over the defaults.
  const Values* season = sequence_.empty() ? nullptr : &sequence_[static_cast<std::size_t>(s.season - 1)].values;
  for (std::size_t k = 0; k < KEY_COUNT; ++k) {
    const std::optional<Value>& v =
        season && (*season)[k] ? (*season)[k] : entry.values[k] ? entry.values[k] : defaults_[k];
    s.values[k] = v ? &*v : nullptr;
  }
  s.varied.resize(vary_.size());
  s.varied_index.resize(vary_.size());
  for (std::size_t a = vary_.size(); a-- > 0;) {
    const std::int64_t n = static_cast<std::int64_t>(vary_[a].values.size());
    s.varied_index[a] = static_cast<std::size_t>(combination % n);
    s.varied[a] = &vary_[a].values[s.varied_index[a]];
    combination /= n;
  }
  const Value* name = s.value(Key::name);
  s.name = name ? name->text : "";
  s.table_name = s.name;
  for (std::size_t a = 0; a < vary_.size(); ++a) {
    const Key key = vary_[a].key;
    if (key != Key::ECw && vary_[a].field.empty()) s.values[static_cast<std::size_t>(key)] = s.varied[a];
    if (!s.name.empty()) s.name += ' ';
    s.name += vary_[a].label + "=" + shown(*s.varied[a]);
  }
  // A varied entry of a table key sets that entry of the scenario's table
  // (an empty table when it has none).
  for (std::size_t a = 0; a < vary_.size(); ++a) {
    if (vary_[a].field.empty()) continue;
    const Key key = vary_[a].key;
    auto own = std::find_if(s.tables.begin(), s.tables.end(), [&](const auto& t) { return t.first == key; });
    if (own == s.tables.end()) {
      Value t;
      if (const Value* given = s.values[static_cast<std::size_t>(key)]) t = *given;
      t.type = Type::table;
      own = s.tables.insert(s.tables.end(), {key, std::move(t)});
    }
    const Value& v = *s.varied[a];
    Field f;
    f.name = vary_[a].field;
    f.is_text = v.is_text();
    f.is_list = v.is_list;
    f.list = v.list;
    f.text = v.text;
    f.number = v.number;
    f.at = v.at;
    std::vector<Field>& fields = own->second.table;
    auto it = std::find_if(fields.begin(), fields.end(), [&](const Field& e) { return e.name == f.name; });
    if (it != fields.end()) *it = f;
    else fields.push_back(f);
  }
  // ECw sets the EC of every application of whatever schedule the scenario
  // has (also a varied one).
  for (std::size_t a = 0; a < vary_.size(); ++a) {
    if (vary_[a].key != Key::ECw) continue;
    if (const Value* irrigation = s.value(Key::irrigation)) {
      s.irrigation = *irrigation;
      for (Application& app : s.irrigation->schedule) app.ECw = s.varied[a]->number;
    }
  }
  s.at = entry.at;
  if (series_) {
    // The year is the slowest loop, as a station is.
    const std::size_t y = static_cast<std::size_t>((id - 1) / per_station());
    s.series_year = y;
    s.values[static_cast<std::size_t>(Key::site)] = &series_->site();
    s.values[static_cast<std::size_t>(Key::year)] = &series_->year_value(y);
    if (!s.name.empty()) s.name += ' ';
    s.name += "year=" + std::to_string(series_->year(y));
  }
  if (region_) {
    // The station is the slowest loop, then a generated year.
    const std::int64_t years = std::max(1, region_->years());
    s.station = static_cast<std::size_t>((id - 1) / (per_station() * years));
    if (!s.name.empty()) s.name += ' ';
    s.name += "station=" + number_text(region_->station(*s.station).RNO);
    if (region_->years() > 0) {
      s.generated_year = static_cast<int>(((id - 1) / per_station()) % years) + 1;
      s.name += " year=" + std::to_string(*s.generated_year);
    }
  }
  if (seasons_ > 1) s.name += std::string(s.name.empty() ? "" : " ") + "season=" + std::to_string(s.season);
  return s;
}

std::string Study::where(const Scenario& s) const {
  std::string w = "scenario " + std::to_string(s.id);
  if (!s.name.empty()) w += " (" + s.name + ")";
  return w;
}

}  // namespace study
