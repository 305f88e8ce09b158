// Seasons over soils x water-table depths x fixed and variable tables x
// irrigation, grain maize at Seville: what the exchange with the groundwater
// must never do, day by day. Each day's flows are computed from the state at
// its start and act for the whole day; these are the overshoots a daily step
// can make, and none may show:
//
//   - a day's percolation (with the drainage above the root zone's limit)
//     more than the water the zone held above equilibrium with the water
//     table at the start of the day, theta(ZT - EQRD), plus the day's rain,
//     irrigation and capillary rise (and water ponded on the surface);
//   - capillary rise drained back as percolation the same day;
//   - a water table that moves more than 5 cm one way and more than 5 cm
//     back the next day, on days without irrigation and with little rain;
//   - salt created or lost, water created or lost;
//   - a root zone with the water table within 3 m at 10^5 hPa or drier.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "simulator/io/readers.h"
#include "simulator/model/season.h"
#include "simulator/model/soil/hydraulics.h"

using namespace verda;

namespace {

const std::string DATA = DATA_DIR;

struct Plot {
  int soil;  // record in data/SOILS.DAT
  float zt;
  WaterTable mode;
  int every;  // days between applications of `cm` net irrigation (0: none)
  float cm;
};

std::string describe(const Plot& p) {
  return "soil " + std::to_string(p.soil) + ", table at " + std::to_string(static_cast<int>(p.zt)) +
         " cm " + (p.mode == WaterTable::Fixed ? "fixed" : "variable") + ", " +
         (p.every ? std::to_string(static_cast<int>(p.cm)) + " cm every " + std::to_string(p.every) + " days"
                  : "no irrigation");
}

// The end-of-day values a day needs of the day before.
struct Before {
  float psi, theta, zt, eqrd, ss, salt;
};

// Runs one season and returns what it broke, one line a fault.
std::vector<std::string> faults(const Plot& p) {
  static const WeatherYear year = read_weather(DATA + "/SEVILLE88.DAT");
  static const WeatherYear next = read_weather(DATA + "/SEVILLE89.DAT");
  static const CropParameters maize = read_crop(DATA + "/CROPS.DAT", 5);
  const SoilParameters soil = read_soil(DATA + "/SOILS.DAT", static_cast<float>(p.soil));
  Management m;
  m.PS = Production::PS2;
  m.PLANTDAY = 100, m.SEED = 25, m.MORT = 0.05f, m.ECe = 1.5f;
  m.PSIint = 300, m.ASSC = 2, m.SSint = 0, m.ZTint = p.zt, m.WTMODE = p.mode, m.ECwg = 4;
  for (int d = 10; p.every && d <= 110; d += p.every) {
    m.IRR[d] = p.cm, m.ECWIRR[d] = 2;
    m.NIRR += 1, m.IRRTOT += p.cm;
  }
  Season season(year, maize, soil, m, [&]() -> const WeatherYear& { return next; });

  std::vector<std::string> out;
  const auto fault = [&](const State& S, const std::string& what) {
    if (out.size() < 5) out.push_back("crop day " + std::to_string(ix(S.CROPDAY)) + ": " + what);
  };
  Before b{};
  float dzt_before = 0, salt_int = 0;
  double dsalt = 0;
  bool dry_before = false;
  season.run([&](const State& S, Outcome day) {
    const int k = ix(S.CROPDAY);
    if (k == 1) b = {S.PSIint, soil::start_moisture(S, S.PSIint), S.ZTint, S.ROOTint, S.SSint, 0};
    const float rain = S.PREC[ix(S.DAY)], irr = S.IRR[k];
    const bool dry = irr == 0 && rain < 0.1f;
    const float theta0 = soil::start_moisture(S, b.psi);

    // Percolation within the water above equilibrium and the day's inputs.
    if (b.zt > b.eqrd) {
      const float eq = soil::theta(S, std::fmax(b.zt - b.eqrd, 1.0f));
      const float held = std::fmax(theta0 - eq, 0.0f) * b.eqrd;
      if (-S.PERCOL > held + rain + irr + S.CAPRISE + b.ss + 1e-4f)
        fault(S, "percolates " + std::to_string(-S.PERCOL) + " cm, held " + std::to_string(held));
    }
    if (dry && S.CAPRISE > 0 && S.PERCOL < 0)
      fault(S, "capillary rise " + std::to_string(S.CAPRISE) + " drains again");
    const float dzt = S.ZT - b.zt;
    if (k > 1 && dry && dry_before && std::fabs(dzt) > 5 && std::fabs(dzt_before) > 5 &&
        dzt * dzt_before < 0)
      fault(S, "water table moves " + std::to_string(dzt_before) + ", " + std::to_string(dzt) + " cm");
    if (S.ZT < 300 && S.PSI >= 1e5f) fault(S, std::to_string(S.PSI) + " hPa over a table at " +
                                                  std::to_string(S.ZT) + " cm");

    // The day's water: the morning's, the soil the deepening zone takes in,
    // the flows and what the drying layer gives. (A drowned crop's last day
    // ends before the surface storage is updated.)
    const double stored = static_cast<double>(S.THETA) * S.EQRD + S.SS;
    const double gained = static_cast<double>(theta0) * S.EQRD + b.ss + rain + irr - S.EVSA -
                          S.TRA - S.RUNOFF + S.PERCOL + S.CAPRISE + (S.WSUP - S.NETIN);
    if (day != Outcome::Drowned && std::fabs(stored - gained) > 1e-4 * std::fmax(1.0, stored))
      fault(S, "water budget off by " + std::to_string(stored - gained) + " cm");
    if (k == 1) salt_int = S.SALT - S.DSALT;
    dsalt += S.DSALT;
    if (std::fabs(S.SALT - salt_int - dsalt) > 1e-4 * std::fmax(1.0, std::fabs(S.SALT)))
      fault(S, "salt " + std::to_string(S.SALT - salt_int) + " against its changes " +
                   std::to_string(dsalt));

    b = {S.PSI, S.THETA, S.ZT, S.EQRD, S.SS, S.SALT};
    dzt_before = dzt, dry_before = dry;
  });
  return out;
}

std::vector<Plot> plots() {
  std::vector<Plot> out;
  for (int soil : {1, 4, 8, 12, 15})  // coarse sand, loamy sand, loam, clay loam, silty clay
    for (float zt : {60.0f, 150.0f, 300.0f, 1000.0f})
      for (WaterTable mode : {WaterTable::Fixed, WaterTable::Variable})
        for (auto [every, cm] : {std::pair{0, 0.0f}, {12, 6.0f}, {10, 8.0f}})
          out.push_back({soil, zt, mode, every, cm});
  return out;
}

TEST(Groundwater, NoSeasonOvershootsEquilibriumWithTheWaterTable) {
  int seasons = 0;
  for (const Plot& p : plots()) {
    const std::vector<std::string> f = faults(p);
    for (const std::string& line : f) ADD_FAILURE() << describe(p) << ", " << line;
    ++seasons;
  }
  EXPECT_EQ(seasons, 120);
}

}  // namespace
