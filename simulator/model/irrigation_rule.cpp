// The irrigation rule's decision, in single precision and in this order:
//
//   depth    = EQRD (end of the day before); ROOTint on crop day 1      cm
//   th       = theta the root zone starts the day from, at PSI          fraction
//   thfc     = theta at fc;  thcrit = theta at PSIcrit                   fraction
//   D        = (thfc - th) / (thfc - thcrit)     depletion              -
//   triggered: D >= trigger ("depletion") or PSI >= trigger ("suction")
//   net      = refill * (thfc - th) * depth      ("refill"), or AMOUNT  cm
//   gross    = net / (1 - LF)                                           cm
//   gross    = min(gross, max_total - IRRRULE); net = gross * (1 - LF) when cut
//
// The rule is active on crop days first_day to last_day, at most max_count
// times, at least min_interval days after its last application; a net of
// 0 or less (a zone at or wetter than fc) applies nothing.
//
//   NRULE     applications by the rule so far                   -
//   IRRRULE   their gross water                                  cm
//   IRRrefill their net water, before the leaching fraction      cm
//   LASTRULE  crop day of the last                               d
//   RULEIRR   gross water the rule applied, by crop day          cm

#include "simulator/model/irrigation_rule.h"

#include <cmath>

#include "simulator/model/answers.h"
#include "simulator/model/soil/hydraulics.h"

namespace verda {

float leaching_requirement(float ECw, float ECe_threshold) {
  return ECw / (5 * ECe_threshold - ECw);
}

float rule_depth(const State& S) { return ix(S.CROPDAY) == 1 ? S.ROOTint : S.EQRD; }

float depletion(const State& S, const IrrigationRule& rule) {
  const float th = soil::start_moisture(S, S.PSI);
  const float thfc = soil::start_moisture(S, rule.fc);
  const float thcrit = soil::start_moisture(S, S.PSIcrit);
  return (thfc - th) / (thfc - thcrit);
}

namespace {

bool active(const State& S, const IrrigationRule& rule) {
  if (S.CROPDAY < rule.first_day || S.CROPDAY > rule.last_day) return false;
  if (S.NRULE >= rule.max_count || S.IRRRULE >= rule.max_total) return false;
  return S.NRULE == 0 || S.CROPDAY - S.LASTRULE >= rule.min_interval;
}

bool triggered(const State& S, const IrrigationRule& rule) {
  if (rule.when == RuleWhen::suction) return S.PSI >= rule.trigger;
  return depletion(S, rule) >= rule.trigger;
}

}  // namespace

float rule_net(const State& S, const IrrigationRule& rule) {
  if (!active(S, rule) || !triggered(S, rule)) return 0;
  if (rule.AMOUNT > 0) return rule.AMOUNT;
  const float th = soil::start_moisture(S, S.PSI);
  const float thfc = soil::start_moisture(S, rule.fc);
  return rule.refill * (thfc - th) * rule_depth(S);
}

void irrigate_by_rule(State& S) {
  const IrrigationRule& rule = S.RULE;
  float net = rule_net(S, rule);
  if (!(net > 0)) return;
  float gross = net / (1 - rule.LF);
  if (gross > rule.max_total - S.IRRRULE) {
    gross = rule.max_total - S.IRRRULE;
    net = gross * (1 - rule.LF);
  }
  answers::add_application(S, S.CROPDAY, gross, rule.ECw);
  S.NIRR = S.NIRR + 1;
  S.NRULE = S.NRULE + 1;
  S.IRRRULE = S.IRRRULE + gross;
  S.IRRrefill = S.IRRrefill + net;
  S.LASTRULE = S.CROPDAY;
  S.RULEIRR[ix(S.CROPDAY)] = gross;
}

}  // namespace verda
