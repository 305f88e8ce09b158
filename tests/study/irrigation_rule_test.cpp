// The irrigation rule in a study: the table `irrigate` and its entries under
// [vary]; its refusals; the summary's leaching fraction against FAO-29's
// formula and the rule's water against IRR; the same daily rows as the
// study with the rule's applications written out as a schedule; its columns
// only in a study that has a rule; the scheduled water after the season.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "study/inputs/study_file.h"
#include "tests/study/programs.h"

using namespace study;
using namespace study_test;
using testing_support::TempDir;

namespace {

// Seville's maize on its clay loam over saline groundwater, without a
// schedule: only the rule irrigates.
std::string seville(const std::string& more) {
  return "[defaults]\nweather_dir = \"" + DATA + "\"\ncrop_file = \"" + DATA +
         "/CROPS.DAT\"\nsoil_file = \"" + DATA + "/SOILS.DAT\"\n"
         "site = \"SEVILLE\"\nyear = 88\ncrop = \"MAIZE, GRAIN (MID-SEASON)\"\nPSOPT = 2\n"
         "soil = \"CLAY LOAM\"\nECe = 1.5\nPLANTDAY = 100\nSEED = 25\nMORT = 0.05\n"
         "PSIint = 300\nASSC = 5\nSSint = 0\nZTint = 200\nWTMODE = \"V\"\nECwg = 4\n" + more;
}

std::string error_of(const std::string& text) {
  try {
    Study::parse(text, "s.toml");
  } catch (const StudyError& e) {
    return e.what();
  }
  return "no error";
}

float number(const std::string& field) { return std::strtof(field.c_str(), nullptr); }

struct Folder {
  std::vector<std::vector<std::string>> summary, daily;
  std::map<std::string, std::size_t> s, d;  // the columns
};

Folder run(TempDir& dir, const std::string& name, const std::string& text) {
  dir.write(name + ".toml", text);
  const Result r = study_test::study(dir, name + ".toml --no-reports");
  EXPECT_EQ(r.status, 0) << r.err;
  Folder f;
  f.summary = read_csv(dir.read(name + ".out/summary.csv"));
  f.daily = read_csv(dir.read(name + ".out/daily.csv"));
  f.s = columns(f.summary[0]);
  f.d = columns(f.daily[0]);
  return f;
}

TEST(RuleInTheStudyFile, EntriesVariedOneByOne) {
  const Study s = Study::parse(
      "[defaults]\nirrigate = { when = \"depletion\", trigger = 0.5, ECw = 2 }\n"
      "[vary]\nirrigate.trigger = [0.3, 0.7]\nirrigate.amount = [\"refill\", 4]\n",
      "s.toml");
  ASSERT_EQ(s.count(), 4);
  EXPECT_EQ(s.varied_name(0), "irrigate.trigger");
  EXPECT_EQ(s.varied_name(1), "irrigate.amount");
  const Scenario third = s.scenario(3);
  EXPECT_EQ(third.name, "irrigate.trigger=0.7 irrigate.amount=\"refill\"");
  const Value* rule = third.value(Key::irrigate);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->field("trigger")->number, 0.7);
  EXPECT_EQ(rule->field("amount")->text, "refill");
  EXPECT_EQ(rule->field("ECw")->number, 2);  // the defaults' entries stay
  EXPECT_EQ(rule->field("when")->text, "depletion");
  EXPECT_EQ(s.scenario(4).value(Key::irrigate)->field("amount")->number, 4);
  EXPECT_TRUE(s.gives(Key::irrigate));
  EXPECT_FALSE(Study::parse("[defaults]\nSEED = 3\n", "s.toml").gives(Key::irrigate));
}

TEST(RuleInTheStudyFile, FormsRefused) {
  struct {
    const char* text;
    const char* message;
  } const cases[] = {
      {"[defaults]\nirrigate = 3\n", "s.toml:2:12: irrigate must be a table"},
      {"[defaults]\nirrigate = { trigger = [1] }\n",
       "s.toml:2:24: irrigate.trigger must be a number or a text, not a list"},
      {"[vary]\nirrigate.trigger = 0.5\n",
       "s.toml:2:20: irrigate.trigger under [vary] must be a list of values"},
  };
  for (const auto& c : cases) {
    const std::string e = error_of(c.text);
    EXPECT_EQ(e.substr(0, std::string(c.message).size()), c.message) << e;
  }
}

// Refusals when the scenarios are checked, at the entry that is wrong.
TEST(RuleInTheStudyFile, ValuesRefusedWhereTheyStand) {
  struct {
    const char* rule;
    const char* message;
  } const cases[] = {
      {"{ when = \"depletion\", trigger = 0.5, ECw = 9, leaching = \"requirement\", "
       "ECe_threshold = 1.7 }",
       "needs 5 × irrigate.ECe_threshold (8.5) above irrigate.ECw (9)"},
      {"{ when = \"wet\", trigger = 0.5, ECw = 1 }", "irrigate.when must be"},
      {"{ when = \"depletion\", trigger = 1.5, ECw = 1 }", "irrigate.trigger must lie within 0 to 1"},
      {"{ when = \"depletion\", trigger = 0.5 }", "irrigate.ECw is not given"},
      {"{ when = \"depletion\", trigger = 0.5, ECw = 1, leaching_fraction = 1 }",
       "irrigate.leaching_fraction must be below 1"},
      {"{ when = \"depletion\", trigger = 0.5, ECw = 1, tigger = 2 }",
       "irrigate has no entry \"tigger\""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    dir.write("bad.toml", seville(std::string("irrigate = ") + c.rule + "\n"));
    const Result r = study_test::study(dir, "bad.toml --no-reports");
    EXPECT_EQ(r.status, 2) << c.rule;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// An entry of a [[scenario]]'s table is refused at its line in the file.
TEST(RuleInTheStudyFile, AScenariosEntryAtItsLine) {
  TempDir dir;
  const std::string text = seville("[[scenario]]\nname = \"a\"\n[[scenario]]\nname = \"b\"\n"
                                   "irrigate = { when = \"wet\", trigger = 0.5, ECw = 1 }\n");
  int line = 0;
  for (std::size_t at = 0; at < text.find("irrigate"); ++at) line += text[at] == '\n';
  dir.write("bad.toml", text);
  const Result r = study_test::study(dir, "bad.toml --no-reports");
  EXPECT_NE(r.err.find("bad.toml:" + std::to_string(line + 1) + ":21: scenario 2 (b): irrigate.when"),
            std::string::npos) << r.err;
}

// Three leaching fractions of two waters: the fraction given, and FAO-29's
// LF = ECw / (5 ECe_threshold - ECw) for maize's 1.7 mS/cm, 1 / 7.5 and
// 4 / 4.5. Without a schedule the rule's net water is IRR (1 - LF), NIRR
// counts the days RULEIRR applied, and those add up to IRR.
TEST(RuleInAStudy, LeachingFractionAndTheRulesWater) {
  TempDir dir;
  const Folder f = run(dir, "lf", seville(
      "irrigate = { when = \"depletion\", trigger = 0.4, ECw = 1 }\n"
      "[[scenario]]\nname = \"none\"\n"
      "[[scenario]]\nname = \"0.2\"\nirrigate = { when = \"depletion\", trigger = 0.4, ECw = 1, "
      "leaching_fraction = 0.2 }\n"
      "[[scenario]]\nname = \"FAO-29\"\nirrigate = { when = \"depletion\", trigger = 0.4, ECw = 1, "
      "leaching = \"requirement\", ECe_threshold = 1.7 }\n"
      "[vary]\nirrigate.ECw = [1, 4]\n"));
  const float LF[] = {0, 0, 0.2f, 0.2f, 1 / 7.5f, 4 / 4.5f};
  ASSERT_EQ(f.summary.size(), 7u);
  for (std::size_t i = 1; i < f.summary.size(); ++i) {
    const auto& row = f.summary[i];
    SCOPED_TRACE(row[f.s.at("name")]);
    EXPECT_FLOAT_EQ(number(row[f.s.at("LF")]), LF[i - 1]);
    const float IRR = number(row[f.s.at("IRR")]);
    EXPECT_GT(IRR, 0);
    EXPECT_NEAR(number(row[f.s.at("IRRrefill")]), IRR * (1 - LF[i - 1]), 1e-4f * IRR);
    EXPECT_EQ(number(row[f.s.at("IRRlost")]), 0);
    double rule = 0;
    int days = 0;
    for (const auto& d : f.daily)
      if (d[0] == row[0] && number(d[f.d.at("RULEIRR")]) > 0) {
        rule += number(d[f.d.at("RULEIRR")]);
        ++days;
        EXPECT_EQ(d[f.d.at("RULEIRR")], d[f.d.at("IRR")]);
      }
    EXPECT_EQ(days, number(row[f.s.at("NIRR")]));
    EXPECT_NEAR(rule, IRR, 1e-4 * IRR);
  }
}

// The rule's study and the same study with the applications it made
// written out (the daily rows give them in the shortest form that reads
// back as the same float) have the same daily rows, bar RULEIRR.
TEST(RuleInAStudy, TheSameRowsAsItsApplicationsWrittenOut) {
  TempDir dir;
  struct {
    std::string ECw, entries;
  } const rules[] = {
      {"2.5", "when = \"depletion\", trigger = 0.5, leaching_fraction = 0.15"},
      {"1", "when = \"suction\", trigger = 3000, amount = 5, min_interval = 6"},
      {"4", "when = \"depletion\", trigger = 0.3, refill = 0.6, leaching = \"requirement\", "
            "ECe_threshold = 1.7"},
  };
  const std::string schedule = "irrigation = [[20, 6, 1.2], [44, 6, 1.2]]\n";
  for (const auto& r : rules) {
    const std::string rule = "{ " + r.entries + ", ECw = " + r.ECw + " }";
    SCOPED_TRACE(rule);
    const Folder a = run(dir, "rule", seville(schedule + "irrigate = " + rule + "\n"));
    std::string written = "irrigation = [[20, 6, 1.2], [44, 6, 1.2]";
    int applications = 0;
    for (std::size_t i = 1; i < a.daily.size(); ++i)
      if (number(a.daily[i][a.d.at("RULEIRR")]) > 0) {
        written += ", [" + a.daily[i][a.d.at("CROPDAY")] + ", " + a.daily[i][a.d.at("RULEIRR")] +
                   ", " + r.ECw + "]";
        ++applications;
      }
    ASSERT_GT(applications, 0);
    const Folder b = run(dir, "written", seville(written + "]\n"));
    ASSERT_EQ(a.daily.size(), b.daily.size());
    for (std::size_t i = 0; i < a.daily.size(); ++i) {
      std::vector<std::string> row = a.daily[i];
      row.erase(row.begin() + static_cast<long>(a.d.at("RULEIRR")));
      ASSERT_EQ(row, b.daily[i]) << "daily row " << i;
    }
    for (const char* c : {"SSO", "TDM", "IRR", "ECefinal", "SALT", "PERCOL"})
      EXPECT_EQ(a.summary[1][a.s.at(c)], b.summary[1][b.s.at(c)]) << c;
  }
}

// A study without a rule has none of its columns, but the schedule's water
// after the season, IRRlost; one with a rule says it in the report too.
TEST(RuleInAStudy, ItsColumnsOnlyWithARuleAndTheWaterLost) {
  TempDir dir;
  const Folder none = run(dir, "plain", seville("irrigation = [[20, 6, 1.2], [300, 6, 1.2]]\n"));
  for (const char* c : {"NIRR", "IRRrefill", "LF"}) EXPECT_EQ(none.s.count(c), 0u) << c;
  EXPECT_EQ(none.d.count("RULEIRR"), 0u);
  EXPECT_EQ(number(none.summary[1][none.s.at("IRRlost")]), 6);  // day 300, after maturity
  const Folder dry = run(dir, "dry", seville(""));
  EXPECT_EQ(dry.s.count("IRRlost"), 0u);
  // A rule that never starts (first_day past the season) beside the schedule.
  const Folder f = run(dir, "lost", seville(
      "irrigation = [[20, 6, 1.2], [250, 2.5, 1.2], [300, 6, 1.2]]\n"
      "irrigate = { when = \"suction\", trigger = 1e6, ECw = 1 }\n"));
  EXPECT_EQ(f.summary[1][f.s.at("outcome")], "matured");
  EXPECT_LT(number(f.summary[1][f.s.at("NCYCLE")]), 250);
  EXPECT_EQ(number(f.summary[1][f.s.at("IRRlost")]), 8.5f);
  EXPECT_EQ(number(f.summary[1][f.s.at("IRR")]), 6);
  EXPECT_EQ(number(f.summary[1][f.s.at("NIRR")]), 3);
  EXPECT_EQ(f.summary[1][f.s.at("IRRrefill")], "0");
  // The report says so in its last line.
  ASSERT_EQ(study_test::study(dir, "lost.toml").status, 0);
  const std::string report = dir.read("lost.out/reports/1.txt");
  EXPECT_NE(report.find("SCHEDULED IRRIGATION AFTER THE LAST DAY, NOT APPLIED: 8.5 CM\n"),
            std::string::npos) << report;
}

}  // namespace

namespace {

// crop_values: the crop record's numbers from the study, varied like any
// key and checked with the crop file's bounds. A crop that needs less heat
// matures in fewer days; its own values change nothing.
TEST(CropValues, OverrideTheRecordWithinItsBounds) {
  TempDir dir;
  const Folder f = run(dir, "crop", seville(
      "irrigation = [[20, 6, 1.2], [44, 6, 1.2]]\n"
      "[[scenario]]\nname = \"file\"\n"
      "[[scenario]]\nname = \"values\"\ncrop_values = { KEXT = 0.6 }\n"
      "[vary]\ncrop_values.HEATSUM = [1200, 1600]\n"));
  ASSERT_EQ(f.summary.size(), 5u);
  EXPECT_EQ(f.s.count("crop_values.HEATSUM"), 1u);
  const auto cycle = [&](std::size_t i) { return number(f.summary[i][f.s.at("NCYCLE")]); };
  EXPECT_LT(cycle(1), cycle(2));
  EXPECT_LT(cycle(3), cycle(4));
  EXPECT_NE(f.summary[1][f.s.at("SSO")], f.summary[3][f.s.at("SSO")]);  // KEXT 0.6 in the second

  const struct {
    const char* values;
    const char* message;
  } bad[] = {
      {"{ KEXT = 20 }", "crop_values: KEXT must lie above 0, up to 10"},
      {"{ PSIcrt = 12000 }", "crop_values: \"PSIcrt\" is not a number of the crop record"},
      {"{ NDEV = 3 }", "crop_values: \"NDEV\" is not a number of the crop record"},
  };
  for (const auto& c : bad) {
    dir.write("bad.toml", seville(std::string("crop_values = ") + c.values + "\n"));
    const Result r = study_test::study(dir, "bad.toml --no-reports");
    EXPECT_EQ(r.status, 2) << c.values;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
