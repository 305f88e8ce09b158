// METDAILY for one station and STATFIND over the whole station list,
// in-process, in a copy of the CLIMBA set (both open its files by their bare
// names in the current directory). Each run writes its output file.

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "console/files.h"
#include "converter/metdaily.h"
#include "selector/statfind.h"

namespace {

template <class Run>
void in_climba(benchmark::State& state, const std::vector<std::string>& answers, Run run) {
  bench::InDirectory here(bench::in_scratch("climba"));
  for (auto _ : state) {
    bench::NullScreen screen(answers);
    con::use(screen);
    try {
      run();
    } catch (const con::FileError& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
}

void MetdailyStation(benchmark::State& state) {
  in_climba(state, bench::metdaily_answers(), metdaily::run);
}

void StatfindStationList(benchmark::State& state) {
  in_climba(state, bench::statfind_answers(), statfind::run);
  const auto records = static_cast<std::int64_t>(statfind::S.K) - 1;  // K stops on the terminating record
  state.counters["records"] = static_cast<double>(records);
  state.SetItemsProcessed(state.iterations() * records);
}

}  // namespace

BENCHMARK(MetdailyStation)->Unit(benchmark::kMicrosecond);
BENCHMARK(StatfindStationList)->Unit(benchmark::kMicrosecond);
