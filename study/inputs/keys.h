// The keys of a study file: the names users read in the documentation and
// in the dialogue, what each holds, and the values a study gives them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace study {

// Keys a scenario can set, in the order the dialogue asks for their answers
// (and the order of `verda-study --list`).
enum class Key {
  name,
  site, year, weather_dir,
  crop_file, crop, crop_values,
  PSOPT,
  soil_file, soil, ECe,
  PLANTDAY, plant, SEED, MORT,
  PSIint, ASSC, SSint, ZTint, WTMODE, ECwg, FALLOW,
  irrigation,
  yield_moisture,  // not asked by the dialogue: the moisture SSOfresh is quoted at
  irrigate,  // the irrigation rule, a table
  ECw,  // only under [vary]: the EC of every application
};
constexpr int KEY_COUNT = static_cast<int>(Key::ECw) + 1;

// What a key's value is written as in the study file.
enum class Type {
  text,           // "SEVILLE"
  number,         // 130 or 0.05
  whole,          // PSOPT: 1 or 2
  text_or_whole,  // crop, soil: the record's name or its number
  boolean,        // FALLOW
  schedule,       // irrigation: [[crop day, net amount cm, ECw mS/cm], ...]
  table,          // irrigate, crop_values: { name = value, ... }
};

struct KeyInfo {
  Key key;
  const char* name;
  Type type;
  bool ps2;        // asked only in the water-limited production situation
  bool required;   // a scenario without it cannot run
};

const KeyInfo& info(Key key);
std::optional<Key> find_key(std::string_view name);
// The key whose name is closest to `name` (a typing slip), if any is close;
// never `excluded`, the key that cannot be given where `name` stands.
std::optional<Key> near_key(std::string_view name, Key excluded);
const char* name_of(Key key);

// Line and column (from 1) of a value in the study file; 0 when it has none.
struct Position {
  int line = 0;
  int column = 0;
};

struct Application {
  double day = 0;     // crop day
  double amount = 0;  // net irrigation, cm
  double ECw = 0;     // EC of the water, mS/cm
};
using Schedule = std::vector<Application>;

// One entry of a table value: a text or a number.
struct Field {
  std::string name;
  bool is_text = false;
  std::string text;
  double number = 0;
  bool is_list = false;
  std::vector<double> list;  // a list of numbers: plant's window
  Position at;
};

// One value as the study file gives it.
struct Value {
  Type type = Type::text;
  std::string text;
  double number = 0;
  bool is_whole = false;  // written as a TOML integer
  bool boolean = false;
  Schedule schedule;
  std::vector<Field> table;  // in file order
  // A list of numbers: the varied entry of a table that is one (plant's
  // window); shown as [FIRST,LAST], and a text column in summary.csv.
  bool is_list = false;
  std::vector<double> list;
  Position at;

  bool is_text() const { return type == Type::text && !is_list; }
  // The table's entry `name`; nullptr when it has none.
  const Field* field(std::string_view name) const {
    for (const Field& f : table)
      if (f.name == name) return &f;
    return nullptr;
  }
};

// The text a value shows in scenario names, in `--list` and in the varied
// columns of summary.csv: numbers in the shortest form that reads back as
// the same single-precision number, texts in double quotes, schedules as
// [[day,amount,ECw],...], tables as {name=value,...}.
std::string shown(const Value& v);
// The same with texts as they stand, for CSV fields.
std::string plain(const Value& v);

// A value per key; absent keys are empty.
using Values = std::array<std::optional<Value>, KEY_COUNT>;

inline std::optional<Value>& at(Values& values, Key key) {
  return values[static_cast<std::size_t>(key)];
}
inline const std::optional<Value>& at(const Values& values, Key key) {
  return values[static_cast<std::size_t>(key)];
}

}  // namespace study
