/*
 * Defines the columns of the study's summary and daily tables and fills their rows. Two fixed
 * tables, SUMMARY and DAILY, pair a column's description with the function that reads its value
 * from a RowValues. The header functions and the row functions walk the same table under the same
 * in_study test, which keeps cells under their headings. The summary walk also inserts the varied
 * keys and labels, which depend on the study. A column left out of a study is missing from header
 * and row alike, while a column whose values one row lacks stays and gives an empty cell there.
 */
#include "study/run/columns.h"

#include "study/inputs/numbers.h"

namespace study {
namespace {

using V = RowValues;
using verda::ix;

// One column and the way to its value. The getter is a plain function pointer, so the lambdas in
// the tables can capture nothing: whatever a cell needs must be reachable from the RowValues. Call
// getters through cell(), which first checks that the simulation state they follow is there.
struct Entry {
  Column column;
  Cell (*get)(const V&);  // called only when the row has the column's values
};

// Narrows a sum or quotient worked out in double to the float a cell holds, so the rounding
// happens once, at the end.
Cell number(double v) { return static_cast<float>(v); }
// Copies the characters, so the cell doesn't depend on the text the view points into.
Cell text(std::string_view v) { return std::string(v); }
// The given year moved on by the state's NEWYEAR: a year given as 1999 with NEWYEAR at 1 yields
// 2000. Without a given year the cell is empty. It follows v.S unchecked, which holds because both
// columns using it have Source::season.
Cell year_of(const V& v) {
  return v.year ? whole(*v.year + v.S->NEWYEAR) : Cell{};
}
// The summary's weights, leaf area and ECe are those of the last crop day
// whose records exist (0 before any).
int last(const V& v) { return v.totals->days; }
// The station's record, or null when the lookup did not find it. The test matters because a failed
// lookup in a region still fills the record, with the terminating one, whose name and position
// must not be reported as the station's. v.station itself must be set, as the station columns
// appear only in studies with a region.
const climba::Station* found(const V& v) {
  return v.station->found ? &v.station->record : nullptr;
}

// Yield as it is quoted: the dry weight with its moisture.
Cell fresh_yield(const V& v) {
  // The key is optional; without it there is no moisture to quote the yield at and the cell stays
  // empty.
  const Value* w = v.scenario->value(Key::yield_moisture);
  if (!w) return {};
  // The moisture is a fraction of the fresh weight, so dry weight is the remaining 1 − moisture of
  // it: 8600 kg/ha dry at 0.14 gives 8600 / 0.86 = 10000 kg/ha. The division runs in double and is
  // narrowed by number().
  return number(static_cast<double>(v.S->SSODAY[last(v)]) / (1 - w->number));
}

// The schedule's water of the crop days after the last one with records.
Cell irrigation_lost(const V& v) { return number(verda::irrigation_after(*v.S, last(v))); }

constexpr const char* KG = "kg dry matter/ha";
constexpr const char* SALT_UNIT = "58.4 × mS/cm × cm";

// The order here is the order of the columns in the summary. The entry called "name" is also an
// anchor: each_summary_column puts the labels and varied keys straight after it, so renaming or
// removing it would drop them. An entry's Source decides both whether a study has the column and
// whether a row has a value for it, so a getter that follows v.S or v.totals must carry a source
// that cell() guards. Values divided by last(v), or meaningful only after a recorded day, test
// last(v) > 0 first.
const Entry SUMMARY[] = {
    {{"scenario", "", "id", Kind::integer, Source::scenario},
     [](const V& v) -> Cell { return v.scenario->id; }},
    {{"sequence", "", "the sequence of seasons it belongs to, numbered from 1", Kind::integer, Source::sequence},
     [](const V& v) -> Cell { return v.scenario->sequence; }},
    {{"season", "", "its season in the sequence, from 1", Kind::integer, Source::sequence},
     [](const V& v) -> Cell { return static_cast<std::int64_t>(v.scenario->season); }},
    {{"name", "", "name", Kind::text, Source::scenario},
     [](const V& v) { return text(v.scenario->name); }},
    {{"site", "", "the site as given; in a regional study the station's name",
      Kind::text, Source::scenario},
     [](const V& v) { return text(v.site); }},
    {{"year", "", "the year as given; empty in a regional study", Kind::real, Source::scenario},
     [](const V& v) { return v.year ? Cell(*v.year) : Cell{}; }},
    {{"station", "", "the station's record number", Kind::integer, Source::station},
     [](const V& v) { return whole(v.station->RNO); }},
    {{"station_name", "", "the station's name from STATIONS", Kind::text, Source::station},
     [](const V& v) { return found(v) ? text(found(v)->SNAME) : Cell{}; }},
    {{"LAT", "degrees north", "the station's latitude", Kind::real, Source::station},
     [](const V& v) { return found(v) ? Cell(found(v)->LAT) : Cell{}; }},
    {{"LON", "degrees east", "the station's longitude", Kind::real, Source::station},
     [](const V& v) { return found(v) ? Cell(found(v)->LON) : Cell{}; }},
    {{"ALT", "m", "the station's altitude", Kind::real, Source::station},
     [](const V& v) { return found(v) ? Cell(found(v)->ALT) : Cell{}; }},
    {{"PLANTDAY", "day of the year", "the day the planting window chose", Kind::optional_integer,
      Source::plant},
     [](const V& v) { return whole(v.S->PLANTDAY); }},
    {{"crop", "", "the crop record's name", Kind::text, Source::scenario},
     [](const V& v) { return text(v.crop); }},
    {{"soil", "", "the soil record's name (empty in PS1)", Kind::text, Source::scenario},
     [](const V& v) { return text(v.soil); }},
    {{"PSOPT", "", "production situation, 1 or 2", Kind::integer, Source::scenario},
     [](const V& v) -> Cell { return v.PSOPT; }},
    {{"outcome", "", "matured, stop1 ... stop5 or error", Kind::text, Source::scenario},
     [](const V& v) { return text(outcome_name(v.outcome)); }},
    {{"message", "", "the stop's text or the error; empty when matured",
      Kind::text, Source::scenario},
     [](const V& v) { return text(v.message); }},
    {{"NCYCLE", "d", "crop days: the last crop day, or the one it stopped on",
      Kind::optional_integer, Source::season},
     [](const V& v) { return whole(v.S->CROPDAY); }},
    {{"DAY", "d", "day of the year of that crop day", Kind::optional_integer, Source::season},
     [](const V& v) { return whole(v.S->DAY); }},
    {{"YEAR", "–", "year of that crop day (empty in a regional study)",
      Kind::optional_integer, Source::season},
     year_of},
    {{"LAImax", "m²/m²", "largest leaf area index of the days with records",
      Kind::real, Source::season},
     [](const V& v) -> Cell { return v.totals->LAImax; }},
    {{"LIVSLEAF", KG, "living leaves", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->LIVSDAY[last(v)]; }},
    {{"SLEAF", KG, "leaves", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->SLEAFDAY[last(v)]; }},
    {{"SROOT", KG, "roots", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->SROOTDAY[last(v)]; }},
    {{"SSTEM", KG, "stems", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->SSTEMDAY[last(v)]; }},
    {{"SSO", KG, "storage organs", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->SSODAY[last(v)]; }},
    {{"TDM", KG, "total dry matter", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->TDMDAY[last(v)]; }},
    {{"SSOfresh", "kg/ha at yield_moisture", "storage organs at the moisture yield_moisture: SSO / (1 − yield_moisture); "
      "empty without that key", Kind::real, Source::season},
     fresh_yield},
    {{"CFWATER", "–", "mean water correction factor over the days with records",
      Kind::real, Source::season},
     [](const V& v) { return last(v) > 0 ? number(v.totals->CFWATER / last(v)) : Cell{}; }},
    {{"ECefinal", "mS/cm", "ECe of the root zone on the last day with records",
      Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->ECEDAY[last(v)]; }},
    {{"PREC", "cm", "rain", Kind::real, Source::season},
     [](const V& v) { return number(v.totals->PREC); }},
    {{"IRR", "cm", "net irrigation", Kind::real, Source::ps2},
     [](const V& v) { return number(v.totals->IRR); }},
    {{"NIRR", "–", "irrigation applications, scheduled and by the rule",
      Kind::optional_integer, Source::rule},
     [](const V& v) { return whole(v.S->NIRR); }},
    {{"IRRrefill", "cm", "the rule's net applications, before the leaching fraction",
      Kind::real, Source::rule},
     [](const V& v) -> Cell { return v.S->IRRrefill; }},
    {{"LF", "–", "the rule's leaching fraction", Kind::real, Source::rule},
     [](const V& v) { return v.S->RULED ? Cell(v.S->RULE.LF) : Cell{}; }},
    {{"IRRlost", "cm", "scheduled irrigation of crop days after the season ended",
      Kind::real, Source::schedule},
     irrigation_lost},
    {{"EVSA", "cm", "soil evaporation", Kind::real, Source::ps2},
     [](const V& v) { return number(v.totals->EVSA); }},
    {{"TRA", "cm", "transpiration", Kind::real, Source::ps2},
     [](const V& v) { return number(v.totals->TRA); }},
    {{"TRPOT", "cm", "potential transpiration", Kind::real, Source::season},
     [](const V& v) { return number(v.totals->TRPOT); }},
    {{"RUNOFF", "cm", "surface runoff", Kind::real, Source::ps2},
     [](const V& v) { return number(v.totals->RUNOFF); }},
    {{"PERCOL", "cm", "percolation to the groundwater (<= 0)", Kind::real, Source::ps2},
     [](const V& v) { return number(v.totals->PERCOL); }},
    {{"CAPRISE", "cm", "capillary rise from the water table (>= 0)", Kind::real, Source::ps2},
     [](const V& v) { return number(v.totals->CAPRISE); }},
    {{"SUBSOIL", "cm", "water of the soil the deepening root zone takes in",
      Kind::real, Source::ps2},
     [](const V& v) { return number(v.totals->SUBSOIL); }},
    {{"LAYER", "cm", "water the drying surface layer adds to what is offered for infiltration",
      Kind::real, Source::ps2},
     [](const V& v) { return number(v.totals->LAYER); }},
    // The water and salt held need a day with records.
    {{"WATERint", "cm", "water of the root zone and the surface storage at the start",
      Kind::real, Source::ps2},
     [](const V& v) { return last(v) > 0 ? Cell(v.totals->WATERint) : Cell{}; }},
    {{"WATER", "cm", "the same after the last day with records", Kind::real, Source::ps2},
     [](const V& v) { return last(v) > 0 ? Cell(v.totals->WATER) : Cell{}; }},
    {{"SALTint", SALT_UNIT, "salt of the root zone at the start", Kind::real, Source::ps2},
     [](const V& v) { return last(v) > 0 ? Cell(v.totals->SALTint) : Cell{}; }},
    {{"SALT", SALT_UNIT, "the same after the last day with records", Kind::real, Source::ps2},
     [](const V& v) { return last(v) > 0 ? Cell(v.totals->SALT) : Cell{}; }},
    {{"DSALT", SALT_UNIT, "the season's change of salt", Kind::real, Source::ps2},
     [](const V& v) { return last(v) > 0 ? number(v.totals->DSALT) : Cell{}; }},
};

// A daily row is the end of its crop day d.
int d(const V& v) { return ix(v.S->CROPDAY); }

// The order here is the order of the daily columns. Some getters read arrays by crop day through
// d(v), but rain is read by day of the year. Others, such as PSI, THETA and TRA, read the state's
// current value, so a row has to be taken while the state still stands at the end of that crop
// day; taken later, it would mix two days.
const Entry DAILY[] = {
    {{"scenario", "", "id", Kind::integer, Source::scenario},
     [](const V& v) -> Cell { return v.scenario->id; }},
    {{"sequence", "", "the sequence of seasons it belongs to, numbered from 1", Kind::integer, Source::sequence},
     [](const V& v) -> Cell { return v.scenario->sequence; }},
    {{"season", "", "its season in the sequence, from 1", Kind::integer, Source::sequence},
     [](const V& v) -> Cell { return static_cast<std::int64_t>(v.scenario->season); }},
    {{"CROPDAY", "d", "crop day, 1 on the planting day", Kind::integer, Source::season},
     [](const V& v) { return whole(v.S->CROPDAY); }},
    {{"YEAR", "–", "year (empty in a regional study)", Kind::optional_integer, Source::season},
     year_of},
    {{"DAY", "d", "day of the year", Kind::integer, Source::season},
     [](const V& v) { return whole(v.S->DAY); }},
    {{"RELDEV", "–", "relative development at the end of the day", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->RELDEV; }},
    {{"LAI", "m²/m²", "leaf area index", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->LAIDAY[d(v)]; }},
    {{"SLEAF", "kg/ha", "dry weight of the leaves", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->SLEAFDAY[d(v)]; }},
    {{"LIVSLEAF", "kg/ha", "dry weight of the living leaves", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->LIVSDAY[d(v)]; }},
    {{"SROOT", "kg/ha", "dry weight of the roots", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->SROOTDAY[d(v)]; }},
    {{"SSTEM", "kg/ha", "dry weight of the stems", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->SSTEMDAY[d(v)]; }},
    {{"SSO", "kg/ha", "dry weight of the storage organs", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->SSODAY[d(v)]; }},
    {{"TDM", "kg/ha", "total dry matter", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->TDMDAY[d(v)]; }},
    {{"PSI", "hPa", "matric suction of the root zone", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->PSI; }},
    {{"THETA", "volume fraction", "moisture of the root zone", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->THETA; }},
    {{"EQRD", "cm", "equivalent rooting depth", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->EQRD; }},
    {{"ZT", "cm", "water-table depth", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->ZT; }},
    {{"SS", "cm", "surface storage", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->SS; }},
    {{"CFWATER", "–", "water correction factor (1 in PS1)", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->CFWDAY[d(v)]; }},
    {{"PREC", "cm/d", "rain", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->PREC[ix(v.S->DAY)]; }},
    {{"IRR", "cm/d", "net irrigation", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->IRR[d(v)]; }},
    {{"EVSA", "cm/d", "soil evaporation", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->EVSA; }},
    {{"TRA", "cm/d", "transpiration", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->TRA; }},
    {{"TRPOT", "cm/d", "potential transpiration", Kind::real, Source::season},
     [](const V& v) -> Cell { return v.S->TRPOT; }},
    {{"RUNOFF", "cm/d", "surface runoff", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->RUNOFF; }},
    {{"PERCOL", "cm/d", "percolation to the groundwater (<= 0)", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->PERCOL; }},
    {{"CAPRISE", "cm/d", "capillary rise from the water table (>= 0)", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->CAPRISE; }},
    {{"RULEIRR", "cm/d", "the part of IRR the irrigation rule applied", Kind::real, Source::rule},
     [](const V& v) -> Cell { return v.S->RULEIRR[d(v)]; }},
    {{"ECsw", "mS/cm", "EC of the soil solution", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->ECsw; }},
    {{"ECe", "mS/cm", "EC of the saturation extract", Kind::real, Source::ps2},
     [](const V& v) -> Cell { return v.S->ECEDAY[d(v)]; }},
};

// The cell of a column: none where the row lacks the column's values.
inline Cell cell(const Entry& e, const V& v) {
  const Source s = e.column.source;
  // These sources read the simulation state, and a row may have none, for instance a scenario that
  // ended in an error before its season. Such a row still gets its id, names, outcome and message,
  // since those sources pass through. This test must come before the next one, which follows v.S.
  if ((s == Source::season || s == Source::ps2 || s == Source::rule || s == Source::plant ||
       s == Source::schedule) && !v.S)
    return {};
  // Water, rule and schedule values belong to PS2 only. In a study mixing both situations the PS1
  // rows leave these cells empty instead of showing zeros that look like results. Source::plant is
  // not listed, so PLANTDAY is still given in PS1.
  if ((s == Source::ps2 || s == Source::rule || s == Source::schedule) && v.S->PS != verda::Production::PS2)
    return {};
  // Season getters of the summary also follow v.totals, which is not tested here: a summary row
  // that has a state must have its totals too.
  return e.get(v);
}

// Takes the table by reference to an array, so its length N is deduced and an added entry needs no
// count changed elsewhere.
template <std::size_t N>
std::vector<Column> columns_of(const Entry (&table)[N]) {
  std::vector<Column> c;
  for (const Entry& e : table) c.push_back(e.column);
  return c;
}

// Keys with a column of their own in summary.csv, not repeated among the
// varied ones.
bool own_column(Key k) {
  // A key listed here must have its entry in SUMMARY; otherwise, when varied, its values would
  // appear nowhere in the summary.
  return k == Key::site || k == Key::year || k == Key::crop || k == Key::soil || k == Key::PSOPT;
}

// Judges by the key's declared type alone, so it is false for a key that is a table; the overload
// below looks at the value for those.
bool is_number(Key k) { return info(k).type == Type::number || info(k).type == Type::whole; }
// A varied value: a number, or a varied entry of a table that is one.
bool is_number(Key k, const Value& v) {
  // Entries of one table key can differ in type, so the value decides there; for other keys the
  // declared type is enough.
  return info(k).type == Type::table ? v.type == Type::number : is_number(k);
}

// The short label of a varied schedule: its place in the [vary] list, its
// applications and their sum ("#2: 8 applications, 48 cm"), a text to group
// by where the schedule itself is a long list.
std::string schedule_label(const Value& v, std::size_t index) {
  // Summed in double and narrowed only for printing, so that the rounding of many small amounts
  // does not show up in the label.
  double total = 0;
  for (const Application& a : v.schedule) total += a.amount;
  const std::size_t n = v.schedule.size();
  // The index counts from 0 and the label from 1. A first schedule with a single application of 5
  // cm reads "#1: 1 application, 5 cm"; an empty schedule takes the plural, with a sum of 0. The
  // place in the list keeps two schedules apart that have the same count and sum.
  return "#" + std::to_string(index + 1) + ": " + std::to_string(n) +
         (n == 1 ? " application, " : " applications, ") +
         number_text(static_cast<float>(total)) + " cm";
}

// Kept out of SUMMARY because its presence depends on the number of [[scenario]] tables, which no
// Source expresses.
const Column TABLE_NAME{"scenario_name", "",
                        "the name of the scenario's [[scenario]] table, without the varied values "
                        "(only in a study of two or more)",
                        Kind::text, Source::scenario};
const Column SCHEDULE_LABEL{"irrigation_label", "",
                            "a short label of the varied irrigation: its place in the [vary] "
                            "list, its applications and their net sum (only when irrigation is "
                            "varied)",
                            Kind::text, Source::scenario};

// Visits the columns of a study's summary.csv in order: entry(e) for the
// table's, varied(key, index among the varied keys) for the others, and
// label(column, index among the varied keys, or none) for the labels of
// [[scenario]] tables and of a varied schedule.
// Whether a study's files have the columns of a source: some only in the
// studies whose values give them.
bool in_study(Source s, const Study& study) {
  // Decides for a whole study, where cell() decides for one row. The header and row functions must
  // both ask it, with the same study, or cells would slip under the wrong headings.
  switch (s) {
    case Source::station: return study.region() != nullptr;
    case Source::rule: return study.gives(Key::irrigate);
    // Either way of giving irrigation can leave applications after the season's end, so the column
    // appears with the rule as well as with a plain schedule.
    case Source::schedule: return study.gives(Key::irrigate) || study.gives(Key::irrigation);
    case Source::plant: return study.gives(Key::plant);
    case Source::sequence: return study.seasons() > 1;
    // Source::ps2 falls here too: a study entirely in PS1 keeps the water columns, with empty
    // cells.
    default: return true;
  }
}

// The one place that fixes the summary's column order. summary_columns and summary_row pass
// different callbacks through it, and each must add exactly one item per call for headings and
// cells to line up. With two tables and the keys site and irrigation varied, "name" is followed by
// scenario_name, the irrigation column and irrigation_label; site is skipped, having its own
// column.
template <class Entries, class Varied, class Label>
void each_summary_column(const Study& study, Entries entry, Varied varied, Label label) {
  const std::vector<Key> keys = study.varied_keys();
  for (const Entry& e : SUMMARY) {
    if (!in_study(e.column.source, study)) continue;
    entry(e);
    // What follows in the loop body runs once, right after the "name" column.
    if (std::string_view(e.column.name) != "name") continue;
    // The empty index tells the callback that this label is the table's name and not that of a
    // varied schedule.
    if (study.tables() >= 2) label(TABLE_NAME, std::optional<std::size_t>{});
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // (A window's PLANTDAY has its column too.)
      if (own_column(keys[i]) || (keys[i] == Key::PLANTDAY && study.gives(Key::plant))) continue;
      // The index is the key's place among the varied keys, counting the skipped ones, because the
      // scenario's varied values are stored by that place. With site and irrigation varied,
      // irrigation is visited with 1, not 0.
      varied(keys[i], i);
      if (keys[i] == Key::irrigation) label(SCHEDULE_LABEL, std::optional<std::size_t>{i});
    }
  }
}

}  // namespace

// Gives the fixed columns whatever the study, including those only some studies have. The vector
// is built on the first call and lasts for the program, so the span stays valid.
std::span<const Column> summary_table() {
  static const std::vector<Column> columns = columns_of(SUMMARY);
  return columns;
}

// The two columns that are in neither fixed table, for a caller that needs them without having a
// study.
std::span<const Column> label_columns() {
  static const Column columns[] = {TABLE_NAME, SCHEDULE_LABEL};
  return columns;
}

// The full daily list, regardless of study; the overload taking a study gives the columns its rows
// really have.
std::span<const Column> daily_columns() {
  static const std::vector<Column> columns = columns_of(DAILY);
  return columns;
}

// The headings for this study, in the order summary_row fills them. Varied keys are described from
// the study, so a study varying nothing gets only the table's columns and perhaps scenario_name.
std::vector<Column> summary_columns(const Study& study) {
  std::vector<Column> columns;
  each_summary_column(
      study, [&](const Entry& e) { columns.push_back(e.column); },
      [&](Key k, std::size_t i) {
        // A varied table entry is a number when its first value is one.
        const bool numeric = info(k).type == Type::table
                                 ? study.scenario(1).varied[i]->type == Type::number
                                 : is_number(k);
        // Whole-number keys are declared real as well, matching summary_row, which stores a
        // numeric varied value as a float.
        columns.push_back({study.varied_name(i).c_str(), "", "its value in this scenario",
                           numeric ? Kind::real : Kind::text, Source::scenario});
      },
      [&](const Column& c, std::optional<std::size_t>) { columns.push_back(c); });
  return columns;
}

// Builds one row with the same walk as summary_columns, so cell n belongs to heading n. The study
// must be the one the headings were made from and the scenario one of its own, since varied values
// are found by position.
Row summary_row(const Study& study, const RowValues& v) {
  Row row;
  each_summary_column(
      study, [&](const Entry& e) { row.push_back(cell(e, v)); },
      [&](Key k, std::size_t i) {
        const Value& value = *v.scenario->varied[i];
        // A value that isn't a number, such as a schedule or a name, is written out as text by
        // plain().
        row.push_back(is_number(k, value) ? Cell(static_cast<float>(value.number)) : Cell(plain(value)));
      },
      [&](const Column&, std::optional<std::size_t> i) {
        const Scenario& sc = *v.scenario;
        // With an index the label describes the varied schedule, using its place in the [vary]
        // list, which differs from the index among the varied keys; without one it is the table's
        // name.
        row.push_back(i ? text(schedule_label(*sc.varied[*i], sc.varied_index[*i]))
                        : text(sc.table_name));
      });
  return row;
}

// The headings for daily_row, picked by the same test over the same table; their number is the
// length a row needs.
std::vector<Column> daily_columns(const Study& study) {
  std::vector<Column> columns;
  for (const Entry& e : DAILY)
    if (in_study(e.column.source, study)) columns.push_back(e.column);
  return columns;
}

// Fills a row the caller owns, so one buffer can serve many days. The span must hold at least as
// many cells as daily_columns(study) has columns, as nothing here checks its length. A cell
// without a value is overwritten with an empty one, so nothing of the previous day remains.
void daily_row(std::span<Cell> row, const Study& study, const RowValues& v) {
  // Counts only the columns this study has, so the cells stay contiguous when entries of DAILY are
  // skipped.
  std::size_t i = 0;
  for (const Entry& e : DAILY)
    if (in_study(e.column.source, study)) row[i++] = cell(e, v);
}

}  // namespace study
