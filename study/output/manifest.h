// manifest.json: what produced an output folder. The program and its
// version, the command that makes the folder's content, the study file, the
// number of scenarios and of each outcome, and a SHA-256 of every input file
// read. A shard's manifest also says which shard it holds and has the
// checksums of its own files, so that `merge` can check that the shards fit
// together and are as their runs wrote them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace study {

// How a scenario of a study ended, as its summary row and the manifest name
// it: the end of its season (verda::Outcome, which also has Growing) or an
// error that kept it from running.
// `not planted`: a planting window without its rain, and if_none = "skip".
enum class ScenarioOutcome { matured, stop1, stop2, stop3, stop4, stop5, error, not_planted };
constexpr int OUTCOME_COUNT = 8;
const char* outcome_name(ScenarioOutcome o);

struct Manifest {
  struct Shard {
    std::int64_t index = 0, count = 0;  // shard K of N
    std::int64_t study_scenarios = 0;   // of the whole study
  };
  std::string version;
  // The program, the study file's name and the options that change the
  // folder's content (--no-daily, --no-reports): the options that only
  // change how a run is done (--jobs, --shard, --output) are left out, so
  // that every way of running a study gives the same folder.
  std::vector<std::string> command;
  std::string study_file;    // its name, as copied into the folder
  std::string study_sha256;
  std::string title;
  std::int64_t scenarios = 0;  // rows of summary.csv
  std::array<std::int64_t, OUTCOME_COUNT> outcomes{};
  std::map<std::string, std::string> inputs;  // file as the study names it -> SHA-256
  // Days of a study's daily series with values filled in (fill_gaps).
  std::optional<std::int64_t> filled_days;
  std::optional<Shard> shard;
  // A shard's own files (summary.csv, daily.csv, reports) -> SHA-256 (of
  // reports: output_digest()), so that merge takes only the files the run
  // wrote. An unsharded run's manifest has none.
  std::map<std::string, std::string> outputs;

  std::string json() const;
  // Whether the run wrote daily.csv, reports/ (the command's options).
  bool writes(const std::string& name) const;
  // Throws std::runtime_error naming the file when the text is not a manifest.
  static Manifest parse(const std::string& text, const std::filesystem::path& file);
};

// The SHA-256 of an output file (read in parts), or of a folder of reports:
// of each regular file in the order of their names as numbers, its name, a
// line end, its size, a line end and its bytes.
std::string output_digest(const std::filesystem::path& path);

}  // namespace study
