/*
 * Joins the output folders of a study's shards into one folder. merge() has read_shards() compare
 * the manifests with each other and then the files with their manifests, and adds the manifests up
 * into one. Then merge_table() interleaves the CSV rows by scenario id, and the reports, the study
 * file and the new manifest follow. All of it goes into the staging folder of an OutputFolder, and
 * commit() comes last, so a refusal or a stop on the way leaves no half-merged output. Input that
 * does not fit is refused with a StudyError.
 */
#include "study/output/merge.h"

#include <fstream>
#include <regex>
#include <set>

#include "study/inputs/files.h"
#include "study/inputs/sha256.h"
#include "study/inputs/study_file.h"
#include "study/output/manifest.h"
#include "study/output/output.h"

namespace study {
namespace fs = std::filesystem;

std::string shard_suffix(std::int64_t index, std::int64_t count) {
  return ".shard-" + std::to_string(index) + "-of-" + std::to_string(count);
}

// Compares whole paths, not just last names: "a/out.shard-1-of-2" and "a/out.shard-2-of-2" give
// "a/out", while shards in different parent folders give an empty path. Whether the numbers form a
// complete set is left to read_shards().
fs::path merged_name(const std::vector<fs::path>& shards) {
  // The first group is greedy, so only the last suffix is cut off: "x.shard-1-of-2.shard-1-of-3"
  // gives "x.shard-1-of-2".
  static const std::regex suffix(R"((.*)\.shard-[0-9]+-of-[0-9]+)");
  fs::path common;
  for (const fs::path& s : shards) {
    fs::path p = s.lexically_normal();
    // A path given with a trailing slash has an empty last component, which would hide the suffix
    // from the expression.
    if (p.filename().empty()) p = p.parent_path();
    std::smatch m;
    const std::string name = p.string();
    if (!std::regex_match(name, m, suffix)) return {};
    if (common.empty()) common = m[1].str();
    if (common != fs::path(m[1].str())) return {};
  }
  return common;
}

namespace {

// Reads CSV records one at a time (a quoted field may hold line ends) and
// gives each with its line end and its first field, the scenario id.
class Records {
 public:
  explicit Records(const fs::path& file) : in_(file, std::ios::binary), file_(file) {
    if (!in_) throw std::runtime_error("File not found: " + file.string());
  }
  // False at the end of the file.
  bool next(std::string& record, std::string& first) {
    record.clear();
    first.clear();
    bool quoted = false, in_first = true;
    char c;
    while (in_.get(c)) {
      record += c;
      // A doubled quote inside a quoted field flips the state twice and so leaves it as it was.
      // Quotes go into the record but not into `first`.
      if (c == '"') quoted = !quoted;
      else if (c == ',' && !quoted) in_first = false;
      else if (in_first && c != '\n') first += c;
      if (c == '\n' && !quoted) return true;
    }
    // The file ended before a line end outside quotes. With nothing read that is the normal end;
    // otherwise the record was cut short, and passing it on would join it to the next shard's row.
    if (record.empty()) return false;
    throw std::runtime_error("the last line has no line end: " + file_.string());
  }

 private:
  std::ifstream in_;
  fs::path file_;
};

struct Shard {
  fs::path folder;
  Manifest manifest;
};

[[noreturn]] void refuse(const std::string& what) { throw StudyError("merge: " + what); }

// A shard's manifest: a regular file of at most a megabyte (a link to a
// device or a FIFO would hang or fill the memory).
Manifest read_manifest(const fs::path& folder) {
  const fs::path m = folder / OutputFolder::MANIFEST;
  std::error_code ec;
  // symlink_status() does not follow links, so a link is refused even when it leads to a regular
  // file. When file_size() fails it returns the largest value, which the size limit refuses too.
  const fs::file_status status = fs::symlink_status(m, ec);
  if (!fs::exists(status)) refuse(folder.string() + " holds no manifest.json: not a complete shard");
  if (!fs::is_regular_file(status) || fs::file_size(m, ec) > (1 << 20))
    refuse(m.string() + " is not a manifest of verda-study");
  try {
    return Manifest::parse(read_file(m), m);
  } catch (const std::runtime_error& e) {
    // A read or parse fault is passed on as a refusal, so that the user sees one kind of error for
    // a bad shard.
    refuse(e.what());
  }
}

// A shard's files are what its run wrote: regular files (no links, FIFOs
// or devices), reports named by their scenarios, every checksum as the
// manifest gives it.
void check_files(const fs::path& folder, const Manifest& m) {
  const std::string where = folder.string() + ": ";
  if (m.outputs.empty())
    refuse(where + "its manifest has no checksums of its files (a run of an earlier version?): run the shard again");
  auto regular = [&](const fs::path& p) {
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(p, ec);
    const std::string name = p.lexically_relative(folder).string();
    if (!fs::exists(s)) refuse(where + name + " is missing");
    if (!fs::is_regular_file(s)) refuse(where + name + " is not a regular file");
  };
  std::vector<std::string> names = {OutputFolder::SUMMARY};
  // The summary is required in every case; the other two are looked for only when the shard's
  // command did not switch them off.
  for (const char* n : {OutputFolder::DAILY, OutputFolder::REPORTS})
    if (m.writes(n)) names.push_back(n);
  for (const std::string& n : names) {
    const fs::path p = folder / n;
    if (n == OutputFolder::REPORTS) {
      std::error_code ec;
      if (!fs::is_directory(fs::symlink_status(p, ec))) refuse(where + "reports/ is missing or not a folder");
      for (const fs::directory_entry& e : fs::directory_iterator(p)) {
        // Each entry is checked before output_digest() opens it: a FIFO in the folder would block
        // the read.
        regular(e.path());
        const std::string f = e.path().filename().string();
        if (!report_file_name(f))
          refuse(where + "reports/" + f + " is not the report of a scenario");
      }
    } else {
      regular(p);
    }
    auto it = m.outputs.find(n);
    // A file without a checksum in the manifest is refused like one whose checksum differs.
    if (it == m.outputs.end() || output_digest(p) != it->second)
      refuse(where + n + " is not as its run wrote it (its checksum differs from the manifest's)");
  }
  // The study copy has its checksum in study_sha256 and not among the outputs, so it is checked
  // apart from the loop. merge() later copies it from the first shard.
  regular(folder / m.study_file);
  if (sha256(read_file(folder / m.study_file)) != m.study_sha256)
    refuse(where + m.study_file + " is not the study the shard ran (its checksum differs)");
}

// Needs at least one folder, which merge() makes sure of. The manifests are compared first because
// that is cheap; check_files() reads the shards' files in full. The result is sorted by shard
// index, as merge_table() needs it.
std::vector<Shard> read_shards(const std::vector<fs::path>& folders) {
  std::vector<Shard> shards;
  for (const fs::path& f : folders) {
    shards.push_back({f, read_manifest(f)});
    if (!shards.back().manifest.shard) refuse(f.string() + " is not the output of a --shard run");
  }
  // Taken only after the loop, since push_back() may move the elements. The sort below moves them
  // again, so this reference must not be used after it.
  const Manifest& first = shards.front().manifest;
  const std::int64_t n = first.shard->count;
  std::set<std::int64_t> seen;
  std::int64_t rows = 0;
  for (const Shard& s : shards) {
    const Manifest& m = s.manifest;
    if (m.study_sha256 != first.study_sha256 || m.study_file != first.study_file)
      refuse(s.folder.string() + " is a shard of another study than " + shards[0].folder.string());
    if (m.command != first.command || m.version != first.version)
      refuse(s.folder.string() + " was run with other options than " + shards[0].folder.string());
    if (m.shard->count != n) refuse(s.folder.string() + " is a shard of another division");
    if (!seen.insert(m.shard->index).second)
      refuse("shard " + std::to_string(m.shard->index) + " of " + std::to_string(n) + " is given twice");
    rows += m.scenarios;
  }
  for (std::int64_t k = 1; k <= n; ++k)
    if (!seen.count(k)) refuse("shard " + std::to_string(k) + " of " + std::to_string(n) + " is missing");
  // Each shard's count may look right by itself; the sum shows whether together they cover the
  // study. Shards of 4, 3 and 3 rows fit a study of 10 scenarios.
  if (rows != first.shard->study_scenarios)
    refuse("the shards hold " + std::to_string(rows) + " scenarios of " +
           std::to_string(first.shard->study_scenarios));
  for (const Shard& s : shards) check_files(s.folder, s.manifest);
  std::sort(shards.begin(), shards.end(),
            [](const Shard& a, const Shard& b) { return a.manifest.shard->index < b.manifest.shard->index; });
  return shards;
}

// The rows of every shard in scenario order: scenario `id` is in shard
// (id - 1) mod N + 1. `per_scenario`: a scenario has any number of rows
// (daily.csv) instead of exactly one (summary.csv).
void merge_table(const std::vector<Shard>& shards, const std::string& name, std::int64_t total,
                 bool per_scenario, const fs::path& target, const std::atomic<int>* stop) {
  std::vector<Records> in;
  // One record per shard is read ahead, with its id, so memory stays small however long the tables
  // are. `more` tells whether the pending record is valid.
  std::vector<std::string> pending(shards.size()), pending_id(shards.size());
  std::vector<bool> more(shards.size());
  OutFile out(target);
  std::string header, first;
  for (std::size_t k = 0; k < shards.size(); ++k) {
    in.emplace_back(shards[k].folder / name);
    std::string h;
    if (!in[k].next(h, first)) refuse((shards[k].folder / name).string() + " is empty");
    if (k == 0) header = h;
    if (h != header) refuse((shards[k].folder / name).string() + " has other columns than the first shard");
    more[k] = in[k].next(pending[k], pending_id[k]);
  }
  out.write(header);
  const std::int64_t n = static_cast<std::int64_t>(shards.size());
  std::vector<std::int64_t> rows(shards.size());
  for (std::int64_t id = 1; id <= total; ++id) {
    if (id % 4096 == 0 && stop && *stop != 0) throw Interrupted{};
    // With 3 shards, scenario 5 gives (5 - 1) mod 3 = 1, the second element, which is shard 2.
    // This holds only because the shards are sorted by index.
    const std::size_t k = static_cast<std::size_t>((id - 1) % n);
    ++rows[k];
    const std::string want = std::to_string(id);
    if (!per_scenario && (!more[k] || pending_id[k] != want))
      refuse((shards[k].folder / name).string() + " lacks the row of scenario " + want);
    // In daily.csv a scenario without rows is simply passed over. A row whose id is out of order
    // never matches again: it stays pending, holds back the rest of its shard, and is refused
    // after the loop.
    while (more[k] && pending_id[k] == want) {
      out.write(pending[k]);
      more[k] = in[k].next(pending[k], pending_id[k]);
      // Takes a single summary row. A second row with the same id stays pending and is refused at
      // this shard's next scenario or after the loop.
      if (!per_scenario) break;
    }
  }
  for (std::size_t k = 0; k < shards.size(); ++k) {
    if (more[k]) refuse((shards[k].folder / name).string() + " holds rows of scenarios of no shard");
    if (!per_scenario && rows[k] != shards[k].manifest.scenarios)
      refuse(shards[k].folder.string() + ": its manifest counts " +
             std::to_string(shards[k].manifest.scenarios) + " scenarios, its summary.csv holds " +
             std::to_string(rows[k]));
  }
  // Closing here reports a failed last write, which the destructor would swallow.
  out.close();
}

}  // namespace

void merge(const std::vector<fs::path>& folders, const fs::path& output, const std::atomic<int>* stop) {
  if (folders.empty()) refuse("no shard folders given");
  const std::vector<Shard> shards = read_shards(folders);
  const Manifest& first = shards.front().manifest;
  OutputFolder::check(output);
  // commit() moves an existing output aside and deletes it, so a shard named as the output would
  // be lost. equivalent() also finds it under another path or through a link.
  for (const Shard& s : shards)
    if (fs::exists(output) && fs::equivalent(output, s.folder))
      refuse("the merged folder cannot be one of the shards");

  // Version, command, study and title come from the first shard, whose version, command and study
  // file the others were found to share. Shard and checksums are dropped, as an unsharded run has
  // neither.
  Manifest merged = first;
  merged.shard.reset();
  merged.scenarios = first.shard->study_scenarios;
  merged.outcomes.fill(0);
  merged.inputs.clear();
  merged.outputs.clear();
  for (const Shard& s : shards) {
    for (int o = 0; o < OUTCOME_COUNT; ++o) merged.outcomes[o] += s.manifest.outcomes[o];
    for (const auto& [file, sum] : s.manifest.inputs) {
      // Shards may have read different inputs, so the result is their union. emplace() keeps an
      // entry already there, and a file named by two shards must have the same checksum in both.
      auto [it, added] = merged.inputs.emplace(file, sum);
      if (!added && it->second != sum)
        refuse(file + " differs between the shards (its checksum is not the same)");
    }
  }

  OutputFolder out(output);
  merge_table(shards, OutputFolder::SUMMARY, merged.scenarios, false, out.staged(OutputFolder::SUMMARY),
              stop);
  if (first.writes(OutputFolder::DAILY))
    merge_table(shards, OutputFolder::DAILY, merged.scenarios, true, out.staged(OutputFolder::DAILY), stop);
  if (first.writes(OutputFolder::REPORTS)) {
    fs::create_directory(out.staged(OutputFolder::REPORTS));
    for (const Shard& s : shards)
      for (const fs::directory_entry& e : fs::directory_iterator(s.folder / OutputFolder::REPORTS)) {
        if (stop && *stop != 0) throw Interrupted{};
        // Without an overwrite option copy_file() fails on an existing target, so two shards
        // holding the same report end the merge instead of one replacing the other.
        fs::copy_file(e.path(), out.staged(OutputFolder::REPORTS) / e.path().filename());
      }
  }
  fs::copy_file(shards[0].folder / first.study_file, out.staged(first.study_file));
  OutFile manifest(out.staged(OutputFolder::MANIFEST));
  manifest.write(merged.json());
  // The manifest is closed before the commit so that its buffered bytes are on file, and any error
  // is known, before the folder takes its final name.
  manifest.close();
  out.commit();
}

}  // namespace study
