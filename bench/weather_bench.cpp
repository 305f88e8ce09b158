// Observed and generated daily weather: reading a 30-year daily CSV (text in
// memory, every day through METDAILY's daily Penman) and generating one year
// from a station's normals.

#include <benchmark/benchmark.h>

#include <string>

#include "converter/climba.h"
#include "converter/daily_weather.h"
#include "converter/generator.h"
#include "converter/metdaily.h"

namespace {

// 1990 ... 2019 with a smooth annual course: vapour pressure, wind and
// sunshine hours, so that Penman runs every day.
std::string thirty_years() {
  std::string text = "# name = BENCH\n# LAT = 37.4\n# LON = -5.9\n# ALT = 34\nyear,doy,tmax,tmin,prec,vap,wind,sunh\n";
  for (int y = 1990; y < 2020; ++y)
    for (int d = 1; d <= metdaily::year_length(y); ++d)
      text += std::to_string(y) + "," + std::to_string(d) + "," + std::to_string(20 + d % 13) + "," +
              std::to_string(8 + d % 7) + "," + (d % 5 ? "0" : "4.2") + ",12.5,2.1," + std::to_string(d % 11) + "\n";
  return text;
}

void ImportThirtyYearCsv(benchmark::State& state) {
  const std::string text = thirty_years();
  for (auto _ : state) benchmark::DoNotOptimize(metdaily::parse_daily_csv(text, "bench.csv", {}));
}

// Seville with plausible wet days.
metdaily::Year seville() { return metdaily::daily_year(climba::read_data_set(DATA_DIR "/climba"), 2); }
const metdaily::MonthTable SEVILLE_WET_DAYS{0, 8, 7, 9, 8, 6, 3, 1, 1, 3, 6, 7, 8};

// One more year of a station whose generator is made.
void GenerateYear(benchmark::State& state) {
  const metdaily::Year y = seville();
  const metdaily::Generator g({y.S, SEVILLE_WET_DAYS});
  int k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(g.year(1, ++k));
}

// What a station's generator works out once for all its years.
void MakeGenerator(benchmark::State& state) {
  const metdaily::Year y = seville();
  for (auto _ : state) benchmark::DoNotOptimize(metdaily::Generator({y.S, SEVILLE_WET_DAYS}));
}

}  // namespace

BENCHMARK(ImportThirtyYearCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(GenerateYear)->Unit(benchmark::kMicrosecond);
BENCHMARK(MakeGenerator)->Unit(benchmark::kMicrosecond);
