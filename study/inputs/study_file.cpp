#include "study/inputs/study_file.h"

#include <algorithm>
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

// Scenarios are counted in 64 bits; a study beyond this is refused.
constexpr std::int64_t MAX_SCENARIOS = std::int64_t{1} << 53;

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
  }
  return "";
}

class Reader {
 public:
  explicit Reader(const fs::path& file) : file_(file) {}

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
      if (!std::isfinite(f->get())) fail(position_of(n), what + " must be a finite number");
      return f->get();
    }
    fail(position_of(n), what + " must be a number, not " + type_word(n));
  }

  Schedule schedule(const toml::node& n, const std::string& what) const {
    const toml::array* list = n.as_array();
    if (!list) fail(position_of(n), what + " must be " + expected_word(Type::schedule));
    Schedule s;
    for (const toml::node& a : *list) {
      const toml::array* items = a.as_array();
      if (!items || items->size() != 3)
        fail(position_of(a), what + ": an application is [crop day, net amount cm, ECw mS/cm]");
      s.push_back({number((*items)[0], what + " crop day"), number((*items)[1], what + " amount"),
                   number((*items)[2], what + " ECw")});
    }
    return s;
  }

  Value value(Key key, const toml::node& n) const {
    const KeyInfo& k = info(key);
    const std::string what = k.name;
    Value v;
    v.at = position_of(n);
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
    }
    return v;
  }

  // [defaults.weather]: the folder of the CLIMBA files and either the box
  // STATFIND would select or the record numbers METDAILY would be given.
  WeatherTable weather_table(const toml::key& key, const toml::node& n) const {
    const toml::table* t = n.as_table();
    if (!t) fail(position_of(n), "weather must be a table: [defaults.weather]");
    WeatherTable w;
    w.at = position_of(key);
    bool climba = false, box = false;
    for (auto [k, v] : in_file_order(*t)) {
      const std::string_view name = k->str();
      if (name == "climba") {
        if (!v->is_string()) fail(position_of(*v), "climba must be a folder name in double quotes");
        w.climba = v->as_string()->get();
        w.climba_at = position_of(*v);
        climba = true;
      } else if (name == "box") {
        w.box = box_of(*v);
        w.box_at = position_of(*v);
        box = true;
      } else if (name == "stations") {
        w.stations = stations_of(*v);
        w.stations_at = position_of(*v);
      } else {
        fail(position_of(*k), "unknown key \"" + std::string(name) +
                                  "\" in [defaults.weather] (it has climba, and box or stations)");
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

  // LATMIN, LATMAX, LONMIN, LONMAX, held in single precision as STATFIND
  // holds the typed answers; a minimum may equal its maximum (no station is
  // then inside) but not exceed it.
  statfind::Box box_of(const toml::node& n) const {
    const toml::array* list = n.as_array();
    if (!list || list->size() != 4)
      fail(position_of(n), "box must be [LATMIN, LATMAX, LONMIN, LONMAX] in degrees");
    float v[4];
    for (std::size_t i = 0; i < 4; ++i) v[i] = static_cast<float>(number((*list)[i], "box"));
    const statfind::Box b{v[0], v[1], v[2], v[3]};
    if (b.LATMIN > b.LATMAX)
      fail(position_of(n), "box: LATMIN " + number_text(b.LATMIN) + " exceeds LATMAX " + number_text(b.LATMAX));
    if (b.LONMIN > b.LONMAX)
      fail(position_of(n), "box: LONMIN " + number_text(b.LONMIN) + " exceeds LONMAX " +
                               number_text(b.LONMAX) + " (a box cannot cross the 180th meridian)");
    return b;
  }

  // Record numbers, held in single precision as METDAILY holds the typed
  // one; each once.
  std::vector<float> stations_of(const toml::node& n) const {
    const toml::array* list = n.as_array();
    if (!list) fail(position_of(n), "stations must be a list of record numbers");
    if (list->empty()) fail(position_of(n), "stations is an empty list");
    std::vector<float> numbers;
    for (const toml::node& e : *list) {
      const float RNO = static_cast<float>(number(e, "a station's record number"));
      if (std::find(numbers.begin(), numbers.end(), RNO) != numbers.end())
        fail(position_of(e), "station " + number_text(RNO) + " is listed twice");
      numbers.push_back(RNO);
    }
    return numbers;
  }

  [[noreturn]] void unknown(const toml::key& k, const std::string& where) const {
    std::string what = "unknown key \"" + std::string(k.str()) + "\"" + where;
    if (auto near = near_key(k.str())) what += " (did you mean " + std::string(name_of(*near)) + "?)";
    fail(position_of(k), what);
  }

  // The keys of [defaults] or of one [[scenario]]: every scenario key but ECw.
  // [defaults] may hold the table weather (`weather` is then set).
  Values values(const toml::table& t, const std::string& where,
                std::optional<WeatherTable>* weather = nullptr) const {
    Values values;
    for (auto [k, n] : in_file_order(t)) {
      if (k->str() == "weather") {
        if (!weather)
          fail(position_of(*k), "weather" + where + ": a region is given once, in [defaults.weather], "
                                "for every scenario");
        *weather = weather_table(*k, *n);
        continue;
      }
      const std::optional<Key> key = find_key(k->str());
      if (!key || *key == Key::ECw) unknown(*k, where);
      at(values, *key) = value(*key, *n);
    }
    return values;
  }

 private:
  const fs::path& file_;
};

}  // namespace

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
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw StudyError(file.string() + ": cannot read the study file");
  return parse(text.str(), file);
}

Study Study::parse(const std::string& text, const fs::path& file, const con::MemoryFiles* from) {
  Study s;
  s.file_ = file;
  s.text_ = text;
  const Reader r(file);
  toml::table root;
  try {
    root = toml::parse(text, file.string());
  } catch (const toml::parse_error& e) {
    const auto& b = e.source().begin;
    r.fail({static_cast<int>(b.line), static_cast<int>(b.column)}, std::string(e.description()));
  }
  const toml::table* defaults = nullptr;
  const toml::array* scenarios = nullptr;
  const toml::table* vary = nullptr;
  for (auto [k, n] : Reader::in_file_order(root)) {
    const std::string_view key = k->str();
    if (key == "title") {
      if (!n->is_string()) r.fail(position_of(*n), "title must be a text in double quotes");
      s.title_ = n->as_string()->get();
    } else if (key == "output") {
      if (!n->is_string()) r.fail(position_of(*n), "output must be a folder name in double quotes");
      s.output_ = r.value(Key::name, *n);  // a text value with its position
    } else if (key == "defaults") {
      if (!(defaults = n->as_table())) r.fail(position_of(*n), "defaults must be a table: [defaults]");
    } else if (key == "scenario") {
      scenarios = n->as_array();
      if (!scenarios || !scenarios->is_array_of_tables())
        r.fail(position_of(*n), "scenario must be tables: [[scenario]]");
    } else if (key == "vary") {
      if (!(vary = n->as_table())) r.fail(position_of(*n), "vary must be a table: [vary]");
    } else {
      const std::string where = " (a study has title, output, [defaults], [[scenario]] and [vary])";
      r.fail(position_of(*k), "unknown key \"" + std::string(key) + "\"" + where);
    }
  }
  std::optional<WeatherTable> weather;
  if (defaults) s.defaults_ = r.values(*defaults, " in [defaults]", &weather);
  if (scenarios)
    for (const toml::node& t : *scenarios)
      s.scenarios_.push_back({r.values(*t.as_table(), " in [[scenario]]"), position_of(t)});
  if (s.scenarios_.empty()) s.scenarios_.push_back({{}, defaults ? position_of(*defaults) : Position{}});
  if (vary) {
    for (auto [k, n] : Reader::in_file_order(*vary)) {
      const std::optional<Key> key = find_key(k->str());
      if (!key || *key == Key::name) r.unknown(*k, " in [vary]");
      const toml::array* list = n->as_array();
      if (!list) r.fail(position_of(*n), std::string(k->str()) + " under [vary] must be a list of values");
      if (list->empty()) r.fail(position_of(*n), std::string(k->str()) + " under [vary] is an empty list");
      Axis axis{*key, {}};
      for (const toml::node& v : *list) axis.values.push_back(r.value(*key, v));
      if (s.combinations_ > MAX_SCENARIOS / static_cast<std::int64_t>(axis.values.size()))
        r.fail(position_of(*n), "the study has too many scenarios");
      s.combinations_ *= static_cast<std::int64_t>(axis.values.size());
      s.vary_.push_back(std::move(axis));
    }
  }
  if (s.combinations_ > MAX_SCENARIOS / static_cast<std::int64_t>(s.scenarios_.size()))
    r.fail({}, "the study has too many scenarios");
  if (weather) {
    // The stations are the sites, their years climatological.
    for (Key k : {Key::site, Key::year, Key::weather_dir}) {
      const std::string what = std::string(name_of(k)) + " is not used with [defaults.weather]: "
                               "its stations are the sites, their years climatological";
      if (const auto& v = at(s.defaults_, k)) r.fail(v->at, what);
      for (const Entry& e : s.scenarios_)
        if (const auto& v = at(e.values, k)) r.fail(v->at, what);
      for (const Axis& a : s.vary_)
        if (a.key == k) r.fail(a.values.front().at, what);
    }
    s.region_ = std::make_shared<const Region>(*weather, file, from);
    if (s.count() > MAX_SCENARIOS / static_cast<std::int64_t>(s.region_->size()))
      r.fail(weather->at, "the study has too many scenarios");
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
  return per_station() * (region_ ? static_cast<std::int64_t>(region_->size()) : 1);
}

std::int64_t Study::per_station() const {
  return static_cast<std::int64_t>(scenarios_.size()) * combinations_;
}

std::vector<Key> Study::varied_keys() const {
  std::vector<Key> keys;
  for (const Axis& a : vary_) keys.push_back(a.key);
  return keys;
}

// Scenarios in file order, each over every combination of the [vary] values
// with the first key slowest and the last fastest.
Scenario Study::scenario(std::int64_t id) const {
  Scenario s;
  s.id = id;
  // The station is the slowest of all.
  const std::int64_t index = (id - 1) % per_station();
  const Entry& entry = scenarios_[static_cast<std::size_t>(index / combinations_)];
  std::int64_t combination = index % combinations_;
  for (std::size_t k = 0; k < KEY_COUNT; ++k) {
    const std::optional<Value>& v = entry.values[k] ? entry.values[k] : defaults_[k];
    s.values[k] = v ? &*v : nullptr;
  }
  s.varied.resize(vary_.size());
  for (std::size_t a = vary_.size(); a-- > 0;) {
    const std::int64_t n = static_cast<std::int64_t>(vary_[a].values.size());
    s.varied[a] = &vary_[a].values[static_cast<std::size_t>(combination % n)];
    combination /= n;
  }
  const Value* name = s.value(Key::name);
  s.name = name ? name->text : "";
  for (std::size_t a = 0; a < vary_.size(); ++a) {
    const Key key = vary_[a].key;
    if (key != Key::ECw) s.values[static_cast<std::size_t>(key)] = s.varied[a];
    if (!s.name.empty()) s.name += ' ';
    s.name += std::string(name_of(key)) + "=" + shown(*s.varied[a]);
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
  if (region_) {
    s.station = static_cast<std::size_t>((id - 1) / per_station());
    if (!s.name.empty()) s.name += ' ';
    s.name += "station=" + number_text(region_->station(*s.station).RNO);
  }
  return s;
}

std::string Study::where(const Scenario& s) const {
  std::string w = "scenario " + std::to_string(s.id);
  if (!s.name.empty()) w += " (" + s.name + ")";
  return w;
}

}  // namespace study
