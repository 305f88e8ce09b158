// A study's reports against the dialogue's: each scenario of a study gives,
// character for character, the report (or the stop screens) that the built
// verda shows when a user types the same answers in a fresh session.
#include <gtest/gtest.h>

#include "tests/study/programs.h"

using namespace study_test;
using testing_support::TempDir;

namespace {

struct Case {
  const char* name;
  Answers answers;
};

using A = Answers::Application;

std::vector<A> every(int first, int last, int step, const char* amount, const char* ec) {
  std::vector<A> s;
  for (int d = first; d <= last; d += step) s.push_back({std::to_string(d), amount, ec});
  return s;
}

// Crops (data/CROPS.DAT): 1 spring wheat, 2 winter wheat, 4 rice, 5 grain
// maize, 16 tropical sugar beet. Soils (data/SOILS.DAT): 1 coarse sand,
// 12 clay loam. The stops were found by trying the model, and the reports
// are not pinned: the test holds the program's two front ends to each
// other.
const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      {"PS1 spring wheat at De Bilt", {"DEBILT", "88", 1, 1, "80", "130", "0.05"}},
      {"PS2 maize at Seville, irrigated, variable water table",
       {"SEVILLE", "88", 5, 2, "100", "25", "0.05", 12, "1.5", "300", "5", "0", "200", "V", "4",
        false, every(20, 104, 12, "6", "1.2")}},
      {"saline irrigation water, fixed water table",
       {"SEVILLE", "88", 5, 2, "100", "25", "0.05", 12, "1.5", "300", "5", "0", "200", "F", "4",
        false, every(20, 104, 12, "6", "8")}},
      {"fallow, two applications on one crop day",
       {"SEVILLE", "88", 5, 2, "130", "25", "0.05", 4, "1.2", "300", "1", "0", "160", "V", "1.5",
        true, {{"30", "3", "0.8"}, {"30", "2", "4"}, {"60", "3", "0.8"}}}},
      {"winter wheat crossing into the next year (PS1)", {"DEBILT", "88", 2, 1, "288", "150", "0.05"}},
      {"winter wheat crossing into the next year (PS2, fixed water table)",
       {"DEBILT", "88", 2, 2, "288", "150", "0.05", 12, "0.5", "250", "2", "0", "300", "F", "1",
        false, {}}},
      {"stop 1: rice in a Dutch May", {"DEBILT", "88", 4, 1, "135", "80", "0.05"}},
      {"stop 2: tropical beet more than a year at De Bilt", {"DEBILT", "88", 16, 1, "105", "3", "0.05"}},
      {"stop 3: dry coarse sand", {"SEVILLE", "88", 5, 2, "180", "25", "0.05", 1, "1.2", "15000", "1",
                                   "0", "1000", "V", "1.5", false, {}}},
      {"stop 4: waterlogged over a fixed shallow table",
       {"SEVILLE", "88", 5, 2, "100", "25", "0.05", 12, "1.2", "5", "5", "2", "80", "F", "1.5", false,
        every(1, 59, 1, "3", "1")}},
      {"stop 5: the water table rises into the root zone",
       {"SEVILLE", "88", 5, 2, "100", "25", "0.05", 1, "1.5", "300", "2", "0", "100", "V", "4",
        false, every(10, 110, 10, "8", "2")}},
  };
  return c;
}

TEST(Reports, EqualTheDialoguesForTheSameAnswers) {
  TempDir dir;
  std::string toml = "[defaults]\nweather_dir = " + std::string("\"") + DATA + "\"\ncrop_file = \"" +
                     DATA + "/CROPS.DAT\"\nsoil_file = \"" + DATA + "/SOILS.DAT\"\n";
  for (const Case& c : cases()) toml += "\n" + scenario_table(c.name, c.answers);
  dir.write("cases.toml", toml);
  const Result run = study(dir, "cases.toml --jobs 4");
  ASSERT_EQ(run.status, 0) << run.err;

  for (std::size_t i = 0; i < cases().size(); ++i) {
    const Case& c = cases()[i];
    SCOPED_TRACE(c.name);
    // The user runs verda in the weather folder and types the site as it
    // stands in the study.
    TempDir session;
    session.write("answers.txt", dialogue(c.answers, DATA + "/CROPS.DAT", DATA + "/SOILS.DAT"));
    const Result verda = shell(session, "sh -c " + quoted("cd " + DATA + " && " + VERDA),
                               quoted(session.file("answers.txt")));
    ASSERT_EQ(verda.status, 0) << verda.err;
    const std::string expected = scenario_end(verda.out);
    ASSERT_NE(expected, "(not found)") << verda.out;
    EXPECT_EQ(dir.read("cases.out/reports/" + std::to_string(i + 1) + ".txt"), expected);
  }
}

// The outcome column says which end each case reached.
TEST(Reports, OutcomesOfTheCases) {
  TempDir dir;
  std::string toml = "[defaults]\nweather_dir = \"" + DATA + "\"\ncrop_file = \"" + DATA +
                     "/CROPS.DAT\"\nsoil_file = \"" + DATA + "/SOILS.DAT\"\n";
  for (const Case& c : cases()) toml += "\n" + scenario_table(c.name, c.answers);
  dir.write("cases.toml", toml);
  ASSERT_EQ(study(dir, "cases.toml --no-daily --no-reports").status, 0);
  const auto rows = read_csv(dir.read("cases.out/summary.csv"));
  ASSERT_EQ(rows.size(), cases().size() + 1);
  const auto col = columns(rows[0]);
  const char* outcomes[] = {"matured", "matured", "matured", "matured", "matured", "matured",
                            "stop1",   "stop2",   "stop3",   "stop4",   "stop5"};
  for (std::size_t i = 0; i < cases().size(); ++i)
    EXPECT_EQ(rows[i + 1][col.at("outcome")], outcomes[i]) << cases()[i].name;
}

}  // namespace
