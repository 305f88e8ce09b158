// verda-study: many VERDA seasons from one study file, on every core, to
// CSV; and `verda-study merge` for the output folders of a study's shards.
//
// Exit status: 0 when every scenario ran (matured or stopped), 1 when one or
// more could not run or a file could not be written, 2 for an error of the
// study file or of the command line (nothing runs).
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "console/files.h"
#include "study/output/merge.h"
#include "study/output/version.h"
#include "study/run/run_study.h"

namespace {

// Set by the signal handler, read by every thread of the run (a lock-free
// atomic, safe in a handler).
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_signal(int signal) { stop_signal = signal; }

// SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGPIPE end a run
// without writing over the output folder; the signal is raised again once
// the staging files are gone, so that the caller sees how the program ended.
void catch_signals() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(s, &action, nullptr);
}

[[noreturn]] void die_of(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);
}

// Standard output may be a full disk or a closed pipe: what was to be
// printed did not arrive, so the program fails as the others of the suite do.
int written(int status) {
  std::cout.flush();
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout) return status;
  std::fprintf(stderr, "verda-study: %s: standard output\n", con::write_fault(errno).c_str());
  return 1;
}

int usage_error(const std::string& what) {
  std::fprintf(stderr, "verda-study: %s\n", what.c_str());
  return 2;
}

// "K/N" with 1 <= K <= N.
bool parse_shard(const std::string& text, std::int64_t& k, std::int64_t& n) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  try {
    std::size_t used_k = 0, used_n = 0;
    k = std::stoll(text.substr(0, slash), &used_k);
    n = std::stoll(text.substr(slash + 1), &used_n);
    return used_k == slash && used_n == text.size() - slash - 1;
  } catch (const std::exception&) {
    return false;
  }
}

int run(int argc, char** argv) {
  CLI::App app{"Runs many VERDA seasons from one study file, on every core, to CSV.\n"
               "verda-study merge DIR... merges the output folders of a study's shards."};
  app.set_version_flag("--version", std::string("verda-study ") + study::VERSION);
  std::string file, shard;
  std::string output;
  int jobs = 0;
  bool no_daily = false, no_reports = false, list = false;
  app.add_option("STUDY", file, "the study file (TOML)")->required();
  app.add_option("--jobs,-j", jobs, "threads (default: one per core)")->check(CLI::Range(1, study::MAX_JOBS));
  app.add_option("--shard", shard, "run only the scenarios whose id is K modulo N (K from 1 to N)")
      ->type_name("K/N");
  app.add_option("--output,-o", output, "output folder (default: the study's)")->type_name("DIR");
  app.add_flag("--no-daily", no_daily, "leave out daily.csv");
  app.add_flag("--no-reports", no_reports, "leave out reports/");
  app.add_flag("--list", list, "print the expanded scenarios and run nothing");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return written(app.exit(e));
  } catch (const CLI::CallForVersion& e) {
    return written(app.exit(e));
  } catch (const CLI::ParseError& e) {
    return usage_error(std::string(e.what()) + " (see --help)");
  }

  study::RunOptions options;
  options.jobs = jobs;
  options.daily = !no_daily;
  options.reports = !no_reports;
  options.progress_bar = isatty(STDERR_FILENO);
  if (!output.empty()) options.output = output;
  try {
    if (!shard.empty()) {
      if (!parse_shard(shard, options.shard_index, options.shard_count))
        return usage_error("--shard " + shard + ": give K/N, for example 2/8");
      study::check_shard(options.shard_index, options.shard_count);
    }
    catch_signals();
    const study::Study s = study::Study::read(file);
    if (list) {
      const bool complete = study::list_study(s, options, std::cout, &stop_signal);
      if (!complete) die_of(stop_signal);
      return written(0);
    }
    const study::RunResult r = study::run_study(s, options, study::folder_command(s, options), &stop_signal);
    for (const std::string& note : r.notes) std::fprintf(stderr, "verda-study: %s\n", note.c_str());
    if (r.interrupted) die_of(stop_signal);
    return r.errors() > 0 ? 1 : 0;
  } catch (const study::StudyError& e) {
    return usage_error(e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "verda-study: %s\n", e.what());
    if (stop_signal) die_of(stop_signal);
    return 1;
  }
}

int merge(int argc, char** argv) {
  CLI::App app{"Merges the output folders of the shards of one study into the folder one "
               "unsharded run writes."};
  app.name("verda-study merge");
  std::vector<std::string> folders;
  std::string output;
  app.add_option("DIR", folders, "the shards' output folders")->required();
  app.add_option("--output,-o", output,
                 "merged folder (default: the shards' name without .shard-K-of-N)")
      ->type_name("DIR");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return written(app.exit(e));
  } catch (const CLI::ParseError& e) {
    return usage_error(std::string("merge: ") + e.what() + " (see merge --help)");
  }
  std::vector<std::filesystem::path> shards(folders.begin(), folders.end());
  std::filesystem::path target = output;
  if (target.empty()) target = study::merged_name(shards);
  if (target.empty())
    return usage_error("merge: the folders are not named <name>.shard-K-of-N: give --output");
  try {
    catch_signals();
    study::merge(shards, target, &stop_signal);
    return 0;
  } catch (const study::Interrupted&) {
    die_of(stop_signal);
  } catch (const study::StudyError& e) {
    return usage_error(e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "verda-study: merge: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "merge") return merge(argc - 1, argv + 1);
  return run(argc, argv);
}
