/*
 * Turns a Manifest into JSON text, reads such text back, and computes the SHA-256 of output files
 * and report folders. json() appends the members by hand in a fixed order. parse() goes the other
 * way in two steps: JsonReader turns the text into a tree of Json nodes, then parse() takes each
 * field out of the tree and checks its kind. Syntax errors and fields of the wrong kind end in the
 * same std::runtime_error, which names the file. Both directions get the outcome keys from
 * outcome_name(), so those names are part of the format.
 */
#include "study/output/manifest.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "study/inputs/numbers.h"
#include "study/inputs/sha256.h"

namespace study {

// The names stand in the order of the enumerators, which index the array directly. They are also
// the keys under "outcomes", so a changed name makes parse() reject manifests written before the
// change.
const char* outcome_name(ScenarioOutcome o) {
  static const char* const NAMES[OUTCOME_COUNT] = {"matured", "stop1", "stop2", "stop3",
                                                   "stop4",   "stop5", "error", "not planted"};
  return NAMES[static_cast<int>(o)];
}

std::string Manifest::json() const {
  std::string j = "{\n";
  j += "  \"program\": \"verda-study\",\n";
  j += "  \"version\": " + json_string(version) + ",\n";
  j += "  \"command\": [";
  for (std::size_t i = 0; i < command.size(); ++i) j += (i ? ", " : "") + json_string(command[i]);
  j += "],\n";
  j += "  \"study\": {\"file\": " + json_string(study_file) + ", \"sha256\": " +
       json_string(study_sha256) + "},\n";
  j += "  \"title\": " + json_string(title) + ",\n";
  if (shard)
    j += "  \"shard\": {\"index\": " + std::to_string(shard->index) + ", \"count\": " +
         std::to_string(shard->count) + ", \"study_scenarios\": " +
         std::to_string(shard->study_scenarios) + "},\n";
  j += "  \"scenarios\": " + std::to_string(scenarios) + ",\n";
  j += "  \"outcomes\": {";
  // `not planted` only when a scenario has it (planting windows are newer
  // than the folder's form).
  for (int o = 0; o < OUTCOME_COUNT; ++o)
    if (o != static_cast<int>(ScenarioOutcome::not_planted) || outcomes[o] > 0)
      j += std::string(o ? ", " : "") + json_string(outcome_name(static_cast<ScenarioOutcome>(o))) +
           ": " + std::to_string(outcomes[o]);
  j += "},\n";
  j += "  \"inputs\": [";
  bool first = true;
  // The map gives the files in the order of their names, so the text does not depend on the order
  // in which they were added.
  for (const auto& [file, sum] : inputs) {
    j += std::string(first ? "\n" : ",\n") + "    {\"file\": " + json_string(file) +
         ", \"sha256\": " + json_string(sum) + "}";
    first = false;
  }
  j += first ? "]" : "\n  ]";
  // From here on each optional member brings its own leading comma and line end, because "inputs"
  // before it is written without one. With neither member present, the closing brace follows
  // directly.
  if (filled_days) j += ",\n  \"filled_days\": " + std::to_string(*filled_days);
  if (!outputs.empty()) {
    j += ",\n  \"outputs\": [";
    first = true;
    for (const auto& [file, sum] : outputs) {
      j += std::string(first ? "\n" : ",\n") + "    {\"file\": " + json_string(file) +
           ", \"sha256\": " + json_string(sum) + "}";
      first = false;
    }
    j += "\n  ]";
  }
  return j + "\n}\n";
}

namespace {

// Just enough JSON to read back what json() writes.
struct Json {
  // A literal with an empty value is what a missing key yields. The reader cannot produce one,
  // since value() fails on an empty literal, so parse() can tell absent from present by it.
  enum Kind { object, array, text, number, literal } kind = literal;
  std::map<std::string, Json> members;
  std::vector<Json> items;
  std::string value;  // text, number or literal as written

  // Missing keys, and lookups in a node that is no object, give a shared empty node. A chain such
  // as j["study"]["file"] therefore needs no test at each step: the check of the last value's kind
  // catches the gap.
  const Json& operator[](const std::string& key) const {
    static const Json none;
    auto it = members.find(key);
    return it == members.end() ? none : it->second;
  }
};

// Holds references to the text and the path, so both must outlive the reader. p_ is the position
// of the next unread character, and the methods only move it forward.
class JsonReader {
 public:
  JsonReader(const std::string& text, const std::filesystem::path& file) : t_(text), file_(file) {}

  Json document() {
    Json j = value(0);
    blanks();
    // Anything but blanks after the first value makes the document invalid, as in "{} x".
    if (p_ != t_.size()) fail();
    return j;
  }

 private:
  [[noreturn]] void fail() const {
    throw std::runtime_error(file_.string() + ": not a manifest of verda-study");
  }
  void blanks() {
    while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
  }
  // Skips blanks even when the character then differs, which is harmless between tokens. Inside a
  // string it would lose characters, so text() walks through those itself.
  bool take(char c) {
    blanks();
    if (p_ < t_.size() && t_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail();
  }
  std::string text() {
    expect('"');
    std::string s;
    while (p_ < t_.size() && t_[p_] != '"') {
      char c = t_[p_++];
      if (c == '\\') {
        if (p_ >= t_.size()) fail();
        const char e = t_[p_++];
        switch (e) {
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'u':
            if (p_ + 4 > t_.size()) fail();
            // The digits are checked before std::stoi because it would accept a sign or leading
            // blanks, and would report bad input with an exception that is not a
            // std::runtime_error, which callers of parse() do not expect.
            for (std::size_t i = p_; i < p_ + 4; ++i)
              if (!std::isxdigit(static_cast<unsigned char>(t_[i]))) fail();
            c = static_cast<char>(std::stoi(t_.substr(p_, 4), nullptr, 16));
            p_ += 4;
            break;
          default: c = e;
        }
      }
      s += c;
    }
    expect('"');
    return s;
  }
  // A manifest nests three levels; a document nested deeper than this is not
  // one (and would exhaust the stack of a reader that recursed on).
  static constexpr int MAX_DEPTH = 16;

  Json value(int depth) {
    if (depth > MAX_DEPTH) fail();
    blanks();
    if (p_ >= t_.size()) fail();
    Json j;
    if (t_[p_] == '{') {
      j.kind = Json::object;
      ++p_;
      if (take('}')) return j;
      do {
        std::string key = text();
        expect(':');
        // A key given twice keeps its last value.
        j.members[key] = value(depth + 1);
      } while (take(','));
      expect('}');
    } else if (t_[p_] == '[') {
      j.kind = Json::array;
      ++p_;
      if (take(']')) return j;
      do j.items.push_back(value(depth + 1));
      while (take(','));
      expect(']');
    } else if (t_[p_] == '"') {
      j.kind = Json::text;
      j.value = text();
    } else {
      // Only the first character decides between number and literal. "12ab" passes here as a
      // number; whole() in parse() is what rejects it.
      j.kind = std::isdigit(static_cast<unsigned char>(t_[p_])) || t_[p_] == '-' ? Json::number
                                                                                 : Json::literal;
      while (p_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[p_])) || t_[p_] == '-' ||
                                t_[p_] == '.' || t_[p_] == '+'))
        j.value += t_[p_++];
      // Reached with an empty value when the character starts no value, such as the bracket after
      // the comma in "[1,]". Failing here also keeps loops from going on without progress.
      if (j.value.empty()) fail();
    }
    return j;
  }

  const std::string& t_;
  const std::filesystem::path& file_;
  std::size_t p_ = 0;
};

}  // namespace

Manifest Manifest::parse(const std::string& text, const std::filesystem::path& file) {
  const Json j = JsonReader(text, file).document();
  auto fail = [&]() -> void { throw std::runtime_error(file.string() + ": not a manifest of verda-study"); };
  auto str = [&](const Json& v) {
    if (v.kind != Json::text) fail();
    return v.value;
  };
  // A count: a whole number of at most 18 digits, nothing else.
  auto whole = [&](const Json& v) -> std::int64_t {
    const std::string& t = v.value;
    // The sign is not counted: "-12" has size 3 and 2 digits, and the search for other characters
    // starts at index 1. Eighteen digits fit in 64 bits, so std::stoll cannot overflow.
    const std::size_t digits = t.size() - (!t.empty() && t[0] == '-');
    if (v.kind != Json::number || digits == 0 || digits > 18 ||
        t.find_first_not_of("0123456789", t.size() - digits) != std::string::npos)
      fail();
    return std::stoll(t);
  };
  if (j.kind != Json::object || str(j["program"]) != "verda-study") fail();
  Manifest m;
  m.version = str(j["version"]);
  if (j["command"].kind != Json::array) fail();
  for (const Json& c : j["command"].items) m.command.push_back(str(c));
  m.study_file = str(j["study"]["file"]);
  m.study_sha256 = str(j["study"]["sha256"]);
  m.title = str(j["title"]);
  m.scenarios = whole(j["scenarios"]);
  for (int o = 0; o < OUTCOME_COUNT; ++o) {
    const Json& n = j["outcomes"][outcome_name(static_cast<ScenarioOutcome>(o))];
    // json() leaves this outcome out when its count is zero, so its absence reads as 0. A missing
    // count of another outcome is an error.
    const bool absent = o == static_cast<int>(ScenarioOutcome::not_planted) && n.kind == Json::literal && n.value.empty();
    m.outcomes[o] = absent ? 0 : whole(n);
  }
  if (j["inputs"].kind != Json::array) fail();
  for (const Json& i : j["inputs"].items) m.inputs[str(i["file"])] = str(i["sha256"]);
  if (j["filled_days"].kind == Json::number) m.filled_days = whole(j["filled_days"]);
  if (j["outputs"].kind == Json::array)
    for (const Json& o : j["outputs"].items) m.outputs[str(o["file"])] = str(o["sha256"]);
  if (j["shard"].kind == Json::object)
    m.shard = Shard{whole(j["shard"]["index"]), whole(j["shard"]["count"]),
                    whole(j["shard"]["study_scenarios"])};
  return m;
}

// Expects daily.csv or reports: a name other than daily.csv is answered by --no-reports.
bool Manifest::writes(const std::string& name) const {
  const std::string option = "--no-" + std::string(name == "daily.csv" ? "daily" : "reports");
  return std::find(command.begin(), command.end(), option) == command.end();
}

std::string output_digest(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  Sha256 s;
  auto add_file = [&](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("File not found: " + file.string());
    std::vector<char> buffer(1 << 20);
    // The last read usually comes up short and ends the loop, but its gcount() bytes are still
    // added. An empty file adds none.
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      s.add(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
  };
  if (!fs::is_directory(path)) {
    add_file(path);
    return s.digest();
  }
  std::vector<std::pair<std::int64_t, fs::path>> reports;
  // Directory order is unspecified, so the reports are sorted by number: 9.txt comes before
  // 10.txt, which an order by text would reverse.
  for (const fs::directory_entry& e : fs::directory_iterator(path))
    reports.emplace_back(std::atoll(e.path().stem().string().c_str()), e.path());
  std::sort(reports.begin(), reports.end());
  for (const auto& [id, file] : reports) {
    // Name and size go in ahead of the bytes, so that moving bytes from the end of one report to
    // the start of the next changes the digest.
    s.add(file.filename().string() + "\n" + std::to_string(fs::file_size(file)) + "\n");
    add_file(file);
  }
  return s.digest();
}

}  // namespace study
