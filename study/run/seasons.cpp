// The scenarios of a study as seasons of the model.
//
// Each scenario is checked and run as the first scenario of a fresh VERDA
// session with the same answers: the weather year of `site` and `year` (and
// the next one, read when a season first needs it), the record of the crop
// and soil files, the dialogue's checks of the answers, the irrigation
// schedule entered application by application. The weather, crop and soil
// files are read once per study; the values read are shared read-only.
//
// In a regional study the site is a station of the region and its weather
// the climatological year METDAILY makes for it (study/inputs/region.h), that year
// again past its end; the report shows the station's name as its site, and
// year and YEAR are empty.
#include "study/run/seasons.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "console/text.h"
#include "simulator/io/readers.h"
#include "simulator/model/answers.h"
#include "simulator/model/irrigation_rule.h"
#include "simulator/model/state_fields.h"
#include "simulator/report/screens.h"
#include "study/inputs/files.h"
#include "study/inputs/numbers.h"
#include "study/inputs/region.h"
#include "study/inputs/sha256.h"
#include "study/output/output.h"
#include "study/run/columns.h"

namespace study {
namespace fs = std::filesystem;
using verda::CropParameters;
using verda::InputFault;
using verda::Management;
using verda::SoilParameters;
using verda::State;
using verda::WeatherYear;

namespace {

}  // namespace

// ---- The scenario as the model's inputs ----------------------------------------

namespace {

const verda::SoilParameters NO_SOIL{};

// The planting window of the table `plant`: window = [FIRST, LAST] within
// the year, rain (cm, default 0), days (default 1), if_none "last" or "skip".
verda::PlantingWindow window_of(const Study& study, const Scenario& s, const Value& t, float NDAYS) {
  const auto fail = [&](const Field* f, const std::string& what) {
    throw ScenarioError(study.file(), f ? f->at : t.at, study.where(s), what, Key::plant, s.id);
  };
  for (const Field& f : t.table)
    if (f.name != "window" && f.name != "rain" && f.name != "days" && f.name != "if_none")
      fail(&f, "plant has no entry \"" + f.name + "\" (it has window, rain, days, if_none)");
  verda::PlantingWindow w;
  const Field* window = t.field("window");
  if (!window || !window->is_list || window->list.size() != 2)
    fail(window, "plant.window must be [FIRST, LAST], days of the year");
  const double first = window->list[0], last = window->list[1];
  if (!(first >= 1 && first <= last && last <= NDAYS && first == std::floor(first) &&
        last == std::floor(last)))
    fail(window, "plant.window must be whole days with 1 <= FIRST <= LAST <= " + number_text(NDAYS));
  w.FIRST = static_cast<float>(first);
  w.LAST = static_cast<float>(last);
  if (const Field* rain = t.field("rain")) {
    if (rain->is_text || rain->is_list || !(rain->number >= 0 && rain->number <= verda::answers::WATER_MAX))
      fail(rain, "plant.rain must be a number of cm within 0 to 1000");
    w.RAIN = static_cast<float>(rain->number);
  }
  if (const Field* days = t.field("days")) {
    if (days->is_text || days->is_list || !(days->number >= 1 && days->number <= verda::DAYS - 1) ||
        days->number != std::floor(days->number))
      fail(days, "plant.days must be a whole number of days within 1 to 367");
    w.N = static_cast<float>(days->number);
  }
  if (const Field* none = t.field("if_none")) {
    if (!none->is_text || (none->text != "last" && none->text != "skip"))
      fail(none, "plant.if_none must be \"last\" or \"skip\"");
    w.skip = none->text == "skip";
  }
  return w;
}

// The crop record with the numbers of `crop_values` in place of the file's,
// checked as the crop file's record is.
std::shared_ptr<const CropParameters> crop_with(const Study& study, const Scenario& s,
                                                const Value& values, const CropParameters& file) {
  auto crop = std::make_shared<CropParameters>(file);
  const auto fail = [&](Position at, const std::string& what) {
    throw ScenarioError(study.file(), at, study.where(s), what, Key::crop_values, s.id);
  };
  for (const Field& f : values.table) {
    float* member = nullptr;
#define VERDA_CROP_NUMBER_(q) if (f.name == #q) member = &crop->q;
#define VERDA_NOT_A_NUMBER_(q)
    VERDA_CROP_PARAMETERS(VERDA_CROP_NUMBER_, VERDA_NOT_A_NUMBER_, VERDA_NOT_A_NUMBER_)
#undef VERDA_CROP_NUMBER_
#undef VERDA_NOT_A_NUMBER_
    if (!member || f.name == "NDEV")
      fail(f.at, "crop_values: \"" + f.name + "\" is not a number of the crop record");
    if (f.is_text) fail(f.at, "crop_values." + f.name + " must be a number, not \"" + f.text + "\"");
    *member = static_cast<float>(f.number);
  }
  if (const std::string fault = verda::crop_fault(*crop); !fault.empty())
    fail(values.at, "crop_values: " + fault);
  return crop;
}

// The irrigation rule of the table `irrigate`, checked entry by entry; a
// fault throws at the entry (or at the table for a missing one).
class RuleReader {
 public:
  RuleReader(const Study& study, const Scenario& s, const Value& table, float PSIcrit)
      : study_(study), s_(s), t_(table), PSIcrit_(PSIcrit) {}

  verda::IrrigationRule read() const {
    for (const Field& f : t_.table)
      if (std::find(std::begin(NAMES), std::end(NAMES), f.name) == std::end(NAMES))
        fail(&f, "irrigate has no entry \"" + f.name + "\" (it has when, trigger, fc, amount, "
                 "refill, ECw, leaching_fraction, leaching, ECe_threshold, min_interval, "
                 "first_day, last_day, max_count, max_total)");
    verda::IrrigationRule r;
    const std::string when = text("when", "");
    if (when != "depletion" && when != "suction")
      fail(t_.field("when"), "irrigate.when must be \"depletion\" or \"suction\"");
    r.when = when == "suction" ? verda::RuleWhen::suction : verda::RuleWhen::depletion;
    if (r.when == verda::RuleWhen::depletion)
      r.trigger = number("trigger", std::nullopt, 0, 1);
    else
      r.trigger = number("trigger", std::nullopt, verda::answers::PSI_MIN, verda::answers::PSI_MAX);
    r.fc = number("fc", 100, verda::answers::PSI_MIN, PSIcrit_);
    if (!(r.fc < PSIcrit_)) fail(t_.field("fc"), "irrigate.fc must be below the crop's PSIcrit");
    if (const Field* a = t_.field("amount"); a && !a->is_text)
      r.AMOUNT = number("amount", std::nullopt, 0, verda::answers::WATER_MAX);
    else if (text("amount", "refill") != "refill")
      fail(a, "irrigate.amount must be \"refill\" or a number of cm");
    if (t_.field("amount") && !t_.field("amount")->is_text && !(r.AMOUNT > 0))
      fail(t_.field("amount"), "irrigate.amount must be above 0 cm");
    r.refill = number("refill", 1, 0, 2);
    if (!(r.refill > 0)) fail(t_.field("refill"), "irrigate.refill must be above 0");
    r.ECw = number("ECw", std::nullopt, 0, verda::answers::EC_MAX);
    r.LF = leaching_fraction(r.ECw);
    r.min_interval = number("min_interval", 1, 1, verda::DAYS);
    r.first_day = number("first_day", 1, 1, verda::DAYS);
    r.last_day = number("last_day", verda::DAYS, r.first_day, verda::DAYS);
    r.max_count = number("max_count", 1e9f, 0, 1e9f);
    r.max_total = number("max_total", 1e9f, 0, 1e9f);
    return r;
  }

 private:
  static constexpr const char* NAMES[] = {
      "when", "trigger", "fc", "amount", "refill", "ECw", "leaching_fraction", "leaching",
      "ECe_threshold", "min_interval", "first_day", "last_day", "max_count", "max_total"};

  [[noreturn]] void fail(const Field* f, const std::string& what) const {
    throw ScenarioError(study_.file(), f ? f->at : t_.at, study_.where(s_), what, Key::irrigate, s_.id);
  }

  std::string text(const char* name, const char* absent) const {
    const Field* f = t_.field(name);
    if (!f) return absent;
    if (!f->is_text) fail(f, std::string("irrigate.") + name + " must be a text in double quotes");
    return f->text;
  }

  // The entry as a float within low to high; `absent` when not given (none:
  // it must be given).
  float number(const char* name, std::optional<float> absent, float low, float high) const {
    const Field* f = t_.field(name);
    const std::string what = std::string("irrigate.") + name;
    if (!f && !absent) fail(nullptr, what + " is not given");
    if (!f) return *absent;
    if (f->is_text) fail(f, what + " must be a number, not \"" + f->text + "\"");
    const float v = static_cast<float>(f->number);
    if (!(v >= low && v <= high))
      fail(f, what + " must lie within " + number_text(low) + " to " + number_text(high) +
                  ", not " + number_text(v));
    return v;
  }

  // A fraction given, or FAO-29's leaching requirement.
  float leaching_fraction(float ECw) const {
    const Field* given = t_.field("leaching_fraction");
    const Field* rule = t_.field("leaching");
    const Field* threshold = t_.field("ECe_threshold");
    if (given && rule) fail(rule, "irrigate takes leaching_fraction or leaching, not both");
    if (threshold && !rule) fail(threshold, "irrigate.ECe_threshold is used only with leaching = \"requirement\"");
    if (!rule) {
      const float LF = number("leaching_fraction", 0, 0, 1);
      if (!(LF < 1)) fail(given, "irrigate.leaching_fraction must be below 1");
      return LF;
    }
    if (text("leaching", "") != "requirement")
      fail(rule, "irrigate.leaching must be \"requirement\" (FAO-29's leaching requirement)");
    const float ECe = number("ECe_threshold", std::nullopt, 0, verda::answers::EC_MAX);
    if (!(5 * ECe > ECw))
      fail(threshold, "irrigate.leaching = \"requirement\" needs 5 × irrigate.ECe_threshold (" +
                          number_text(5 * ECe) + ") above irrigate.ECw (" + number_text(ECw) +
                          "): no leaching keeps such water's salt below the threshold");
    return verda::leaching_requirement(ECw, ECe);
  }

  const Study& study_;
  const Scenario& s_;
  const Value& t_;
  float PSIcrit_;
};

// Everything checked; the values as the dialogue takes the answers. With a
// cache that may load (checking) the files are read on first use; with a
// const one (running) they are only found.
template <class Cache>
ResolvedScenario resolve(Cache& inputs, const Study& study, const Scenario& s) {
  const auto need = [&](Key key) -> const Value& { return inputs.need(s, key); };
  const auto fail = [&](Key key, const std::string& what) { inputs.fail(s, key, what); };
  const auto number = [&](Key key) { return static_cast<float>(need(key).number); };
  ResolvedScenario r;
  r.scenario = s;
  const Value& psopt = need(Key::PSOPT);
  if (psopt.number != 1 && psopt.number != 2) fail(Key::PSOPT, "PSOPT must be 1 or 2");
  r.PSOPT = psopt.number == 1 ? "1" : "2";
  r.m.PS = *verda::answers::production(psopt.number);
  const bool ps2 = r.m.PS == verda::Production::PS2;
  const Value* plant = s.value(Key::plant);
  for (Key k : {Key::crop_file, Key::crop, Key::SEED, Key::MORT}) need(k);
  if (!plant) need(Key::PLANTDAY);
  if (ps2)
    for (int k = 0; k < KEY_COUNT; ++k)
      if (info(static_cast<Key>(k)).ps2 && info(static_cast<Key>(k)).required) need(static_cast<Key>(k));

  // A station's year is made when the first of the station's scenarios
  // runs, and a station METDAILY stops on is a scenario that cannot run, not
  // an error of the study.
  r.weather = &inputs.weather(s);
  if (!s.station) r.year = number(Key::year);
  const float NDAYS = r.weather->days();
  r.crop = &inputs.crop(s);
  if (const Value* values = s.value(Key::crop_values)) {
    r.own_crop = crop_with(study, s, *values, *r.crop);
    r.crop = r.own_crop.get();
  }
  r.soil = ps2 ? &inputs.soil(s) : &NO_SOIL;

  verda::Management& m = r.m;
  if (plant) r.window = window_of(study, s, *plant, NDAYS);
  // A window is checked as its first day.
  m.PLANTDAY = plant ? r.window->FIRST : number(Key::PLANTDAY);
  m.SEED = number(Key::SEED);
  m.MORT = number(Key::MORT);
  if (ps2) {
    m.ECe = number(Key::ECe);
    m.PSIint = number(Key::PSIint);
    m.ASSC = number(Key::ASSC);
    m.SSint = number(Key::SSint);
    m.ZTint = number(Key::ZTint);
    m.ECwg = number(Key::ECwg);
    const std::string& mode = need(Key::WTMODE).text;
    if (mode != "F" && mode != "f" && mode != "V" && mode != "v")
      fail(Key::WTMODE, "WTMODE must be \"F\" (fixed) or \"V\" (variable), not " + shown(need(Key::WTMODE)));
    m.WTMODE = verda::water_table(mode);
    if (const Value* f = s.value(Key::FALLOW)) m.FALLOW = f->boolean;
  }
  // The dialogue takes the planting day as typed, in double precision.
  const double plantday = plant ? m.PLANTDAY : need(Key::PLANTDAY).number;
  if (!plant && !verda::answers::planting_day_within(plantday, NDAYS))
    fail(Key::PLANTDAY, "PLANTDAY must lie within 1 to " + number_text(NDAYS) + ", not " +
                            shown(need(Key::PLANTDAY)));
  if (auto refusal = verda::answers::refusal(m, NDAYS, *r.soil)) {
    const Key key = *find_key(refusal->name);
    fail(key, refusal->reason + ", not " + shown(need(key)));
  }
  m.PLANTDAY = verda::answers::planting_day(plantday);
  // A fraction of the fresh weight: 1 would make the fresh yield infinite.
  if (const Value* w = s.value(Key::yield_moisture); w && !(w->number >= 0 && w->number < 1))
    fail(Key::yield_moisture, "yield_moisture must be a fraction within 0 to 1 (less than 1), not " +
                                  shown(*w));
  if (ps2) {
    m.ECe = verda::answers::saturation_extract_ec(m.ECe);
    if (const Value* irrigation = s.value(Key::irrigation)) {
      for (const Application& a : irrigation->schedule) {
        const float day = static_cast<float>(a.day), amount = static_cast<float>(a.amount),
                    ec = static_cast<float>(a.ECw);
        if (auto refusal = verda::answers::application_refusal(day, amount, ec, NDAYS)) {
          // An EC set by [vary] is refused where it stands.
          Position where = irrigation->at;
          Key key = Key::irrigation;
          const std::vector<Key> varied = study.varied_keys();
          for (std::size_t i = 0; i < varied.size(); ++i)
            if (varied[i] == Key::ECw && refusal->name == "ECw") {
              where = s.varied[i]->at;
              key = Key::ECw;
            }
          throw ScenarioError(study.file(), where, study.where(s), refusal->reason, key, s.id);
        }
        verda::answers::add_application(m, day, amount, ec);
      }
      m.NIRR = static_cast<float>(irrigation->schedule.size());
    }
    if (const Value* rule = s.value(Key::irrigate)) {
      m.RULED = true;
      m.RULE = RuleReader(study, s, *rule, r.crop->PSIcrit).read();
    }
  }
  return r;
}

}  // namespace

Seasons::Seasons(const Study& study, const con::MemoryFiles* from)
    : study_(study), inputs_(std::make_unique<InputCache>(study, from)) {}
Seasons::~Seasons() = default;

ResolvedScenario Seasons::check(const Scenario& s) { return study::resolve(*inputs_, study_, s); }

ResolvedScenario Seasons::resolve(const Scenario& s) const {
  return study::resolve(std::as_const(*inputs_), study_, s);
}

std::vector<std::string> Seasons::input_paths() const { return inputs_->paths(); }

std::map<std::string, std::string> Seasons::checksums() const { return inputs_->checksums(); }

namespace {

ScenarioOutcome outcome_of(verda::Outcome o) {
  switch (o) {
    case verda::Outcome::Matured: return ScenarioOutcome::matured;
    case verda::Outcome::LowTemperature: return ScenarioOutcome::stop1;
    case verda::Outcome::YearOnField: return ScenarioOutcome::stop2;
    case verda::Outcome::ZeroTranspiration: return ScenarioOutcome::stop3;
    case verda::Outcome::Wetness: return ScenarioOutcome::stop4;
    case verda::Outcome::Drowned: return ScenarioOutcome::stop5;
    default: return ScenarioOutcome::error;
  }
}

}  // namespace

namespace {

std::string window_message(const verda::PlantingWindow& w) {
  return "NO DAY FROM " + number_text(w.FIRST) + " TO " + number_text(w.LAST) + " HAD " +
         number_text(w.RAIN) + " CM OF RAIN IN " + number_text(w.N) + " DAYS: NOT PLANTED";
}

// The scenario's weather from the year its season starts in.
class Later final : public WeatherSource {
 public:
  Later(const WeatherSource& w, int k) : w_(w), k_(k) {}
  const WeatherYear& year(int k) const override { return w_.year(k_ + k); }
  float days() const override { return first().NDAYS; }
  std::string site(int k) const override { return w_.site(k_ + k); }

 private:
  const WeatherSource& w_;
  int k_;
};

}  // namespace

// A season that never starts: a window without its rain that skips.
ScenarioOutput Seasons::not_planted(RowValues& v, const std::string& message) const {
  ScenarioOutput out;
  out.outcome = ScenarioOutcome::not_planted;
  out.report = message + "\n";
  v.S = nullptr;
  v.totals = nullptr;
  v.outcome = out.outcome;
  v.message = message;
  out.summary = summary_row(study_, v);
  return out;
}

namespace {

// The year a season of a sequence is planted in, counted from the
// scenario's year: the year the crop before left the field in, when the
// planting day (the window's first day) comes after that crop's last one,
// else the year after. A window that opens before the field is free and
// closes after is taken from the day after.
int planting_year(const SeasonEnd& end, const ResolvedScenario& r, std::optional<verda::PlantingWindow>& window) {
  if (r.window) {
    window = *r.window;
    if (end.harvest < window->FIRST) return end.year;
    if (end.harvest < window->LAST) {
      window->FIRST = end.harvest + 1;
      return end.year;
    }
    return end.year + 1;
  }
  return r.m.PLANTDAY > end.harvest ? end.year : end.year + 1;
}

}  // namespace

ScenarioOutput Seasons::run(const ResolvedScenario& r, RowWriter* daily, bool report,
                            SeasonEnd* before) const {
  const Scenario& s = r.scenario;
  const RegionStation* station = s.station ? &study_.region()->station(*s.station) : nullptr;
  SeasonEnd first_season;
  SeasonEnd& end = before ? *before : first_season;
  if (s.season == 1) end = {};
  std::optional<verda::PlantingWindow> window;
  const int later = planting_year(end, r, window);
  const Later weather(*r.weather, later);
  RowValues v;
  v.scenario = &s;
  if (r.year) v.year = *r.year + static_cast<float>(later);
  v.station = station;
  v.crop = r.crop->CROPNAME;
  v.soil = r.soil->SOILNAME;
  v.PSOPT = r.PSOPT == "1" ? 1 : 2;
  // The site text of the report; the row's is the study's.
  const std::string site = weather.site(0);
  v.site = station ? site : inputs_->need(s, Key::site).text;

  ScenarioOutput out;
  std::string message;
  try {
    if (end.failed) throw std::runtime_error("the season before it in its sequence ended in an error");
    Row row(daily_columns(study_).size());  // a daily row, made again every day
    verda::Management m = r.m;
    if (end.field && m.PS == verda::Production::PS2) {
      verda::start_from(m, *end.field);
      if (auto refusal = verda::answers::refusal(m, weather.days(), *r.soil))
        throw std::runtime_error("the end of the season before gives " + refusal->reason);
    }
    if (window) {
      m.PLANTDAY = verda::planting_day(weather.first(), *window);
      if (m.PLANTDAY == 0) {
        end.year = later + 1;  // a year without a crop
        end.harvest = 0;
        return not_planted(v, window_message(*window));
      }
    }
    if (!verda::answers::planting_day_within(m.PLANTDAY, weather.days()))
      throw std::runtime_error("PLANTDAY " + number_text(m.PLANTDAY) + " is past the end of " + site);
    verda::Season season(weather.first(), *r.crop, *r.soil, m,
                         [&weather]() -> const WeatherYear& { return weather.year(1); });
    const verda::Outcome o = season.run([&](const State& S, verda::Outcome day) {
      if (day != verda::Outcome::Growing && day != verda::Outcome::Matured) return;
      if (daily) {
        v.S = &S;
        daily_row(row, study_, v);
        daily->add(row);
      }
    });
    const State& S = season.state();
    const verda::SeasonTotals& t = season.totals();
    if (S.PS == verda::Production::PS2) end.field = verda::field_after(S, o);
    // (A crop a year on the field is taken off at the start of S.DAY.)
    end.year = later + static_cast<int>(S.NEWYEAR);
    end.harvest = S.DAY - (o == verda::Outcome::YearOnField ? 1 : 0);
    message = verda::stop_message(o, S);
    if (report) {
      out.report = verda::plain_text(verda::end_page(r.PSOPT, site, S, o));
      // The next screen's clear ends the last line of a stop screen.
      if (!out.report.empty() && out.report.back() != '\n') out.report += '\n';
      // (A study with an irrigation rule says what the schedule lost.)
      const float lost = static_cast<float>(verda::irrigation_after(S, t.days));
      if (study_.gives(Key::irrigate) && S.PS == verda::Production::PS2 && lost != 0)
        out.report += "SCHEDULED IRRIGATION AFTER THE LAST DAY, NOT APPLIED: " + number_text(lost) +
                      " CM\n";
    }
    out.outcome = outcome_of(o);
    v.S = &S;
    v.totals = &t;
    v.outcome = out.outcome;
    v.message = message;
    out.summary = summary_row(study_, v);
  } catch (const std::exception& e) {
    // A fault of a file the season read names it as the study does.
    message = e.what();
    if (const auto* f = dynamic_cast<const InputFault*>(&e)) message = fault_text(*f, inputs_->study_name(f->file));
    if (daily) daily->clear();
    end.failed = true;
    out = {};
    out.outcome = ScenarioOutcome::error;
    out.report = message + "\n";
    v.S = nullptr;
    v.totals = nullptr;
    v.outcome = ScenarioOutcome::error;
    v.message = message;
    out.summary = summary_row(study_, v);
  }
  return out;
}

std::vector<ScenarioOutput> Seasons::run_seasons(std::int64_t first, std::int64_t last, std::int64_t step,
                                                 RowWriter* daily, bool report) const {
  SeasonEnd end;
  std::vector<ScenarioOutput> outs;
  const std::int64_t last_wanted = first + (last - first) / step * step;
  // (A scenario's season is its place in its sequence: ids 1 ... N the first.)
  for (std::int64_t id = first - (first - 1) % study_.seasons(); id <= last_wanted; ++id) {
    if (id < first || (id - first) % step != 0) {
      run(resolve(study_.scenario(id)), nullptr, false, &end);
      continue;
    }
    if (daily) daily->keep();
    outs.push_back(run(resolve(study_.scenario(id)), daily, report, &end));
  }
  return outs;
}

}  // namespace study
