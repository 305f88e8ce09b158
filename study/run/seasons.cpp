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

#include <charconv>
#include <cmath>
#include <utility>

#include "console/text.h"
#include "simulator/io/readers.h"
#include "simulator/model/answers.h"
#include "simulator/report/screens.h"
#include "study/inputs/files.h"
#include "study/inputs/numbers.h"
#include "study/inputs/region.h"
#include "study/inputs/sha256.h"
#include "study/output/output.h"

namespace study {
namespace fs = std::filesystem;
using verda::CropParameters;
using verda::InputFault;
using verda::Management;
using verda::SoilParameters;
using verda::State;
using verda::WeatherYear;

namespace {

// ---- The columns -----------------------------------------------------------

// summary.csv after the scenario's id, name, varied keys and the texts of
// site, year, crop, soil, PSOPT, outcome and message.
const char* const SUMMARY_NUMBERS[] = {
    "NCYCLE", "DAY", "YEAR", "LAImax", "LIVSLEAF", "SLEAF", "SROOT", "SSTEM", "SSO", "TDM",
    "CFWATER", "ECefinal",
    // The season's water, cm (empty in PS1 but for PREC and TRPOT).
    "PREC", "IRR", "EVSA", "TRA", "TRPOT", "RUNOFF", "PERCOL", "CAPRISE", "SUBSOIL", "LAYER",
    "WATERint", "WATER",
    // Its salt, SALTFAC x mS/cm x cm.
    "SALTint", "SALT", "DSALT"};

const char* const DAILY_COLUMNS[] = {
    "scenario", "CROPDAY", "YEAR", "DAY", "RELDEV", "LAI", "SLEAF", "LIVSLEAF", "SROOT", "SSTEM",
    "SSO", "TDM", "PSI", "THETA", "EQRD", "ZT", "SS", "CFWATER", "PREC", "IRR", "EVSA", "TRA",
    "TRPOT", "RUNOFF", "PERCOL", "CAPRISE", "ECsw", "ECe"};

// Keys with a column of their own in summary.csv, not repeated among the
// varied ones.
bool own_column(Key k) {
  return k == Key::site || k == Key::year || k == Key::crop || k == Key::soil || k == Key::PSOPT;
}

// A row under construction: fields separated by commas.
struct Row {
  std::string text;
  void number(float v) {
    text += ',';
    append_number(text, v);
  }
  void field(std::string_view v) {
    text += ',';
    append_field(text, v);
  }
  void empty(int n = 1) { text.append(static_cast<std::size_t>(n), ','); }
};

// ---- Daily rows ---------------------------------------------------------------

// A daily row is formatted into a buffer of its own: a million rows are
// written in seconds, and appending number by number to a string would
// double their cost.
class Line {
 public:
  void number(float v) {
    *p_++ = ',';
    p_ = put_number(p_, v);
  }
  void empty(int n) {
    for (int i = 0; i < n; ++i) *p_++ = ',';
  }
  void whole(std::int64_t v) { p_ = std::to_chars(p_, end_, v).ptr; }
  void end_into(std::string& out) {
    *p_++ = '\n';
    out.append(buffer_, p_);
  }

 private:
  char buffer_[1024];  // 28 fields of at most 16 characters
  char* p_ = buffer_;
  char* const end_ = buffer_ + sizeof buffer_;
};

// `year` is the scenario's year, none for a climatological one.
void daily_row(std::string& out, std::int64_t id, std::optional<float> year, const State& S) {
  const int d = verda::ix(S.CROPDAY);
  const bool ps2 = S.PS == verda::Production::PS2;
  Line r;
  r.whole(id);
  r.number(S.CROPDAY);
  if (year) r.number(*year + S.NEWYEAR);
  else r.empty(1);
  r.number(S.DAY);
  r.number(S.RELDEV);
  for (float v : {S.LAIDAY[d], S.SLEAFDAY[d], S.LIVSDAY[d], S.SROOTDAY[d], S.SSTEMDAY[d],
                  S.SSODAY[d], S.TDMDAY[d]})
    r.number(v);
  if (ps2)
    for (float v : {S.PSI, S.THETA, S.EQRD, S.ZT, S.SS}) r.number(v);
  else
    r.empty(5);
  r.number(S.CFWDAY[d]);
  r.number(S.PREC[verda::ix(S.DAY)]);
  if (ps2)
    for (float v : {S.IRR[d], S.EVSA, S.TRA}) r.number(v);
  else
    r.empty(3);
  r.number(S.TRPOT);
  if (ps2)
    for (float v : {S.RUNOFF, S.PERCOL, S.CAPRISE, S.ECsw, S.ECEDAY[d]}) r.number(v);
  else
    r.empty(5);
  r.end_into(out);
}

}  // namespace

// ---- The scenario as the model's inputs ----------------------------------------

namespace {

const verda::SoilParameters NO_SOIL{};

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
  for (Key k : {Key::crop_file, Key::crop, Key::PLANTDAY, Key::SEED, Key::MORT}) need(k);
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
  r.soil = ps2 ? &inputs.soil(s) : &NO_SOIL;

  verda::Management& m = r.m;
  m.PLANTDAY = number(Key::PLANTDAY);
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
  const double plantday = need(Key::PLANTDAY).number;
  if (!verda::answers::planting_day_within(plantday, NDAYS))
    fail(Key::PLANTDAY, "PLANTDAY must lie within 1 to " + number_text(NDAYS) + ", not " +
                            shown(need(Key::PLANTDAY)));
  if (auto refusal = verda::answers::refusal(m, NDAYS, *r.soil)) {
    const Key key = *find_key(refusal->name);
    fail(key, refusal->reason + ", not " + shown(need(key)));
  }
  m.PLANTDAY = verda::answers::planting_day(plantday);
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
  }
  return r;
}

}  // namespace

Seasons::Seasons(const Study& study) : study_(study), inputs_(std::make_unique<InputCache>(study)) {}
Seasons::~Seasons() = default;

ResolvedScenario Seasons::check(const Scenario& s) { return study::resolve(*inputs_, study_, s); }

ResolvedScenario Seasons::resolve(const Scenario& s) const {
  return study::resolve(std::as_const(*inputs_), study_, s);
}

std::vector<std::string> Seasons::input_paths() const { return inputs_->paths(); }

std::map<std::string, std::string> Seasons::checksums() const { return inputs_->checksums(); }

std::string Seasons::summary_header() const {
  std::string h = "scenario,name";
  for (Key k : study_.varied_keys())
    if (!own_column(k)) h += std::string(",") + name_of(k);
  h += ",site,year";
  if (study_.region()) h += ",station,station_name,LAT,LON,ALT";
  h += ",crop,soil,PSOPT,outcome,message";
  for (const char* c : SUMMARY_NUMBERS) h += std::string(",") + c;
  return h + "\n";
}

std::string Seasons::daily_header() {
  std::string h;
  for (const char* c : DAILY_COLUMNS) h += std::string(h.empty() ? "" : ",") + c;
  return h + "\n";
}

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

// The numbers of a summary row, from NCYCLE on.
void summary_numbers(Row& row, const verda::SeasonTotals& t, const State& S, std::optional<float> year) {
  const int last = t.days;  // the last crop day whose records exist
  row.number(S.CROPDAY);
  row.number(S.DAY);
  if (year) row.number(*year + S.NEWYEAR);
  else row.empty();
  row.number(t.LAImax);
  for (float w : {S.LIVSDAY[last], S.SLEAFDAY[last], S.SROOTDAY[last], S.SSTEMDAY[last],
                  S.SSODAY[last], S.TDMDAY[last]})
    row.number(w);
  if (last > 0)
    row.number(static_cast<float>(t.CFWATER / last));
  else
    row.empty();
  row.number(S.ECEDAY[last]);
  row.number(static_cast<float>(t.PREC));
  if (S.PS == verda::Production::PS1) {
    row.empty(3);
    row.number(static_cast<float>(t.TRPOT));
    row.empty(10);
    return;
  }
  for (double w : {t.IRR, t.EVSA, t.TRA, t.TRPOT, t.RUNOFF, t.PERCOL, t.CAPRISE, t.SUBSOIL, t.LAYER})
    row.number(static_cast<float>(w));
  if (last == 0) return row.empty(5);
  for (float w : {t.WATERint, t.WATER, t.SALTint, t.SALT, static_cast<float>(t.DSALT)}) row.number(w);
}

}  // namespace

ScenarioOutput Seasons::run(const ResolvedScenario& r, bool daily, bool report) const {
  const Scenario& s = r.scenario;
  Row row;
  row.text = std::to_string(s.id);
  row.field(s.name);
  const std::vector<Key> varied = study_.varied_keys();
  for (std::size_t v = 0; v < varied.size(); ++v)
    if (!own_column(varied[v])) row.field(plain(*s.varied[v]));
  const RegionStation* station = s.station ? &study_.region()->station(*s.station) : nullptr;
  // The site text of the report.
  const std::string site = r.weather->site();
  if (station) {
    row.field(site);
    row.empty();
    row.number(station->RNO);
    if (station->found) {
      row.field(station->record.SNAME);
      for (float v : {station->record.LAT, station->record.LON, station->record.ALT}) row.number(v);
    } else {
      row.empty(4);
    }
  } else {
    row.field(inputs_->need(s, Key::site).text);
    row.field(shown(inputs_->need(s, Key::year)));
  }
  row.field(r.crop->CROPNAME);
  row.field(r.soil->SOILNAME);
  row.field(r.PSOPT);

  ScenarioOutput out;
  if (daily) out.daily.reserve(1 << 15);
  try {
    const WeatherSource& weather = *r.weather;
    verda::Season season(weather.first(), *r.crop, *r.soil, r.m,
                         [&weather]() -> const WeatherYear& { return weather.next(); });
    const verda::Outcome o = season.run([&](const State& S, verda::Outcome day) {
      if (day != verda::Outcome::Growing && day != verda::Outcome::Matured) return;
      if (daily) daily_row(out.daily, s.id, r.year, S);
    });
    const State& S = season.state();
    const verda::SeasonTotals& t = season.totals();
    const std::string message = verda::stop_message(o, S);
    if (report) {
      out.report = verda::plain_text(verda::end_page(r.PSOPT, site, S, o));
      // The next screen's clear ends the last line of a stop screen.
      if (!out.report.empty() && out.report.back() != '\n') out.report += '\n';
    }
    out.outcome = outcome_of(o);
    Row rest;
    rest.field(outcome_name(out.outcome));
    rest.field(message);
    summary_numbers(rest, t, S, r.year);
    row.text += rest.text;
  } catch (const std::exception& e) {
    // A fault of a file the season read names it as the study does.
    std::string message = e.what();
    if (const auto* f = dynamic_cast<const InputFault*>(&e)) message = fault_text(*f, inputs_->study_name(f->file));
    out = {};
    out.outcome = ScenarioOutcome::error;
    out.report = message + "\n";
    row.field(outcome_name(ScenarioOutcome::error));
    row.field(message);
    row.empty(static_cast<int>(std::size(SUMMARY_NUMBERS)));
  }
  out.summary = row.text + "\n";
  return out;
}

}  // namespace study
