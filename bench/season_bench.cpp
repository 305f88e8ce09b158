// Whole VERDA seasons in-process: the scripted dialogue from the banner to
// the goodbye, the daily loop from planting to maturity and the run report,
// on a screen that discards its output (NullScreen) and, for comparison, on
// the virtual 80 x 25 screen of the tests. The model state is reset before
// every season, as a fresh program would start.

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "console/backends.h"
#include "console/files.h"
#include "simulator/procedures.h"
#include "simulator/state.h"

namespace {

// Times per season and, through the counter "day", per simulated crop day.
template <class Screen>
void season(benchmark::State& state, const std::vector<std::string>& answers) {
  float days = 0;
  for (auto _ : state) {
    verda::S = verda::State{};
    Screen screen(answers);
    con::use(screen);
    try {
      verda::run_verda();
    } catch (const con::FileError& e) {
      state.SkipWithError(e.what());
      break;
    }
    days = verda::S.CROPDAY;
    benchmark::DoNotOptimize(verda::S.TDM);
  }
  if (!(verda::S.RELDEV >= 1)) state.SkipWithError("the season did not reach maturity");
  state.counters["days"] = days;
  state.counters["day"] = benchmark::Counter(
      days, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * days));
}

void PS1Season(benchmark::State& state) { season<bench::NullScreen>(state, bench::ps1_answers()); }
void PS2Season(benchmark::State& state) { season<bench::NullScreen>(state, bench::ps2_answers()); }

// The virtual screen keeps a grid, every screen and the transcript.
struct Virtual : con::VirtualScreen {
  explicit Virtual(const std::vector<std::string>& a) : con::VirtualScreen(a) {}
};
void PS2SeasonOnVirtualScreen(benchmark::State& state) {
  season<Virtual>(state, bench::ps2_answers());
}

}  // namespace

BENCHMARK(PS1Season)->Unit(benchmark::kMicrosecond);
BENCHMARK(PS2Season)->Unit(benchmark::kMicrosecond);
BENCHMARK(PS2SeasonOnVirtualScreen)->Unit(benchmark::kMicrosecond);
