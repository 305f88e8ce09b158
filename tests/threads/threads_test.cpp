// Seasons share nothing: the same set of seasons on the shipped data, run
// one after the other on one thread and on eight threads at once (each
// thread reading its own files, the next years shared), gives the same day
// records. Built with -DTSAN=ON, ThreadSanitizer watches the eight threads.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simulator/io/readers.h"
#include "simulator/model/answers.h"
#include "simulator/model/season.h"

using namespace verda;

namespace {

std::string data(const std::string& name) { return std::string(DATA_DIR) + "/" + name; }

struct Scenario {
  std::string site;
  float crop, soil;
  Production ps;
  float plantday;
};

// Five sites, four crops, both production situations, a spring and an
// autumn planting (which crosses into the next year or stops in the cold).
std::vector<Scenario> scenarios() {
  std::vector<Scenario> all;
  for (const char* site : {"DEBILT", "SEVILLE", "DHAKA", "NIAMEY", "NEWDELHI"})
    for (float crop : {1.0f, 5.0f, 7.0f, 8.0f})
      for (Production ps : {Production::PS1, Production::PS2})
        for (float plantday : {100.0f, 300.0f})
          all.push_back({site, crop, crop + 4, ps, plantday});
  return all;
}

Management answers(const Scenario& c) {
  Management m;
  m.PS = c.ps;
  m.PLANTDAY = c.plantday, m.SEED = 40, m.MORT = 0.05f;
  m.ECe = 1.2f, m.PSIint = 300, m.ASSC = 2, m.SSint = 0, m.ZTint = 180, m.ECwg = 2.5f;
  m.NIRR = 2;
  answers::add_application(m, 30, 4, 1.5f);
  answers::add_application(m, 55, 4, 1.5f);
  return m;
}

// The outcome and, for every simulated day, the day's state as the
// observer saw it.
struct Record {
  Outcome outcome = Outcome::Growing;
  bool crossed = false;  // into the next year
  std::vector<float> days;
  bool operator==(const Record&) const = default;
};

// The next years, read once and shared by every season.
class NextYears {
 public:
  const WeatherYear& of(const std::string& site) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = years_.find(site);
    if (it == years_.end()) it = years_.emplace(site, read_weather(data(site + "89.DAT"))).first;
    return it->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, WeatherYear> years_;
};

Record run(const Scenario& c, NextYears& next) {
  const WeatherYear year = read_weather(data(c.site + "88.DAT"));
  Season season(year, read_crop(data("CROPS.DAT"), c.crop), read_soil(data("SOILS.DAT"), c.soil),
                answers(c), [&]() -> const WeatherYear& { return next.of(c.site); });
  Record r;
  r.outcome = season.run([&](const State& S, Outcome) {
    const int k = ix(S.CROPDAY);
    for (float v : {S.DAY, S.RELDEV, S.LAI, S.TDM, S.SSO, S.CFWATER, S.PSI, S.ZT, S.SALT, S.T24,
                    S.TDHIST[ix(S.DAY)], S.ECSW[k + 1], S.ECEDAY[k + 1]})
      r.days.push_back(v);
  });
  r.crossed = season.state().NEWYEAR == 1;
  return r;
}

TEST(Threads, OneThreadAndEightGiveTheSameRecords) {
  const std::vector<Scenario> all = scenarios();
  NextYears next_one;
  std::vector<Record> one;
  for (const Scenario& c : all) one.push_back(run(c, next_one));

  NextYears next_eight;
  std::vector<Record> eight(all.size());
  std::atomic<std::size_t> taken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (std::size_t i; (i = taken++) < all.size();) eight[i] = run(all[i], next_eight);
    });
  for (std::thread& t : threads) t.join();

  std::map<Outcome, int> outcomes;
  int crossed = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_TRUE(one[i] == eight[i]) << all[i].site << " crop " << all[i].crop << " day "
                                    << all[i].plantday;
    EXPECT_FALSE(one[i].days.empty());
    ++outcomes[one[i].outcome];
    crossed += one[i].crossed;
  }
  // The set covers maturity, a stop and the change of year.
  EXPECT_GT(outcomes[Outcome::Matured], 0);
  EXPECT_GT(static_cast<int>(all.size()) - outcomes[Outcome::Matured], 0);
  EXPECT_GT(crossed, 0);
}

}  // namespace
