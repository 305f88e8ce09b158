// The numbers of an output folder: every summary row's water budget closes,
// the daily rows add up to the summary's totals exactly (the numbers read
// back as the model's floats), and no CSV holds NaN or infinity.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/study/programs.h"

using namespace study_test;
using testing_support::TempDir;

namespace {

// Seasons over a wide range of water: irrigated and rainfed, saline and
// fresh, fixed and variable tables, a fallow, waterlogged, drowned and dry
// ends, PS1 beside them; the seasons planted from day 60 to day 300 cross
// into the next year.
std::string wide_study() {
  return "[defaults]\nweather_dir = \"" + DATA + "\"\ncrop_file = \"" + DATA +
         "/CROPS.DAT\"\nsoil_file = \"" + DATA + "/SOILS.DAT\"\n"
         "site = \"SEVILLE\"\nyear = 88\ncrop = 5\nPSOPT = 2\nsoil = 12\nECe = 1.5\n"
         "PLANTDAY = 100\nSEED = 25\nMORT = 0.05\nPSIint = 300\nASSC = 5\nSSint = 0\n"
         "ZTint = 200\nWTMODE = \"V\"\nECwg = 4\nFALLOW = false\n"
         "irrigation = [[20, 6, 1.2], [32, 6, 1.2], [44, 6, 1.2], [56, 6, 1.2]]\n"
         "\n[[scenario]]\nname = \"irrigated\"\n"
         "\n[[scenario]]\nname = \"fallow, loamy sand\"\nsoil = 4\nFALLOW = true\nASSC = 1\n"
         "\n[[scenario]]\nname = \"fixed shallow table\"\nWTMODE = \"F\"\nZTint = 80\nPSIint = 5\n"
         "irrigation = [[1, 3, 1], [3, 3, 1], [5, 3, 1], [7, 3, 1], [9, 3, 1], [11, 3, 1]]\n"
         "\n[[scenario]]\nname = \"rising table\"\nZTint = 100\nPSIint = 100\nASSC = 1\n"
         "irrigation = [[5, 10, 1], [10, 10, 1], [15, 10, 1], [20, 10, 1], [25, 10, 1]]\n"
         "\n[[scenario]]\nname = \"dry sand\"\nsoil = 1\nPSIint = 15000\nZTint = 1000\nirrigation = []\n"
         "\n[[scenario]]\nname = \"wheat at De Bilt\"\nsite = \"DEBILT\"\ncrop = 2\nSEED = 150\n"
         "soil = 8\nirrigation = []\n"
         "\n[[scenario]]\nname = \"PS1\"\nPSOPT = 1\n"
         "\n[vary]\nECw = [0.5, 8]\nPLANTDAY = [60, 100, 140, 200, 300]\n";
}

class WideStudy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    dir_->write("wide.toml", wide_study());
    const Result r = study(*dir_, "wide.toml --no-reports");
    ASSERT_EQ(r.status, 0) << r.err;
    summary_ = read_csv(dir_->read("wide.out/summary.csv"));
    daily_ = read_csv(dir_->read("wide.out/daily.csv"));
  }
  static void TearDownTestSuite() { delete dir_; }
  static TempDir* dir_;
  static std::vector<std::vector<std::string>> summary_, daily_;
};
TempDir* WideStudy::dir_ = nullptr;
std::vector<std::vector<std::string>> WideStudy::summary_, WideStudy::daily_;

float number(const std::string& field) { return std::strtof(field.c_str(), nullptr); }

TEST_F(WideStudy, EveryWaterBudgetCloses) {
  const auto c = columns(summary_[0]);
  int checked = 0;
  for (std::size_t i = 1; i < summary_.size(); ++i) {
    const auto& row = summary_[i];
    SCOPED_TRACE(row[c.at("name")] + " " + row[c.at("outcome")]);
    if (row[c.at("PSOPT")] == "1") {
      EXPECT_EQ(row[c.at("WATER")], "");  // no water balance in PS1
      continue;
    }
    if (row[c.at("WATER")].empty()) continue;  // a stop before the first day's end
    auto v = [&](const char* k) { return static_cast<double>(number(row[c.at(k)])); };
    const double in = v("PREC") + v("IRR") + v("CAPRISE") + v("SUBSOIL");
    const double out = v("EVSA") + v("TRA") + v("RUNOFF");
    const double change = v("WATER") - v("WATERint");
    const double flows = in - out + v("PERCOL") + v("LAYER");
    // Single-precision sums over a season: a few parts in ten million of
    // the water that passed.
    const double turnover = in + out + std::fabs(v("PERCOL")) + std::fabs(v("LAYER")) +
                            v("WATER") + v("WATERint");
    EXPECT_NEAR(change, flows, 2e-6 * turnover);
    EXPECT_LE(v("PERCOL"), 0);  // losses to the groundwater
    EXPECT_GE(v("CAPRISE"), 0);
    ++checked;
  }
  EXPECT_GT(checked, 50);
}

// The daily rows of each scenario add up (in the same order, in double
// precision) to the summary's totals, which are those sums as floats: so
// the daily numbers are the model's values exactly. A matured season has a
// row for every crop day, a stopped one for every day before the stop.
TEST_F(WideStudy, DailyRowsAddUpToTheSummaryExactly) {
  const auto s = columns(summary_[0]);
  const auto d = columns(daily_[0]);
  std::size_t next = 1;
  for (std::size_t i = 1; i < summary_.size(); ++i) {
    const auto& row = summary_[i];
    SCOPED_TRACE(row[s.at("name")]);
    const bool ps2 = row[s.at("PSOPT")] == "2";
    std::map<std::string, double> sums;
    std::size_t days = 0;
    float lai_max = 0;
    for (; next < daily_.size() && daily_[next][0] == row[0]; ++next, ++days) {
      for (const char* k : {"PREC", "IRR", "EVSA", "TRA", "TRPOT", "RUNOFF", "PERCOL", "CAPRISE"})
        sums[k] += number(daily_[next][d.at(k)]);
      lai_max = std::fmax(lai_max, number(daily_[next][d.at("LAI")]));
      EXPECT_EQ(number(daily_[next][d.at("CROPDAY")]), static_cast<float>(days + 1));
    }
    const float ncycle = number(row[s.at("NCYCLE")]);
    EXPECT_EQ(static_cast<float>(days), row[s.at("outcome")] == "matured" ? ncycle : ncycle - 1);
    for (const char* k : {"PREC", "TRPOT"})
      EXPECT_EQ(number(row[s.at(k)]), static_cast<float>(sums[k])) << k;
    for (const char* k : {"IRR", "EVSA", "TRA", "RUNOFF", "PERCOL", "CAPRISE"})
      if (ps2) {
        EXPECT_EQ(number(row[s.at(k)]), static_cast<float>(sums[k])) << k;
      }
    EXPECT_EQ(number(row[s.at("LAImax")]), lai_max);
  }
  EXPECT_EQ(next, daily_.size());
}

TEST_F(WideStudy, TheStudyEndsEveryWay) {
  const auto c = columns(summary_[0]);
  std::set<std::string> outcomes;
  for (std::size_t i = 1; i < summary_.size(); ++i) outcomes.insert(summary_[i][c.at("outcome")]);
  for (const char* o : {"matured", "stop3", "stop4", "stop5"}) EXPECT_TRUE(outcomes.count(o)) << o;
}

// Every field is a text or a finite number: no NaN, no infinity, in any
// spelling std::to_chars or a reader would use.
TEST_F(WideStudy, NoCsvHoldsNanOrInfinity) {
  for (const auto* table : {&summary_, &daily_}) {
    for (std::size_t i = 1; i < table->size(); ++i)
      for (const std::string& field : (*table)[i]) {
        std::string lower;
        for (char ch : field) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(lower.find("nan"), std::string::npos) << field;
        EXPECT_EQ(lower.find("inf"), std::string::npos) << field;
        char* end = nullptr;
        const double v = std::strtod(field.c_str(), &end);
        if (!field.empty() && *end == '\0') {
          EXPECT_TRUE(std::isfinite(v)) << field;
        }
      }
  }
}

}  // namespace
