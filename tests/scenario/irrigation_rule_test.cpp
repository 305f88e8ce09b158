// The irrigation rule (simulator/model/irrigation_rule.h) on the irrigated
// maize season of ps2_season.h:
//  - a season with a rule gives, day for day, the same state as the same
//    season with the rule's applications written out as a schedule, over a
//    table of soils, triggers and amounts (the rule only decides; the
//    application is the schedule's);
//  - FAO-29's leaching requirement, LF = ECw / (5 ECe_threshold - ECw);
//  - the gross amount is the net / (1 - LF), and the season's caps hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/io/readers.h"
#include "simulator/model/answers.h"
#include "simulator/model/irrigation_rule.h"
#include "simulator/model/season.h"
#include "simulator/model/soil/hydraulics.h"
#include "simulator/model/state_fields.h"
#include "tests/scenario/ps2_season.h"

using namespace verda;

namespace {

// The rule's own records, and the schedule's totals and future days, which
// the written-out schedule holds from the start.
bool rules_own(std::string_view name) {
  for (std::string_view n : {"NIRR", "IRRTOT", "NRULE", "IRRRULE", "IRRrefill", "LASTRULE",
                             "RULEIRR", "IRR", "ECWIRR"})
    if (name == n) return true;
  return false;
}

// Every float of the state at the end of a day (the schedule's days up to
// today).
std::vector<float> snapshot(const State& S) {
  std::vector<float> v;
  for_each_scalar(S, [&](const char* name, float x) {
    if (!rules_own(name)) v.push_back(x);
  });
  for_each_array(S, [&](const char* name, std::span<const float> a) {
    if (!rules_own(name)) v.insert(v.end(), a.begin(), a.end());
  });
  for (int d = 1; d <= ix(S.CROPDAY); ++d) {
    v.push_back(S.IRR[d]);
    v.push_back(S.ECWIRR[d]);
  }
  return v;
}

struct Ran {
  std::vector<std::vector<float>> days;
  State end;
  Outcome outcome;
};

Ran run(const ps2_season::Files& f, const SoilParameters& soil, const Management& m) {
  Season season(read_weather(f.site + "88.DAT"), read_crop(f.crops, 1), soil, m);
  Ran r;
  r.outcome = season.run([&](const State& S, Outcome) { r.days.push_back(snapshot(S)); });
  r.end = season.state();
  return r;
}

Management answers_with(const IrrigationRule& rule) {
  ps2_season::Files none;
  Management m = ps2_season::season(none).state();  // the scenario's answers and schedule
  m.RULED = true;
  m.RULE = rule;
  return m;
}

IrrigationRule rule(RuleWhen when, float trigger, float amount, float LF) {
  IrrigationRule r;
  r.when = when;
  r.trigger = trigger;
  r.AMOUNT = amount;
  r.ECw = 2.5f;
  r.LF = LF;
  return r;
}

struct Case {
  const char* what;
  float SM0, GAM;  // the loam's, or another soil's
  IrrigationRule rule;
};

const Case CASES[] = {
    {"loam, refill at half the available water", 0.45f, 0.0125f,
     rule(RuleWhen::depletion, 0.5f, 0, 0)},
    {"loam, refill at 0.3 with a leaching fraction", 0.45f, 0.0125f,
     rule(RuleWhen::depletion, 0.3f, 0, 0.2f)},
    {"loam, 4 cm at 5000 hPa", 0.45f, 0.0125f, rule(RuleWhen::suction, 5000, 4, 0.1f)},
    {"sandier soil, 3 cm at 2000 hPa", 0.38f, 0.018f, rule(RuleWhen::suction, 2000, 3, 0)},
    {"clay, deficit refill at 0.6", 0.52f, 0.009f, [] {
       IrrigationRule r = rule(RuleWhen::depletion, 0.6f, 0, 0.15f);
       r.refill = 0.7f;
       r.min_interval = 7;
       return r;
     }()},
};

class RuleAndSchedule : public ::testing::TestWithParam<Case> {};

TEST_P(RuleAndSchedule, TheSameSeasonDayForDay) {
  const Case& c = GetParam();
  ps2_season::Files f;
  SoilParameters soil = read_soil(f.soils, 1);
  soil.SM0 = c.SM0;
  soil.GAM = c.GAM;
  const Management ruled = answers_with(c.rule);
  const Ran a = run(f, soil, ruled);
  ASSERT_GT(a.end.NRULE, 0) << c.what << ": the rule never applied water";

  // The same answers with the rule's applications written out, after the
  // scheduled ones of their days (as the rule adds them).
  Management written = answers_with(c.rule);
  written.RULED = false;
  for (int d = 1; d < DAYS; ++d)
    if (a.end.RULEIRR[d] > 0) {
      answers::add_application(written, static_cast<float>(d), a.end.RULEIRR[d], c.rule.ECw);
      written.NIRR = written.NIRR + 1;
    }
  const Ran b = run(f, soil, written);
  EXPECT_EQ(a.outcome, b.outcome) << c.what;
  ASSERT_EQ(a.days.size(), b.days.size()) << c.what;
  for (std::size_t d = 0; d < a.days.size(); ++d)
    ASSERT_EQ(a.days[d], b.days[d]) << c.what << ", crop day " << d + 1;
  EXPECT_EQ(a.end.NIRR, b.end.NIRR);
  EXPECT_EQ(a.end.IRRTOT, b.end.IRRTOT);
}

INSTANTIATE_TEST_SUITE_P(Table, RuleAndSchedule, ::testing::ValuesIn(CASES));

// FAO-29 (surface irrigation): LF = ECw / (5 ECe_threshold - ECw).
TEST(LeachingRequirement, FaoTwentyNine) {
  struct {
    float ECw, threshold, LF;
  } const cases[] = {
      {2, 1.7f, 2 / 6.5f},     // maize (threshold 1.7 mS/cm): 2 / (8.5 - 2)
      {1, 2, 1 / 9.0f},        // 1 / (10 - 1)
      {3, 7.7f, 3 / 35.5f},    // cotton: 3 / (38.5 - 3)
      {0, 5, 0},               // fresh water needs no leaching
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(leaching_requirement(c.ECw, c.threshold), c.LF);
}

// Depletion is 0 at field capacity and 1 at PSIcrit.
TEST(Depletion, FromFieldCapacityToTheCriticalSuction) {
  ps2_season::Files f;
  State S = ps2_season::season(f).state();
  IrrigationRule r;
  r.fc = 100;
  S.PSI = 100;
  EXPECT_FLOAT_EQ(depletion(S, r), 0);
  S.PSI = S.PSIcrit;
  EXPECT_FLOAT_EQ(depletion(S, r), 1);
}

// A number amount of 3 cm with LF 0.25 applies 4 cm each time (3 / 0.75);
// max_count and max_total stop the rule, the last application cut to what
// the total leaves, and min_interval keeps the applications apart.
TEST(RuleLimits, GrossAmountsCountsAndTotals) {
  ps2_season::Files f;
  const SoilParameters soil = read_soil(f.soils, 1);
  struct {
    const char* what;
    float max_count, max_total, min_interval;
    float NRULE, IRRRULE, IRRrefill;
  } const cases[] = {
      {"two applications", 2, 1e9f, 1, 2, 8, 6},
      {"at most 10 cm: 4 + 4 + 2", 1e9f, 10, 1, 3, 10, 7.5f},
  };
  for (const auto& c : cases) {
    IrrigationRule r = rule(RuleWhen::depletion, 0, 3, 0.25f);
    r.max_count = c.max_count;
    r.max_total = c.max_total;
    const Ran a = run(f, soil, answers_with(r));
    EXPECT_EQ(a.end.NRULE, c.NRULE) << c.what;
    EXPECT_FLOAT_EQ(a.end.IRRRULE, c.IRRRULE) << c.what;
    EXPECT_FLOAT_EQ(a.end.IRRrefill, c.IRRrefill) << c.what;
  }
  IrrigationRule r = rule(RuleWhen::depletion, 0, 1, 0);
  r.min_interval = 10;
  r.first_day = 5;
  const Ran a = run(f, soil, answers_with(r));
  int last = 0;
  for (int d = 1; d < DAYS; ++d)
    if (a.end.RULEIRR[d] > 0) {
      EXPECT_GE(d, 5);
      if (last > 0) {
        EXPECT_GE(d - last, 10);
      }
      last = d;
    }
  EXPECT_GT(last, 0);
}

}  // namespace
