// Running a whole study: every scenario (or one shard of them) on a pool of
// threads, the rows written in scenario order into the output folder.
#pragma once

#include <cstdint>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <array>
#include <string>
#include <vector>

#include "study/inputs/study_file.h"
#include "study/output/manifest.h"
#include "study/output/output.h"

namespace study {

struct RunOptions {
  int jobs = 0;                     // threads; 0: one per core
  std::int64_t shard_index = 0;     // run the scenarios whose id is K modulo N ...
  std::int64_t shard_count = 0;     // ... (0: all of them)
  std::optional<std::filesystem::path> output;  // instead of the study's own
  bool daily = true;                // daily.csv
  bool reports = true;              // reports/<id>.txt
  bool progress_bar = false;        // a bar on `progress` (a terminal)
  std::FILE* progress = stderr;     // the closing line; nullptr: none
};

// The scenario ids of a run in order: all, or those of one shard.
struct Selection {
  std::int64_t first = 1, step = 1, count = 0;
  std::int64_t id(std::int64_t i) const { return first + i * step; }
};
Selection select(const Study& study, const RunOptions& options);

// Scenarios first, first + step, ... up to last (ids) that run together:
// seasons of one sequence.
struct Block {
  std::int64_t first = 1, last = 0, step = 1;
};
// The scenarios first ... first + count - 1 cut into blocks at the ends of
// the study's sequences (a block a scenario without sequences).
std::int64_t block_count(const Study& study, std::int64_t first, std::int64_t count);
Block block(const Study& study, std::int64_t first, std::int64_t count, std::int64_t i);
// The blocks of a run's selection: with every scenario, the sequences; in a
// shard of fewer shards than a sequence has seasons, every sequence with the
// shard's scenarios in it; else each scenario of the shard on its own (the
// seasons before it run again). No shard runs more seasons than the study.
std::int64_t block_count(const Study& study, const Selection& selection);
Block block(const Study& study, const Selection& selection, std::int64_t i);

// The blocks of up to `seasons` scenarios each that a pool of `threads`
// holds at once: some 64 scenarios a thread, so that the others run on while
// one thread waits for a core, and no more than one block a thread and one
// more when a block is a long sequence.
std::size_t pool_window(int threads, std::int64_t seasons);

// Throws StudyError for a --shard outside 1/N to N/N.
void check_shard(std::int64_t index, std::int64_t count);

// The output folder of a run: --output, or the study's own (with the shard's
// suffix when only one shard runs).
std::filesystem::path output_folder(const Study& study, const RunOptions& options);

struct RunResult {
  std::int64_t scenarios = 0;
  std::array<std::int64_t, OUTCOME_COUNT> outcomes{};
  bool interrupted = false;        // stopped by a signal: nothing was committed
  std::filesystem::path folder;
  std::vector<std::string> notes;  // what an earlier, unfinished run left and was cleared
  std::int64_t errors() const { return outcomes[static_cast<int>(ScenarioOutcome::error)]; }
};

// Checks every scenario of the study against its input files (throws
// StudyError naming the key, the scenario and the position), then runs the
// selected ones into the output folder. `stop` is polled: once it is set the
// run ends without writing anything over the output.
RunResult run_study(const Study& study, const RunOptions& options, const std::vector<std::string>& command,
                    const std::atomic<int>* stop = nullptr);

// The command that makes the folder's content, beside the study file, for
// its manifest: verda-study, the study file's name and the options that
// change what the folder holds (--no-daily, --no-reports).
std::vector<std::string> folder_command(const Study& study, const RunOptions& options);

// The end of a run whose rows are staged in `out`: the copy of the study
// file and manifest.json (with the checksums of the input files read) are
// staged, then every file of the run is moved into place.
void commit_run(OutputFolder& out, const Study& study, const RunOptions& options,
                const std::vector<std::string>& command, const RunResult& result,
                const std::map<std::string, std::string>& checksums);

// --list: the expanded scenarios (id, name and every value) as CSV on `out`,
// after the same checks; false when a stop signal ended it.
bool list_study(const Study& study, const RunOptions& options, std::ostream& out,
                const std::atomic<int>* stop = nullptr);

// The most threads a run takes: far beyond any machine's cores, and well
// within what a system gives a process.
constexpr int MAX_JOBS = 4096;
// The threads a run uses for `jobs` (0: one per core); StudyError above
// MAX_JOBS.
int thread_count(int jobs);

}  // namespace study
