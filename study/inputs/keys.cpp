/*
 * Holds the table of study-file keys, looks names up in it and writes values out as text. find_key
 * wants the exact spelling, while near_key compares lower-cased names by edit distance. shown
 * picks the form from the value's type and passes numbers through number_text as floats; plain
 * reuses it for everything but bare text. Only the constant table is shared, so calls need no
 * order.
 */
#include "study/inputs/keys.h"

#include <algorithm>
#include <cctype>

#include "study/inputs/numbers.h"

namespace study {
namespace {

// Rows must follow the order of enum Key, because info() uses the key's value as the index; a row
// out of place would give one key another's name, type and flags.
constexpr KeyInfo KEYS[KEY_COUNT] = {
    {Key::name, "name", Type::text, false, false},
    {Key::site, "site", Type::text, false, true},
    {Key::year, "year", Type::number, false, true},
    {Key::weather_dir, "weather_dir", Type::text, false, false},
    {Key::crop_file, "crop_file", Type::text, false, true},
    {Key::crop, "crop", Type::text_or_whole, false, true},
    {Key::crop_values, "crop_values", Type::table, false, false},
    {Key::PSOPT, "PSOPT", Type::whole, false, true},
    {Key::soil_file, "soil_file", Type::text, true, true},
    {Key::soil, "soil", Type::text_or_whole, true, true},
    {Key::ECe, "ECe", Type::number, true, true},
    {Key::PLANTDAY, "PLANTDAY", Type::number, false, true},
    {Key::plant, "plant", Type::table, false, false},
    {Key::SEED, "SEED", Type::number, false, true},
    {Key::MORT, "MORT", Type::number, false, true},
    {Key::PSIint, "PSIint", Type::number, true, true},
    {Key::ASSC, "ASSC", Type::number, true, true},
    {Key::SSint, "SSint", Type::number, true, true},
    {Key::ZTint, "ZTint", Type::number, true, true},
    {Key::WTMODE, "WTMODE", Type::text, true, true},
    {Key::ECwg, "ECwg", Type::number, true, true},
    {Key::FALLOW, "FALLOW", Type::boolean, true, false},
    {Key::irrigation, "irrigation", Type::schedule, true, false},
    {Key::yield_moisture, "yield_moisture", Type::number, false, false},
    {Key::irrigate, "irrigate", Type::table, true, false},
    {Key::ECw, "ECw", Type::number, true, false},
};

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters because std::tolower is undefined for negative char values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Edits (insert, delete, replace) from one text to the other.
std::size_t distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // Only one row of the edit table is kept: row[j] still holds the cost for one character less
      // of a, row[j - 1] the new cost for one less of b, and diagonal the old cost for one less of
      // both. "sed" against "seed" gives 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

const KeyInfo& info(Key key) { return KEYS[static_cast<int>(key)]; }

const char* name_of(Key key) { return info(key).name; }

std::optional<Key> find_key(std::string_view name) {
  for (const KeyInfo& k : KEYS)
    if (name == k.name) return k.key;
  return std::nullopt;
}

// Case does not count; up to two edits do.
std::optional<Key> near_key(std::string_view name, Key excluded) {
  std::optional<Key> best;
  // Starting at 3 with a strict comparison admits distances 0 to 2, and a tie keeps the earlier
  // key: "ECx" is 1 from both ECe and ECw and gives ECe, or ECw when ECe is excluded.
  std::size_t best_distance = 3;
  for (const KeyInfo& k : KEYS) {
    if (k.key == excluded) continue;
    const std::size_t d = distance(lower(name), lower(k.name));
    if (d < best_distance) {
      best_distance = d;
      best = k.key;
    }
  }
  return best;
}

namespace {

std::string list_text(const std::vector<double>& list) {
  std::string s = "[";
  for (std::size_t k = 0; k < list.size(); ++k) s += (k ? "," : "") + number_text(static_cast<float>(list[k]));
  return s + "]";
}

}  // namespace

std::string shown(const Value& v) {
  // Lists are tested before the type, since a Value's type defaults to text and would otherwise
  // print its text member.
  if (v.is_list) return list_text(v.list);
  switch (v.type) {
    case Type::text:
      return "\"" + v.text + "\"";
    case Type::boolean:
      return v.boolean ? "true" : "false";
    case Type::schedule: {
      std::string s = "[";
      for (std::size_t i = 0; i < v.schedule.size(); ++i) {
        const Application& a = v.schedule[i];
        if (i > 0) s += ',';
        s += '[' + number_text(static_cast<float>(a.day)) + ',' +
             number_text(static_cast<float>(a.amount)) + ',' +
             number_text(static_cast<float>(a.ECw)) + ']';
      }
      return s + "]";
    }
    case Type::table: {
      std::string s = "{";
      for (std::size_t i = 0; i < v.table.size(); ++i) {
        const Field& f = v.table[i];
        if (i > 0) s += ',';
        s += f.name + '=';
        if (f.is_text) {
          s += '"' + f.text + '"';
        } else if (f.is_list) {
          s += list_text(f.list);
        } else {
          s += number_text(static_cast<float>(f.number));
        }
      }
      return s + "}";
    }
    default:
      return number_text(static_cast<float>(v.number));
  }
}

std::string plain(const Value& v) { return v.type == Type::text && !v.is_list ? v.text : shown(v); }

}  // namespace study
