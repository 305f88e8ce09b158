// A study file: defaults, scenarios that override them and the keys varied
// over every combination. Reading it checks its form (keys, types, lists);
// the values themselves are checked against the input files when the
// scenarios are resolved (study/run/seasons.h). A regional study's CLIMBA files
// are read with the study, which selects its stations (study/inputs/region.h):
// every station is a site, the slowest loop of all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/files.h"
#include "study/inputs/keys.h"

namespace study {

// The most scenarios one study runs: a hundred million, some three hours of
// one core's seasons (and its checks alone take minutes). A larger study is
// refused when it is read.
constexpr std::int64_t MAX_SCENARIOS = 100'000'000;
// The most seasons of one sequence: a thousand years on one field.
constexpr std::int64_t MAX_SEQUENCE = 1000;

// "<file>:<line>:<column>: <what>" (the position left out when unknown).
std::string located(const std::filesystem::path& file, Position at, const std::string& what);

// An error of the study file or the command line: nothing runs (exit 2).
// One at a place of the study file says "<file>:<line>:<column>: <detail>"
// and keeps the parts as fields; one without a place has only its message.
struct StudyError : std::runtime_error {
  using std::runtime_error::runtime_error;
  StudyError(const std::filesystem::path& file, Position at, const std::string& detail)
      : std::runtime_error(located(file, at, detail)), file(file.string()), at(at), detail(detail) {}
  std::string file;  // the study file, empty without a place
  Position at;       // 0 when unknown
  std::string detail;
};

// A value of one scenario that it cannot take (an error of the study file
// too): "<file>:<line>:<column>: <where>: <detail>", with the key and the
// scenario's id. `detail` is what is wrong with the value.
struct ScenarioError : StudyError {
  ScenarioError(const std::filesystem::path& file, Position at, const std::string& where,
                const std::string& detail, Key k, std::int64_t id)
      : StudyError(file, at, where + ": " + detail), key(k), scenario(id) {
    this->detail = detail;
  }
  Key key;
  std::int64_t scenario;
};

// One scenario of the study, expanded: its id (1, 2, ... in study order), its
// name (the scenario's name followed by the varied values) and the value of
// every key. The values are those of its Study, which must outlive it (but
// for a schedule whose EC [vary] sets, which it holds itself).
struct Scenario {
  std::int64_t id = 0;
  std::string name;
  std::string table_name;            // of its [[scenario]] table, without the varied values
  std::vector<const Value*> varied;  // one per [vary] key, in file order
  std::vector<std::size_t> varied_index;  // each one's place in its [vary] list, from 0
  Position at;                       // of its [[scenario]] (or [defaults]) table

  // The key's value; nullptr when the study gives none.
  const Value* value(Key key) const {
    if (key == Key::irrigation && irrigation) return &*irrigation;
    for (const auto& [k, v] : tables)
      if (k == key) return &v;
    return values[static_cast<std::size_t>(key)];
  }

  std::array<const Value*, KEY_COUNT> values{};
  std::optional<Value> irrigation;  // the schedule with the ECw of [vary]
  std::vector<std::pair<Key, Value>> tables;  // tables with entries [vary] sets
  std::optional<std::size_t> station;  // in a regional study: its station in region()
  std::optional<std::size_t> series_year;  // with a series: its year in series()
  std::optional<int> generated_year;       // in a generating region: its year, from 1
  // With `sequence = N` every scenario of the study is N seasons in
  // consecutive years, each a scenario of its own: its sequence (numbered
  // from 1) and its season in it (from 1). Without, each is its own
  // sequence of one season.
  std::int64_t sequence = 0;
  int season = 1;
};

class Region;
class Series;

class Study {
 public:
  // Reads and checks the form of the file; throws StudyError.
  static Study read(const std::filesystem::path& file);
  // The same from the text of a file (`file` names it in messages and fixes
  // the folder that the study's paths are relative to).
  // (A region's CLIMBA files from the file system, or from `from`.)
  static Study parse(std::string text, const std::filesystem::path& file,
                     const con::MemoryFiles* from = nullptr);

  const std::filesystem::path& file() const { return file_; }
  std::filesystem::path folder() const;  // the folder the study's paths are relative to
  const std::string& text() const { return text_; }  // the file as read
  const std::string& title() const { return title_; }
  // The output folder the study names (relative to the study file) or its
  // default, the file's name with ".out" in place of its extension.
  std::filesystem::path output() const;

  std::int64_t count() const;          // number of scenarios
  // The seasons of a sequence (`sequence`, 1 without): a scenario of season
  // k > 1 starts from the end of season k - 1, the scenario before it.
  std::int64_t seasons() const { return seasons_; }
  // The years after a scenario's own that its seasons may reach: each is
  // planted in the year the one before left the field or in the next, and
  // may cross into the year after its own.
  std::int64_t years_after() const { return 2 * seasons_ - 1; }
  Scenario scenario(std::int64_t id) const;  // 1 <= id <= count()
  // The [vary] keys in file order (a key once for each of its varied
  // entries), and their names as summary.csv's columns ("irrigate.trigger").
  std::vector<Key> varied_keys() const;
  // The [[scenario]] tables (1 for a study of [defaults] alone).
  std::size_t tables() const { return scenarios_.size(); }
  const std::string& varied_name(std::size_t i) const;
  // Whether [defaults], a [[scenario]] or [vary] gives the key.
  bool gives(Key key) const;

  // A regional study's stations ([defaults.weather]); nullptr for a study
  // of sites and years.
  const Region* region() const { return region_.get(); }
  // A study's daily series ([defaults.weather] series); nullptr without.
  const Series* series() const { return series_.get(); }

  std::string where(const Scenario& s) const;  // "scenario 3 (irrigated ECw=2)"
  std::string located(Position at, const std::string& what) const {
    return study::located(file_, at, what);
  }

 public:
  // Values of a table and its position: [[scenario]], [[sequence]].
  struct Entry {
    Values values;
    Position at;
  };

 private:
  struct Axis {
    Key key;
    std::vector<Value> values;
    std::string field;  // the entry of a table key it varies; empty: the whole key
    std::string label;  // "irrigate.trigger", or the key's name
  };
  std::filesystem::path file_;
  std::string text_;
  std::string title_;
  std::optional<Value> output_;
  Values defaults_;
  std::vector<Entry> scenarios_;
  std::vector<Axis> vary_;
  std::int64_t combinations_ = 1;
  std::int64_t seasons_ = 1;
  std::vector<Entry> sequence_;  // [[sequence]]: a season's values, one table each
  std::array<bool, KEY_COUNT> given_{};
  void note_given();
  std::shared_ptr<const Region> region_;
  std::shared_ptr<const Series> series_;
  std::int64_t per_station() const;  // scenarios of one station (of all, without a region)
};

}  // namespace study
