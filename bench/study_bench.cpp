// Studies: 10,000 PS2 seasons of the shipped demonstration scenario
// (data/answers/ps2.txt: grain maize at Seville on clay loam, eight
// irrigations, a saline water table) varied over 100 planting days and 100
// irrigation-water ECs, run by verda-study's library into an output folder
// in the scratch directory.
//
//   StudySeasons/T   without daily rows and reports, on T threads (0: one
//                    per core): seasons per second, and per thread
//   StudyDaily/T     with daily.csv (no reports): its rows per second
//   StudyCheck       the checks of the 10,000 scenarios before a run

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "bench/bench_support.h"
#include "study/run/run_study.h"
#include "study/run/seasons.h"

namespace {

namespace fs = std::filesystem;

const std::string& study_file() {
  static const std::string file = [] {
    std::string days, ecs;
    for (int d = 51; d <= 150; ++d) days += std::to_string(d) + (d < 150 ? ", " : "");
    for (int e = 1; e <= 100; ++e) ecs += std::to_string(e / 10) + "." + std::to_string(e % 10) + (e < 100 ? ", " : "");
    const std::string name = bench::in_scratch("demo-study.toml");
    std::ofstream(name) << "[defaults]\nsite = \"SEVILLE\"\nyear = 88\ncrop_file = \"CROPS.DAT\"\n"
                           "crop = 5\nPSOPT = 2\nsoil_file = \"SOILS.DAT\"\nsoil = 12\nECe = 1.5\n"
                           "PLANTDAY = 100\nSEED = 25\nMORT = 0.05\nPSIint = 300\nASSC = 5\n"
                           "SSint = 0\nZTint = 200\nWTMODE = \"V\"\nECwg = 4\nFALLOW = false\n"
                           "irrigation = [[20, 6, 1.2], [32, 6, 1.2], [44, 6, 1.2], [56, 6, 1.2],\n"
                           "              [68, 6, 1.2], [80, 6, 1.2], [92, 6, 1.2], [104, 6, 1.2]]\n"
                           "[vary]\nPLANTDAY = [" << days << "]\nECw = [" << ecs << "]\n";
    return name;
  }();
  return file;
}

int threads_of(const benchmark::State& state) {
  return study::thread_count(static_cast<int>(state.range(0)));
}

void run(benchmark::State& state, bool daily) {
  const study::Study s = study::Study::read(study_file());
  study::RunOptions options;
  options.jobs = threads_of(state);
  options.daily = daily;
  options.reports = false;
  options.progress = nullptr;
  options.output = bench::in_scratch("demo-study.out");
  std::int64_t seasons = 0;
  for (auto _ : state) {
    const study::RunResult r = study::run_study(s, options, {"verda-study", "demo-study.toml"});
    if (r.scenarios != 10000) state.SkipWithError("not every scenario ran");
    seasons += r.scenarios;
  }
  const double threads = options.jobs;
  state.counters["threads"] = threads;
  state.counters["seasons/s"] = benchmark::Counter(static_cast<double>(seasons), benchmark::Counter::kIsRate);
  state.counters["seasons/s/thread"] =
      benchmark::Counter(static_cast<double>(seasons) / threads, benchmark::Counter::kIsRate);
  if (daily) {
    std::ifstream in(*options.output / "daily.csv", std::ios::binary);
    const double rows = static_cast<double>(
        std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n') - 1);
    state.counters["daily rows/s"] = benchmark::Counter(
        rows * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
}

void StudySeasons(benchmark::State& state) { run(state, false); }
void StudyDaily(benchmark::State& state) { run(state, true); }

void StudyCheck(benchmark::State& state) {
  const study::Study s = study::Study::read(study_file());
  for (auto _ : state) {
    study::Seasons seasons(s);
    for (std::int64_t id = 1; id <= s.count(); ++id) seasons.check(s.scenario(id));
  }
  state.SetItemsProcessed(state.iterations() * s.count());
}

}  // namespace

BENCHMARK(StudySeasons)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StudyDaily)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StudyCheck)->Unit(benchmark::kMillisecond);
