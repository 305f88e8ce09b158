// VERDA seasons in-process. The model alone: Season::run for the shipped
// demonstration scenarios (data/answers/ps1.txt and ps2.txt) from their
// files' values read once, without an observer; the reading of one weather
// file. For comparison the whole scripted dialogue from the banner to the
// goodbye, on a screen that discards its output (NullScreen) and on the
// virtual 80 x 25 screen of the tests.

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "console/backends.h"
#include "console/files.h"
#include "simulator/dialogue/dialogue.h"
#include "simulator/io/readers.h"
#include "simulator/model/season.h"

namespace {

// The inputs of a demonstration scenario as its dialogue leaves them.
verda::Session demo_inputs(const std::string& answers) {
  const std::vector<std::string> script = bench::demo_answers(answers);
  bench::NullScreen screen(script);
  con::use(screen);
  verda::Session D;
  verda::run_verda(D);
  return D;
}

// Times per season and, through the counter "day", per simulated crop day.
void season(benchmark::State& state, const std::string& answers) {
  const verda::Session D = demo_inputs(answers);
  const verda::Management& m = D;
  float days = 0;
  for (auto _ : state) {
    verda::Season s(D.weather, D.crop, D.soil, m);
    if (s.run() != verda::Outcome::Matured) state.SkipWithError("the season did not mature");
    days = s.state().CROPDAY;
    benchmark::DoNotOptimize(s.state().TDM);
  }
  if (days != D.season->state().CROPDAY) state.SkipWithError("not the dialogue's season");
  state.counters["days"] = days;
  state.counters["day"] = benchmark::Counter(
      days, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * days));
}

void SeasonPS1(benchmark::State& state) { season(state, "ps1.txt"); }
void SeasonPS2(benchmark::State& state) { season(state, "ps2.txt"); }

// One 365-day weather file read into a weather year.
void WeatherFile(benchmark::State& state) {
  const std::string file = bench::in_scratch("SEVILLE88.DAT");
  for (auto _ : state) {
    const verda::WeatherYear w = verda::read_weather(file);
    benchmark::DoNotOptimize(w.NDAYS);
  }
  state.SetItemsProcessed(state.iterations() * 365);
}

// The whole dialogue in-process: files read, every screen written.
template <class Screen>
void dialogue(benchmark::State& state, const std::string& answers) {
  const std::vector<std::string> script = bench::demo_answers(answers);
  for (auto _ : state) {
    Screen screen(script);
    con::use(screen);
    verda::Session D;
    try {
      verda::run_verda(D);
    } catch (const con::FileError& e) {
      state.SkipWithError(e.what());
      break;
    }
    benchmark::DoNotOptimize(D.season->state().TDM);
  }
}

void DialoguePS1(benchmark::State& state) { dialogue<bench::NullScreen>(state, "ps1.txt"); }
void DialoguePS2(benchmark::State& state) { dialogue<bench::NullScreen>(state, "ps2.txt"); }

// The virtual screen keeps a grid, every screen and the transcript.
struct Virtual : con::VirtualScreen {
  explicit Virtual(const std::vector<std::string>& a) : con::VirtualScreen(a) {}
};
void DialoguePS2OnVirtualScreen(benchmark::State& state) { dialogue<Virtual>(state, "ps2.txt"); }

}  // namespace

BENCHMARK(SeasonPS1)->Unit(benchmark::kMicrosecond);
BENCHMARK(SeasonPS2)->Unit(benchmark::kMicrosecond);
BENCHMARK(WeatherFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(DialoguePS1)->Unit(benchmark::kMicrosecond);
BENCHMARK(DialoguePS2)->Unit(benchmark::kMicrosecond);
BENCHMARK(DialoguePS2OnVirtualScreen)->Unit(benchmark::kMicrosecond);
