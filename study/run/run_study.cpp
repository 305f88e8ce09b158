/*
 * Runs a study, or one shard of it, and commits the tables, reports and manifest as one folder.
 * run_study() first checks the whole study on the calling thread, then cuts the selected ids into
 * blocks that a pool runs in parallel. The results return to the calling thread in block order,
 * and it alone writes the files and counts outcomes, so neither needs a lock. block_count() and
 * block() must agree, as the pool asks for each index below the count. A stop leaves before the
 * commit with `interrupted` set. list_study() shares the checking and the selection but prints the
 * scenarios' values instead.
 */
#include "study/run/run_study.h"

#include <algorithm>
#include <thread>

#include "study/inputs/numbers.h"
#include "study/inputs/region.h"
#include "study/inputs/series.h"
#include "study/inputs/sha256.h"
#include "study/output/merge.h"
#include "study/output/output.h"
#include "study/output/version.h"
#include "study/run/columns.h"
#include "study/run/ordered_pool.h"
#include "study/run/progress.h"
#include "study/run/seasons.h"

namespace study {
namespace fs = std::filesystem;

// A count of 0 is refused here, although in RunOptions it stands for a run without shards.
void check_shard(std::int64_t index, std::int64_t count) {
  if (count < 1 || index < 1 || index > count)
    throw StudyError("--shard " + std::to_string(index) + "/" + std::to_string(count) +
                     ": K must lie within 1 to N");
}

// Shard K of N takes the ids K, K + N, K + 2N and so on. Of 10 scenarios, shard 3 of 4 takes 3 and
// 7: (10 - 3) / 4 + 1 = 2. With more shards than scenarios, the last shards are empty.
Selection select(const Study& study, const RunOptions& options) {
  const std::int64_t total = study.count();
  if (options.shard_count == 0) return {1, 1, total};
  const std::int64_t first = options.shard_index;
  const std::int64_t count = first > total ? 0 : (total - first) / options.shard_count + 1;
  return {first, options.shard_count, count};
}

// Counts the sequences that a run of consecutive ids touches, id belonging to sequence (id - 1) /
// n. With n = 5, ids 4 to 11 (first 4, count 8) touch 10 / 5 - 3 / 5 + 1 = 3.
std::int64_t block_count(const Study& study, std::int64_t first, std::int64_t count) {
  // Without this, an empty range from id 1 would count as one block when n is above 1.
  if (count == 0) return 0;
  const std::int64_t n = study.seasons();
  return (first + count - 2) / n - (first - 1) / n + 1;
}

// Clipped to the range at both ends: in the example of ids 4 to 11 with n = 5, the blocks are 4 to
// 5, 6 to 10 and 11 alone.
Block block(const Study& study, std::int64_t first, std::int64_t count, std::int64_t i) {
  const std::int64_t n = study.seasons();
  const std::int64_t sequence = (first - 1) / n + i;  // from 0
  return {std::max(first, sequence * n + 1), std::min(first + count - 1, (sequence + 1) * n)};
}

std::int64_t block_count(const Study& study, const Selection& selection) {
  if (selection.step == 1) return block_count(study, selection.first, selection.count);
  // A step shorter than a sequence cannot jump over one, so each sequence holds some id of the
  // shard. A longer or equal step takes at most one id from each, and every scenario is then a
  // block of its own.
  if (selection.step < study.seasons()) return study.count() / study.seasons();
  return selection.count;
}

Block block(const Study& study, const Selection& selection, std::int64_t i) {
  const std::int64_t n = study.seasons(), step = selection.step;
  if (step == 1) return block(study, selection.first, selection.count, i);
  if (step >= n) return {selection.id(i), selection.id(i), 1};
  // Sequence i's first scenario of the shard: ids first + j step.
  const std::int64_t start = i * n + 1;
  // The remainder is made positive by adding step, since first - start is negative after the first
  // sequence. With n = 10, step 4, first 3 and i = 2: start is 21, -18 % 4 is -2, which becomes 2,
  // so the block starts at 23. Its end, 30, is a bound and need not be an id of the shard.
  const std::int64_t first = start + ((selection.first - start) % step + step) % step;
  return {first, (i + 1) * n, step};
}

// The window counts blocks, so long sequences get fewer of them: 8 threads allow 512 scenarios,
// which is 17 blocks of 30 seasons. The minimum of threads + 1 lets every thread hold a block with
// one to spare; at 100 seasons it raises 5 to 9.
std::size_t pool_window(int threads, std::int64_t seasons) {
  const std::int64_t scenarios = 64 * static_cast<std::int64_t>(threads);
  return static_cast<std::size_t>(std::max<std::int64_t>(threads + 1, scenarios / seasons));
}

fs::path output_folder(const Study& study, const RunOptions& options) {
  // A folder given by the caller is used as it stands, without the shard's suffix.
  if (options.output) return *options.output;
  fs::path folder = study.output();
  if (options.shard_count > 0)
    folder += shard_suffix(options.shard_index, options.shard_count);
  return folder;
}

int thread_count(int jobs) {
  if (jobs > MAX_JOBS)
    throw StudyError("jobs must be 1 to " + std::to_string(MAX_JOBS) + ", not " + std::to_string(jobs));
  // Zero or less asks for one thread per core; hardware_concurrency() may return 0 when it cannot
  // tell.
  if (jobs > 0) return jobs;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

namespace {

// Every scenario of the study is checked, not only those of a shard, so
// that every shard of a faulty study refuses it alike. A stop signal ends
// the checking: false.
bool check_all(const Study& study, Seasons& seasons, const std::atomic<int>* stop) {
  for (std::int64_t id = 1; id <= study.count(); ++id) {
    if (id % 1024 == 0 && stop && *stop != 0) return false;
    seasons.check(study.scenario(id));
  }
  return true;
}

// The name of the study's copy in the output folder: the study file's own,
// unless it is one of the names the run writes.
std::string copy_name(const Study& study) {
  // The copy is written to the staging folder after the tables, so an equal name would overwrite
  // one of them.
  const std::string name = study.file().filename().string();
  for (const char* taken : {OutputFolder::SUMMARY, OutputFolder::DAILY, OutputFolder::REPORTS,
                            OutputFolder::MANIFEST})
    if (name == taken) return "study-" + name;
  return name;
}

// The rows of a block of scenarios as CSV lines, formatted by the thread
// that ran it, and each scenario's outcome and report.
struct Lines {
  Block ids;
  std::string summary, daily;
  // In id order from ids.first by ids.step, with no gaps: the consumer works out each id, and so
  // each report's file name, by counting along.
  std::vector<std::pair<ScenarioOutcome, std::string>> scenarios;
};

// Called from several threads at once: it reads the const Seasons and writes only to its own
// locals.
Lines run_block(const Seasons& seasons, Block ids, const RunOptions& options) {
  CsvLines summary, daily;
  if (options.daily) daily.text.reserve(1 << 15);
  Lines lines{ids, {}, {}, {}};
  for (ScenarioOutput& r : seasons.run_seasons(ids.first, ids.last, ids.step, options.daily ? &daily : nullptr,
                                               options.reports)) {
    summary.add(r.summary);
    lines.scenarios.emplace_back(r.outcome, std::move(r.report));
  }
  lines.summary = std::move(summary.text);
  lines.daily = std::move(daily.text);
  return lines;
}

std::string closing_line(const RunResult& r, const fs::path& folder) {
  std::string line = "verda-study: " + std::to_string(r.scenarios) + " scenarios (";
  bool first = true;
  for (int o = 0; o < OUTCOME_COUNT; ++o) {
    if (r.outcomes[o] == 0) continue;
    line += std::string(first ? "" : ", ") + std::to_string(r.outcomes[o]) + " " +
            outcome_name(static_cast<ScenarioOutcome>(o));
    first = false;
  }
  return line + ") into " + folder.string();
}

}  // namespace

RunResult run_study(const Study& study, const RunOptions& options,
                    const std::vector<std::string>& command, const std::atomic<int>* stop) {
  const Selection selection = select(study, options);
  Seasons seasons(study);
  RunResult result;
  if (!check_all(study, seasons, stop)) {
    result.interrupted = true;
    return result;
  }
  result.folder = output_folder(study, options);
  // Comes after the checking and before anything is created, so a faulty study or an interrupted
  // check leaves no folder behind.
  OutputFolder::check(result.folder);

  OutputFolder out(result.folder);
  result.notes = out.notes();
  OutFile summary(out.staged(OutputFolder::SUMMARY));
  summary.write(csv_header(summary_columns(study)));
  std::optional<OutFile> daily;
  if (options.daily) {
    daily.emplace(out.staged(OutputFolder::DAILY));
    daily->write(csv_header(daily_columns(study)));
  }
  if (options.reports) fs::create_directory(out.staged(OutputFolder::REPORTS));

  // options.progress may be null. The bar is then off, and the closing line is skipped too, so
  // nothing is written through it.
  Progress progress(selection.count, options.progress != nullptr && options.progress_bar,
                    options.progress);
  const int threads = thread_count(options.jobs);
  // The pool's threads only read what checking loaded.
  const Seasons& checked = seasons;
  // The window must be reckoned in the same unit as block() cuts: whole sequences when the step is
  // below their length, else single scenarios.
  const bool sequences = selection.step < study.seasons();  // a block is a sequence
  OrderedPool<Lines> pool(threads, pool_window(threads, sequences ? study.seasons() : 1));
  auto stopped = [&] { return stop && *stop != 0; };
  const bool complete = pool.run(
      block_count(study, selection),
      [&](std::int64_t i) { return run_block(checked, block(study, selection, i), options); },
      [&](std::int64_t, Lines&& r) {
        summary.write(r.summary);
        if (daily) daily->write(r.daily);
        // A block of 23 to 30 by 4 holds two results, which get the ids 23 and 27.
        std::int64_t id = r.ids.first;
        for (const auto& [outcome, report] : r.scenarios) {
          if (options.reports)
            write_file(out.staged(OutputFolder::REPORTS) / (std::to_string(id) + ".txt"), report);
          id += r.ids.step;
          ++result.outcomes[static_cast<int>(outcome)];
          ++result.scenarios;
        }
        progress.update(result.scenarios);
      },
      stopped, [&] { progress.update(result.scenarios); });
  // The flag is asked once more, so a stop that arrives with the last block still prevents the
  // commit.
  if (!complete || stopped()) {
    result.interrupted = true;
    return result;  // the staging folder goes with `out`
  }
  // Closed before commit_run(), which for a shard reads the staged files back to take their
  // digests.
  summary.close();
  if (daily) daily->close();

  commit_run(out, study, options, command, result, seasons.checksums());
  if (options.progress) progress.finish(closing_line(result, result.folder));
  return result;
}

// Gives only the options that decide which files are written; threads, shard and output folder are
// left out.
std::vector<std::string> folder_command(const Study& study, const RunOptions& options) {
  std::vector<std::string> command = {"verda-study", study.file().filename().string()};
  if (!options.daily) command.push_back("--no-daily");
  if (!options.reports) command.push_back("--no-reports");
  return command;
}

void commit_run(OutputFolder& out, const Study& study, const RunOptions& options,
                const std::vector<std::string>& command, const RunResult& result,
                const std::map<std::string, std::string>& checksums) {
  Manifest m;
  m.version = VERSION;
  m.command = command;
  m.study_file = copy_name(study);
  m.study_sha256 = sha256(study.text());
  m.title = study.title();
  m.scenarios = result.scenarios;
  m.outcomes = result.outcomes;
  m.inputs = checksums;
  if (const Series* series = study.series()) m.filled_days = series->filled_days();
  // A shard's manifest also holds the size of the whole study, as m.scenarios counts only the
  // shard's own, and a digest of each output. Daily rows and reports are optional, hence the test
  // that they exist.
  if (options.shard_count > 0) {
    m.shard = Manifest::Shard{options.shard_index, options.shard_count, study.count()};
    for (const char* name : {OutputFolder::SUMMARY, OutputFolder::DAILY, OutputFolder::REPORTS})
      if (fs::exists(out.staged(name))) m.outputs[name] = output_digest(out.staged(name));
  }
  write_file(out.staged(m.study_file), study.text());
  write_file(out.staged(OutputFolder::MANIFEST), m.json());

  // Must stay last: whatever belongs in the folder has to be staged by now.
  out.commit();
}

bool list_study(const Study& study, const RunOptions& options, std::ostream& out,
                const std::atomic<int>* stop) {
  Seasons seasons(study);
  if (!check_all(study, seasons, stop)) return false;
  // A regional study's scenarios have their station in place of a site.
  const Region* region = study.region();
  std::string line = region ? "scenario,name,station" : "scenario,name";
  // The columns of the tables (the irrigation rule, the crop's values) only
  // in a study that gives them.
  const auto listed = [&](Key k) {
    // The header and the rows ask this same test, which keeps the cells under their names.
    return k != Key::ECw && (info(k).type != Type::table || study.gives(k));
  };
  for (int k = 1; k < KEY_COUNT; ++k)
    if (listed(static_cast<Key>(k))) line += std::string(",") + name_of(static_cast<Key>(k));
  out << line << '\n';
  const Selection selection = select(study, options);
  // A failed write (a full disk) ends the list; the caller reports it.
  for (std::int64_t i = 0; i < selection.count && out; ++i) {
    const Scenario s = study.scenario(selection.id(i));
    line = std::to_string(s.id) + ",";
    append_field(line, s.name);
    if (region) line += "," + number_text(region->station(*s.station).RNO);
    for (int k = 1; k < KEY_COUNT; ++k) {
      if (!listed(static_cast<Key>(k))) continue;
      line += ',';
      // A key the scenario does not give leaves its cell empty; the comma is already written, so
      // later columns do not shift.
      if (const Value* v = s.value(static_cast<Key>(k))) append_field(line, plain(*v));
    }
    out << line << '\n';
    // Asked after every 1024 rows; the rows printed until then stay in `out`.
    if (i % 1024 == 1023 && stop && *stop != 0) return false;
  }
  return true;
}

}  // namespace study
