// A regional study over the whole shipped CLIMBA set: what its region costs
// (the CLIMBA files read once, the 3262 stations selected, every station's
// weather made from METDAILY's steps and read back as VERDA reads the file)
// against the seasons of its scenarios, one per station, run as verda-study
// runs them (without daily rows and reports). The scenario is that of the
// example regional study (data/studies/mediterranean-maize.toml).
//
// RegionalWeatherShare times both in one iteration and gives the share of
// the region in the counter "region_share", for one season per station and
// for the four of the example's [vary]; the other two time each part alone
// (one season per station).

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "bench/bench_support.h"
#include "study/inputs/region.h"
#include "study/inputs/study_file.h"
#include "study/run/seasons.h"

namespace {

// The example regional study over every station: its box replaced by the
// whole globe; with its four groundwater ECs under [vary], or with one
// (4 mS/cm) and no [vary].
std::string study_text(bool vary) {
  std::ifstream in(std::string(DATA_DIR) + "/studies/mediterranean-maize.toml");
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (!vary && line.rfind("[vary]", 0) == 0) break;
    if (line.rfind("box = ", 0) == 0) line = "box = [-90, 90, -180, 180]";
    if (!vary && line.rfind("ECwg = ", 0) == 0) line = "ECwg = 4";
    out += line + "\n";
  }
  return out;
}

// The study as if its file stood in the scratch copy of data/studies.
study::Study read_study(bool vary) {
  return study::Study::parse(study_text(vary), bench::in_scratch("studies/regional.toml"));
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Selection and weather: the study read (its CLIMBA files and the box) and
// every station's year made; the time it took.
struct Region {
  std::unique_ptr<study::Study> study;
  double seconds = 0;
};
Region region(bool vary = false) {
  const auto start = std::chrono::steady_clock::now();
  Region out{std::make_unique<study::Study>(read_study(vary))};
  const study::Region& r = *out.study->region();
  for (std::size_t i = 0; i < r.size(); ++i)
    if (!r.weather(i).error.empty()) std::abort();
  out.seconds = since(start);
  return out;
}

// The seasons of every scenario of the study, once.
double seasons(const study::Study& s, const study::Seasons& runner) {
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t id = 1; id <= s.count(); ++id)
    benchmark::DoNotOptimize(runner.run(runner.resolve(s.scenario(id)), nullptr, false).summary.size());
  return since(start);
}

void prepare() {
  static const bool done = [] {
    std::filesystem::create_directories(bench::in_scratch("studies"));
    return true;
  }();
  (void)done;
}

void RegionalWeather(benchmark::State& state) {
  prepare();
  std::size_t stations = 0;
  for (auto _ : state) stations = region().study->region()->size();
  state.counters["stations"] = static_cast<double>(stations);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * stations));
}

void RegionalSeasons(benchmark::State& state) {
  prepare();
  const Region r = region();
  const study::Study& s = *r.study;
  study::Seasons runner(s);
  for (std::int64_t id = 1; id <= s.count(); ++id) runner.check(s.scenario(id));
  for (auto _ : state) seasons(s, runner);
  state.counters["seasons"] = static_cast<double>(s.count());
  state.SetItemsProcessed(state.iterations() * s.count());
}

// Both parts of one study, the region first: the share of the region in
// the time of the seasons, for one season per station (argument 1) and for
// the example's four (argument 4).
void RegionalWeatherShare(benchmark::State& state) {
  prepare();
  double region_time = 0, season_time = 0;
  std::int64_t count = 0;
  for (auto _ : state) {
    const Region r = region(state.range(0) > 1);
    region_time += r.seconds;
    study::Seasons runner(*r.study);
    for (std::int64_t id = 1; id <= r.study->count(); ++id) runner.check(r.study->scenario(id));
    season_time += seasons(*r.study, runner);
    count = r.study->count();
  }
  state.counters["seasons"] = static_cast<double>(count);
  state.counters["region_share"] = region_time / season_time;
}

}  // namespace

BENCHMARK(RegionalWeather)->Unit(benchmark::kMillisecond);
BENCHMARK(RegionalSeasons)->Unit(benchmark::kMillisecond);
BENCHMARK(RegionalWeatherShare)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
