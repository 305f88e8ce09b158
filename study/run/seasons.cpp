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

#include <cmath>
#include <mutex>

#include "console/text.h"
#include "simulator/io/readers.h"
#include "simulator/model/answers.h"
#include "simulator/model/soil/hydraulics.h"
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

// The moisture the water balance starts a day from at suction `psi`.
float start_moisture(const State& S, float psi) {
  return psi <= 5 ? S.SM0 - 0.01f : verda::soil::theta(S, psi);
}

void add_day(Totals& t, const State& S) {
  const int d = verda::ix(S.CROPDAY);
  t.TRPOT += S.TRPOT;
  t.PREC += S.PREC[verda::ix(S.DAY)];
  t.LAImax = std::fmax(t.LAImax, S.LAIDAY[d]);
  t.CFWATER += S.CFWDAY[d];
  ++t.days;
  if (S.PS != verda::Production::PS2) return;
  if (d == 1) {
    t.psi_start = S.PSIint;
    t.WATERint = start_moisture(S, S.PSIint) * S.ROOTint + S.SSint;
    t.SALTint = S.SALT - S.DSALT;
  }
  t.IRR += S.IRR[d];
  t.EVSA += S.EVSA;
  t.TRA += S.TRA;
  t.RUNOFF += S.RUNOFF;
  t.PERCOL += S.PERCOL;
  t.CAPRISE += S.CAPRISE;
  // (Its moisture is needed only while the roots deepen.)
  double subsoil = 0;
  if (S.EQRD != S.EQRDprev)
    subsoil = static_cast<double>(start_moisture(S, t.psi_start)) * (S.EQRD - S.EQRDprev);
  // Roots reaching subsoil that kept its water through the fallow.
  if (S.FALLOW && S.ROOTD > 50 && S.ROOTD < 100) subsoil += (S.ROOTD - S.ROOTDprev) * S.THFAL;
  t.SUBSOIL += subsoil;
  t.LAYER += S.WSUP * S.DT - S.NETIN * S.DT;
  t.DSALT += S.DSALT;
  t.psi_start = S.PSI;
  t.WATER = S.THETA * S.EQRD + S.SS;
  t.SALT = S.SALT;
}

// ---- Input files ----------------------------------------------------------------

// A file of the study: the path it is opened by and the name the study gives
// it (relative to the study file), under which the manifest lists it.
struct FileName {
  std::string path, name;
};

// The message of a file fault: "File not found: ./SEVILE88.DAT".
std::string fault_text(const InputFault& f, const std::string& name) {
  std::string s = f.reason + ": " + name;
  if (f.line > 0 && !f.file_system) s += " line " + std::to_string(f.line);
  return s;
}

struct WeatherSlot {
  FileName file;
  std::once_flag once;
  std::optional<WeatherYear> year;
  std::string fault;  // why it could not be read
};

struct RecordFile {
  std::vector<std::string> names;  // element 0 empty
  std::map<int, CropParameters> crops;
  std::map<int, SoilParameters> soils;
};

}  // namespace

// ---- The scenario as the model's inputs ----------------------------------------

// The weather of a site and year: its file and the next year's.
struct WeatherOf {
  WeatherSlot* year = nullptr;
  WeatherSlot* next = nullptr;
  std::string SITEYEAR;  // the site and year digits, as the report shows them
};

struct Resolved {
  std::string PSOPT;
  std::optional<float> year;           // none for a station's climatological year
  const WeatherOf* weather = nullptr;  // of a site and year
  const CropParameters* crop = nullptr;
  const SoilParameters* soil = nullptr;
  Management m;
};

const SoilParameters NO_SOIL{};

struct Seasons::Impl {
  const Study& study;
  std::map<std::string, std::unique_ptr<WeatherSlot>> weather;  // by path
  std::map<std::string, RecordFile> records;                    // by path
  // What the values of the study resolve to, found by the values' identity:
  // filled while the scenarios are checked, only read while they run.
  std::map<std::tuple<const Value*, const Value*, const Value*>, WeatherOf> weather_of;
  std::map<std::pair<const Value*, const Value*>, const CropParameters*> crop_of;
  std::map<std::pair<const Value*, const Value*>, const SoilParameters*> soil_of;
  mutable std::mutex sums_mutex;
  mutable std::map<std::string, std::string> sums;              // name -> SHA-256

  explicit Impl(const Study& s) : study(s) {}

  // The message names the scenario and the key (unless the text starts with
  // it) at the position of the key's value.
  [[noreturn]] void fail(const Scenario& s, Key key, const std::string& what) const {
    const Value* v = s.value(key);
    const std::string name = name_of(key);
    const std::string text = what.rfind(name, 0) == 0 ? what : name + ": " + what;
    throw ScenarioError(study.located(v ? v->at : s.at, study.where(s) + ": " + text), key, s.id);
  }

  const Value& need(const Scenario& s, Key key) const {
    const Value* v = s.value(key);
    if (!v) fail(s, key, std::string(name_of(key)) + " is not given");
    return *v;
  }

  FileName file_name(const std::string& given) const {
    const fs::path p(given);
    return {(study.folder() / p).string(), p.lexically_normal().string()};
  }

  void checksum(const FileName& f) const {
    std::lock_guard lock(sums_mutex);
    if (sums.count(f.name)) return;
    sums[f.name] = sha256(read_file(f.path));
  }

  // The weather file of a site and year: SITE + year digits + ".DAT" in
  // `weather_dir`, as the dialogue names it.
  WeatherSlot* weather_slot(const std::string& stem, float year) {
    const FileName f = file_name(stem + con::number_text(year).substr(1) + ".DAT");
    auto it = weather.find(f.path);
    if (it == weather.end()) {
      it = weather.emplace(f.path, std::make_unique<WeatherSlot>()).first;
      it->second->file = f;
    }
    return it->second.get();
  }

  void load(WeatherSlot& w) const {
    std::call_once(w.once, [&] {
      try {
        w.year = verda::read_weather(w.file.path);
        checksum(w.file);
      } catch (const InputFault& f) {
        w.fault = fault_text(f, w.file.name);
      } catch (const std::exception& e) {
        w.fault = e.what();
      }
    });
  }

  const WeatherOf& weather_for(const Scenario& s) {
    const Value* dir = s.value(Key::weather_dir);
    const Value& site = need(s, Key::site);
    const Value& year = need(s, Key::year);
    auto key = std::make_tuple(dir, &site, &year);
    auto it = weather_of.find(key);
    if (it != weather_of.end()) return it->second;
    const std::string stem = (fs::path(dir ? dir->text : ".") / site.text).string();
    const float y = static_cast<float>(year.number);
    WeatherOf w{weather_slot(stem, y), weather_slot(stem, y + 1),
                site.text + con::number_text(y).substr(1)};
    load(*w.year);
    if (!w.year->year) fail(s, Key::site, w.year->fault);
    return weather_of.emplace(key, std::move(w)).first->second;
  }

  RecordFile& record_file(const Scenario& s, Key file_key, int lines) {
    const FileName f = file_name(need(s, file_key).text);
    auto it = records.find(f.path);
    if (it != records.end()) return it->second;
    try {
      RecordFile r;
      r.names = verda::record_names(f.path, lines);
      checksum(f);
      return records.emplace(f.path, std::move(r)).first->second;
    } catch (const InputFault& e) {
      fail(s, file_key, fault_text(e, f.name));
    }
  }

  // The record a crop or soil key names: its number, or the one record whose
  // name it is (case aside).
  int record_number(const Scenario& s, Key key, const RecordFile& file, const char* what) const {
    const Value& v = need(s, key);
    const int count = static_cast<int>(file.names.size()) - 1;
    if (v.type != Type::text) {
      if (!(v.number >= 1 && v.number <= count))
        fail(s, key, std::string(name_of(key)) + " " + shown(v) + " is not a record of the " +
                         what + " file, which holds " + std::to_string(count));
      return static_cast<int>(v.number);
    }
    auto same = [](const std::string& a, const std::string& b) {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
          return false;
      return true;
    };
    int found = 0;
    for (int k = 1; k <= count; ++k)
      if (same(file.names[static_cast<std::size_t>(k)], v.text)) {
        if (found) fail(s, key, "several records of the " + std::string(what) + " file are named " +
                                     shown(v) + ": give its number");
        found = k;
      }
    if (!found) {
      std::string names;
      for (int k = 1; k <= count; ++k)
        names += (k > 1 ? "; " : "") + std::to_string(k) + " " + file.names[static_cast<std::size_t>(k)];
      fail(s, key, "no record of the " + std::string(what) + " file is named " + shown(v) +
                       " (" + names + ")");
    }
    return found;
  }

  // A record of a crop or soil file, read and checked once.
  template <class Record, class Read, class Fault>
  const Record* record(const Scenario& s, Key file_key, Key key, int lines, const char* what,
                       std::map<int, Record> RecordFile::*cache, Read read, Fault fault) {
    RecordFile& file = record_file(s, file_key, lines);
    const int k = record_number(s, key, file, what);
    std::map<int, Record>& records = file.*cache;
    auto it = records.find(k);
    if (it != records.end()) return &it->second;
    const FileName f = file_name(need(s, file_key).text);
    Record r;
    try {
      r = read(f.path, static_cast<float>(k));
    } catch (const InputFault& e) {
      fail(s, key, fault_text(e, f.name));
    }
    const std::string why = fault(r);
    if (!why.empty()) fail(s, key, std::string(what) + " " + name_of_record(r) + " cannot be used: " + why);
    return &records.emplace(k, std::move(r)).first->second;
  }

  static const std::string& name_of_record(const CropParameters& c) { return c.CROPNAME; }
  static const std::string& name_of_record(const SoilParameters& p) { return p.SOILNAME; }

  const CropParameters* crop(const Scenario& s) {
    const auto key = std::make_pair(&need(s, Key::crop_file), &need(s, Key::crop));
    auto it = crop_of.find(key);
    if (it != crop_of.end()) return it->second;
    const CropParameters* c = record(s, Key::crop_file, Key::crop, verda::CROP_LINES, "crop",
                                     &RecordFile::crops, verda::read_crop, verda::crop_fault);
    return crop_of.emplace(key, c).first->second;
  }

  const SoilParameters* soil(const Scenario& s) {
    const auto key = std::make_pair(&need(s, Key::soil_file), &need(s, Key::soil));
    auto it = soil_of.find(key);
    if (it != soil_of.end()) return it->second;
    const SoilParameters* p = record(s, Key::soil_file, Key::soil, verda::SOIL_LINES, "soil",
                                     &RecordFile::soils, verda::read_soil, verda::soil_fault);
    return soil_of.emplace(key, p).first->second;
  }

  float number(const Scenario& s, Key key) const {
    return static_cast<float>(need(s, key).number);
  }

  // Everything checked; the values as the dialogue takes the answers.
  Resolved resolve(const Scenario& s) {
    Resolved r;
    const Value& psopt = need(s, Key::PSOPT);
    if (psopt.number != 1 && psopt.number != 2) fail(s, Key::PSOPT, "PSOPT must be 1 or 2");
    r.PSOPT = psopt.number == 1 ? "1" : "2";
    r.m.PS = *verda::answers::production(psopt.number);
    const bool ps2 = r.m.PS == verda::Production::PS2;
    for (Key k : {Key::crop_file, Key::crop, Key::PLANTDAY, Key::SEED, Key::MORT}) need(s, k);
    if (ps2)
      for (int k = 0; k < KEY_COUNT; ++k)
        if (info(static_cast<Key>(k)).ps2 && info(static_cast<Key>(k)).required)
          need(s, static_cast<Key>(k));

    // A station's year is METDAILY's, always of 365 days; it is made when the
    // first of the station's scenarios runs, and a station METDAILY stops on
    // is a scenario that cannot run, not an error of the study.
    float NDAYS = metdaily::NDAYS;
    if (!s.station) {
      r.weather = &weather_for(s);
      r.year = number(s, Key::year);
      NDAYS = r.weather->year->year->NDAYS;
    }
    r.crop = crop(s);
    r.soil = ps2 ? soil(s) : &NO_SOIL;

    Management& m = r.m;
    m.PLANTDAY = number(s, Key::PLANTDAY);
    m.SEED = number(s, Key::SEED);
    m.MORT = number(s, Key::MORT);
    if (ps2) {
      m.ECe = number(s, Key::ECe);
      m.PSIint = number(s, Key::PSIint);
      m.ASSC = number(s, Key::ASSC);
      m.SSint = number(s, Key::SSint);
      m.ZTint = number(s, Key::ZTint);
      m.ECwg = number(s, Key::ECwg);
      const std::string& mode = need(s, Key::WTMODE).text;
      if (mode != "F" && mode != "f" && mode != "V" && mode != "v")
        fail(s, Key::WTMODE, "WTMODE must be \"F\" (fixed) or \"V\" (variable), not " +
                                 shown(need(s, Key::WTMODE)));
      m.WTMODE = verda::water_table(mode);
      if (const Value* f = s.value(Key::FALLOW)) m.FALLOW = f->boolean;
    }
    // The dialogue takes the planting day as typed, in double precision.
    const double plantday = need(s, Key::PLANTDAY).number;
    if (!verda::answers::planting_day_within(plantday, NDAYS))
      fail(s, Key::PLANTDAY, "PLANTDAY must lie within 1 to " + number_text(NDAYS) + ", not " +
                                 shown(need(s, Key::PLANTDAY)));
    if (auto refusal = verda::answers::refusal(m, NDAYS, *r.soil)) {
      const Key key = *find_key(refusal->name);
      fail(s, key, refusal->reason + ", not " + shown(need(s, key)));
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
            throw ScenarioError(study.located(where, study.where(s) + ": " + refusal->reason), key, s.id);
          }
          verda::answers::add_application(m, day, amount, ec);
        }
        m.NIRR = static_cast<float>(irrigation->schedule.size());
      }
    }
    return r;
  }

  // The next year's weather, read when a season first crosses into it.
  const WeatherYear& next_year(WeatherSlot& w) const {
    load(w);
    if (!w.year) throw std::runtime_error(w.fault);
    return *w.year;
  }
};

Seasons::Seasons(const Study& study) : impl_(std::make_unique<Impl>(study)) {}
Seasons::~Seasons() = default;

void Seasons::check(const Scenario& s) { impl_->resolve(s); }

std::vector<std::string> Seasons::input_paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, slot] : impl_->weather) paths.push_back(path);
  for (const auto& [path, file] : impl_->records) paths.push_back(path);
  if (const Region* region = impl_->study.region())
    for (const Region::File& f : region->files()) paths.push_back(f.path);
  return paths;
}

std::map<std::string, std::string> Seasons::checksums() const {
  std::lock_guard lock(impl_->sums_mutex);
  std::map<std::string, std::string> sums = impl_->sums;
  if (const Region* region = impl_->study.region())
    for (const Region::File& f : region->files()) sums[f.name] = f.sha256;
  return sums;
}

namespace {

Outcome outcome_of(verda::Outcome o) {
  switch (o) {
    case verda::Outcome::Matured: return Outcome::matured;
    case verda::Outcome::LowTemperature: return Outcome::stop1;
    case verda::Outcome::YearOnField: return Outcome::stop2;
    case verda::Outcome::ZeroTranspiration: return Outcome::stop3;
    case verda::Outcome::Wetness: return Outcome::stop4;
    case verda::Outcome::Drowned: return Outcome::stop5;
    default: return Outcome::error;
  }
}

// The stop's message: the first lines of its (last) screen, up to the first
// row left blank, with the blanks between the words made single.
std::string stop_message(const verda::Page& page) {
  std::string message;
  int last_row = 0;
  for (std::size_t i = 0; i < page.steps.size(); ++i) {
    const verda::Page::Step& s = page.steps[i];
    if (s.op == verda::Page::Op::Clear) {
      message.clear();
      last_row = 0;
    } else if (s.op == verda::Page::Op::Locate) {
      if (last_row > 0 && s.row > last_row + 1) {
        // The first block of this screen is complete; a later screen would
        // start again with a clear.
        bool later_clear = false;
        for (std::size_t j = i; j < page.steps.size(); ++j)
          later_clear = later_clear || page.steps[j].op == verda::Page::Op::Clear;
        if (!later_clear) break;
      }
      last_row = s.row;
    } else if (s.op == verda::Page::Op::Text && last_row > 0) {
      message += ' ';
      message += s.text;
    }
  }
  std::string single;
  for (char c : message)
    if (c != ' ' || (!single.empty() && single.back() != ' ')) single += c;
  while (!single.empty() && single.back() == ' ') single.pop_back();
  return single;
}

}  // namespace

ScenarioOutput Seasons::run(const Scenario& s, RowWriter* daily, bool report) const {
  Impl& impl = *impl_;
  const Resolved r = impl.resolve(s);
  const Region* region = impl.study.region();
  const RegionStation* station = s.station ? &region->station(*s.station) : nullptr;
  RowValues v;
  v.scenario = &s;
  v.year = r.year;
  v.station = station;
  v.crop = r.crop->CROPNAME;
  v.soil = r.soil->SOILNAME;
  v.PSOPT = r.PSOPT == "1" ? 1 : 2;
  // The site text of the row and of the report.
  std::string site;
  if (station) {
    if (station->found) site = station->record.SNAME;
    v.site = site;
  } else {
    site = r.weather->SITEYEAR;
    v.site = impl.need(s, Key::site).text;
  }

  ScenarioOutput out;
  std::string message;
  try {
    Totals t;
    verda::NextYear next_year;
    const WeatherYear* year = nullptr;
    if (station) {
      const StationWeather& w = region->weather(*s.station);
      if (!w.error.empty()) throw std::runtime_error(w.error);
      year = &w.year;
      next_year = [year]() -> const WeatherYear& { return *year; };
    } else {
      WeatherSlot& next = *r.weather->next;
      year = &*r.weather->year->year;
      next_year = [&impl, &next]() -> const WeatherYear& { return impl.next_year(next); };
    }
    Row row(daily_columns().size());  // a daily row, made again every day
    verda::Season season(*year, *r.crop, *r.soil, r.m, next_year);
    const verda::Outcome o = season.run([&](const State& S, verda::Outcome day) {
      if (day != verda::Outcome::Growing && day != verda::Outcome::Matured) return;
      add_day(t, S);
      if (daily) {
        v.S = &S;
        daily_row(row, v);
        daily->add(row);
      }
    });
    const State& S = season.state();
    if (report || o != verda::Outcome::Matured) {
      const verda::Page page = verda::end_page(r.PSOPT, site, S, o);
      if (report) {
        out.report = verda::plain_text(page);
        // The next screen's clear ends the last line of a stop screen.
        if (!out.report.empty() && out.report.back() != '\n') out.report += '\n';
      }
      if (o != verda::Outcome::Matured) message = stop_message(page);
    }
    out.outcome = outcome_of(o);
    v.S = &S;
    v.totals = &t;
    v.outcome = out.outcome;
    v.message = message;
    out.summary = summary_row(impl.study, v);
  } catch (const std::exception& e) {
    // A fault of a file the season read names it as the study does.
    message = e.what();
    if (const auto* f = dynamic_cast<const InputFault*>(&e)) {
      auto it = impl.weather.find(f->file);
      message = fault_text(*f, it != impl.weather.end() ? it->second->file.name : f->file);
    }
    if (daily) daily->clear();
    out = {};
    out.outcome = Outcome::error;
    out.report = message + "\n";
    v.S = nullptr;
    v.totals = nullptr;
    v.outcome = Outcome::error;
    v.message = message;
    out.summary = summary_row(impl.study, v);
  }
  return out;
}

}  // namespace study
