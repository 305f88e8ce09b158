// The column table of summary.csv and daily.csv: the rows it makes from a
// season's values (PS1, PS2, a season without a day of records, a scenario
// that could not run), the CSV lines of typed cells, and the tables of
// docs/studies.md, which must name the same columns with the same units and
// PS2 notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

#include "study/run/columns.h"

using namespace study;

namespace {

// A row of these cells (built cell by cell: GCC 12 takes a variant copied
// from an initializer list for one read uninitialized).
template <class... T>
Row row_of(T... cells) {
  Row row;
  (row.emplace_back(cells), ...);
  return row;
}

std::string csv(const Row& row) {
  CsvLines lines;
  lines.add(row);
  return lines.text;
}

// ---- CSV lines of typed cells -----------------------------------------------

TEST(CsvLines, EachKindOfCell) {
  const Row row = row_of(std::int64_t{12}, 0.05f, std::monostate{}, std::string("plain"),
                         std::string("a, b"), std::string("say \"x\""), std::string(), -0.0f,
                         std::int64_t{-3});
  EXPECT_EQ(csv(row), "12,0.05,,plain,\"a, b\",\"say \"\"x\"\"\",,-0,-3\n");
}

TEST(CsvLines, RowsLongerThanTheLineBuffer) {
  // 300 numbers of 4 characters and a text of 2000: the line buffer is
  // emptied into the text as it fills.
  Row row;
  for (int i = 0; i < 300; ++i) row.emplace_back(0.25f);
  row.emplace_back(std::string(2000, 'x'));
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "0.25,";
  expected += std::string(2000, 'x') + "\n";
  EXPECT_EQ(csv(row), expected);
  CsvLines lines;
  lines.add(row);
  lines.add(row_of(std::int64_t{1}));
  EXPECT_EQ(lines.text, expected + "1\n");
  lines.clear();
  EXPECT_EQ(lines.text, "");
}

TEST(CsvLines, WholeNumbersAreWrittenAsTheirFloatsWere) {
  // Integers up to 99999 in their digits; from 100000 on, and for fractions
  // and minus zero, the float's shortest form.
  struct Case {
    float value;
    bool integer;
    const char* text;
  };
  for (const Case& c : {Case{88, true, "88"}, Case{1989, true, "1989"}, Case{-5, true, "-5"},
                        Case{99999, true, "99999"}, Case{100000, false, "1e+05"},
                        Case{88.5f, false, "88.5"}, Case{-0.0f, false, "-0"}, Case{0, true, "0"}}) {
    const Cell cell = whole(c.value);
    EXPECT_EQ(std::holds_alternative<std::int64_t>(cell), c.integer) << c.value;
    EXPECT_EQ(csv(row_of(cell)), std::string(c.text) + "\n") << c.value;
  }
}

// ---- Rows from a season's values ----------------------------------------------

struct Scene {
  Study study = Study::parse(
      "[defaults]\nname = \"n\"\nsite = \"S\"\nyear = 88\n[vary]\nSEED = [25]\n"
      "WTMODE = [\"V\"]\nPSOPT = [1]\n",
      "t.toml");
  Scenario scenario = study.scenario(1);
  verda::State S;
  verda::SeasonTotals t;
  RowValues v;

  // Crop day 3 of a season planted on day 100 of 88 that crossed into 89.
  Scene() {
    S.CROPDAY = 3;
    S.DAY = 102;
    S.NEWYEAR = 1;
    S.SSODAY[3] = 1500;
    S.TDMDAY[3] = 4000;
    S.ECEDAY[3] = 2.5f;
    S.PSI = 300;
    t.days = 3;
    t.CFWATER = 2.7;  // three days of 0.9
    t.PREC = 1.25;
    t.IRR = 6;
    t.TRPOT = 0.75;
    t.WATERint = 30;
    t.DSALT = -4;
    v.scenario = &scenario;
    v.site = "S";
    v.year = 88;
    v.crop = "MAIZE";
    v.soil = "CLAY";
    v.PSOPT = 2;
    v.outcome = ScenarioOutcome::stop4;
    v.message = "WET";
    v.S = &S;
    v.totals = &t;
  }

  // The summary row by column name.
  std::map<std::string, std::string> summary() const {
    const std::vector<Column> columns = summary_columns(study);
    const Row row = summary_row(study, v);
    EXPECT_EQ(row.size(), columns.size());
    std::map<std::string, std::string> cells;
    for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i) {
      const std::string c = csv(row_of(row[i]));
      cells[columns[i].name] = c.substr(0, c.size() - 1);
    }
    return cells;
  }
};

TEST(SummaryRow, ColumnsOfAStudyOfSites) {
  const Scene scene;
  std::vector<std::string> names;
  for (const Column& c : summary_columns(scene.study)) names.push_back(c.name);
  names.resize(12);
  // The varied keys after name, but PSOPT, which has its own column; no
  // station columns.
  EXPECT_EQ(names, (std::vector<std::string>{"scenario", "name", "SEED", "WTMODE", "site", "year",
                                              "crop", "soil", "PSOPT", "outcome", "message",
                                              "NCYCLE"}));
  EXPECT_EQ(csv_header(summary_columns(scene.study)).find("station"), std::string::npos);
}

TEST(SummaryRow, ValuesByProductionSituationAndOutcome) {
  Scene scene;
  scene.S.PS = verda::Production::PS2;
  auto ps2 = scene.summary();
  EXPECT_EQ(ps2["scenario"], "1");
  EXPECT_EQ(ps2["SEED"], "25");
  EXPECT_EQ(ps2["WTMODE"], "V");
  EXPECT_EQ(ps2["year"], "88");
  EXPECT_EQ(ps2["PSOPT"], "2");
  EXPECT_EQ(ps2["outcome"], "stop4");
  EXPECT_EQ(ps2["NCYCLE"], "3");
  EXPECT_EQ(ps2["DAY"], "102");
  EXPECT_EQ(ps2["YEAR"], "89");
  EXPECT_EQ(ps2["SSO"], "1500");
  EXPECT_EQ(ps2["CFWATER"], "0.9");
  EXPECT_EQ(ps2["ECefinal"], "2.5");
  EXPECT_EQ(ps2["PREC"], "1.25");
  EXPECT_EQ(ps2["IRR"], "6");
  EXPECT_EQ(ps2["TRPOT"], "0.75");
  EXPECT_EQ(ps2["WATERint"], "30");
  EXPECT_EQ(ps2["DSALT"], "-4");

  // PS1: the PS2 columns are empty, the others as in PS2.
  scene.S.PS = verda::Production::PS1;
  auto ps1 = scene.summary();
  for (const char* c : {"IRR", "EVSA", "TRA", "RUNOFF", "PERCOL", "CAPRISE", "SUBSOIL", "LAYER",
                        "WATERint", "WATER", "SALTint", "SALT", "DSALT"})
    EXPECT_EQ(ps1[c], "") << c;
  for (const char* c : {"NCYCLE", "YEAR", "SSO", "CFWATER", "PREC", "TRPOT"})
    EXPECT_EQ(ps1[c], ps2[c]) << c;

  // A PS2 season stopped before a day with records: no mean and no water or
  // salt held.
  scene.S.PS = verda::Production::PS2;
  scene.t.days = 0;
  auto none = scene.summary();
  for (const char* c : {"CFWATER", "WATERint", "WATER", "SALTint", "SALT", "DSALT"})
    EXPECT_EQ(none[c], "") << c;
  EXPECT_EQ(none["IRR"], "6");
  EXPECT_EQ(none["NCYCLE"], "3");

  // A scenario that could not run: its description and its error, nothing
  // of the season.
  scene.v.S = nullptr;
  scene.v.totals = nullptr;
  scene.v.outcome = ScenarioOutcome::error;
  scene.v.message = "File not found: S89.DAT";
  auto error = scene.summary();
  EXPECT_EQ(error["crop"], "MAIZE");
  EXPECT_EQ(error["message"], "File not found: S89.DAT");
  const std::vector<Column> columns = summary_columns(scene.study);
  for (const Column& c : columns)
    if (c.source == Source::season || c.source == Source::ps2) {
      EXPECT_EQ(error[c.name], "") << c.name;
    }
}

TEST(DailyRow, PS1LeavesTheSoilColumnsEmptyAndAClimatologicalYearHasNoYear) {
  Scene scene;
  scene.S.PS = verda::Production::PS1;
  scene.S.CFWDAY[3] = 1;
  scene.v.year = std::nullopt;
  Row row(daily_columns(scene.study).size());
  daily_row(row, scene.study, scene.v);
  // scenario, CROPDAY, YEAR, DAY, RELDEV, LAI, SLEAF, LIVSLEAF, SROOT, SSTEM,
  // SSO, TDM, PSI, THETA, EQRD, ZT, SS, CFWATER, PREC, IRR, EVSA, TRA, TRPOT,
  // RUNOFF, PERCOL, CAPRISE, ECsw, ECe
  EXPECT_EQ(csv(row), "1,3,,102,0,0,0,0,0,0,1500,4000,,,,,,1,0,,,,0,,,,,\n");
}

// ---- The tables of docs/studies.md ----------------------------------------------

struct DocColumn {
  std::string name, unit;
  bool ps2 = false, regional = false, rule = false, plant = false, sequence = false, schedule = false;
  bool label = false;  // a label column of some studies, outside the table
};

std::vector<std::string> split(const std::string& s, const std::string& by) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (std::size_t next; (next = s.find(by, at)) != std::string::npos; at = next + by.size())
    parts.push_back(s.substr(at, next - at));
  parts.push_back(s.substr(at));
  return parts;
}

std::string trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

std::vector<std::string> backticked(const std::string& s) {
  static const std::regex name("`([^`]+)`");
  std::vector<std::string> names;
  for (std::sregex_iterator it(s.begin(), s.end(), name), end; it != end; ++it)
    names.push_back((*it)[1]);
  return names;
}

// The rows of the column table under `heading` whose first cell names
// columns: a row of several names gives each its unit of the comma-separated
// list, or all the one unit. "(PS2)" marks the row's columns as PS2 only,
// "PS2 but `X`" all but X.
std::vector<DocColumn> documented(const std::string& heading) {
  std::ifstream in(std::string(TEST_SOURCE_DIR) + "/../docs/studies.md");
  std::string line;
  while (std::getline(in, line) && line != heading) {
  }
  std::vector<DocColumn> columns;
  bool table = false;
  while (std::getline(in, line)) {
    if (line.rfind("|", 0) != 0) {
      if (table) break;
      continue;
    }
    table = true;
    std::vector<std::string> cells = split(line, "|");
    // Not the head, nor the row of the varied keys.
    if (cells.size() != 5 || cells[1].size() < 2 || cells[1][1] != '`') continue;
    cells = {trimmed(cells[1]), trimmed(cells[2]), trimmed(cells[3])};
    const std::vector<std::string> names = backticked(cells[0]);
    const std::vector<std::string> units = split(cells[2], ", ");
    const std::size_t but = cells[1].find("PS2 but ");
    const std::vector<std::string> except =
        but == std::string::npos ? std::vector<std::string>{} : backticked(cells[1].substr(but));
    for (std::size_t i = 0; i < names.size(); ++i) {
      DocColumn c;
      c.name = names[i];
      c.unit = units.size() == names.size() ? units[i] : cells[2];
      c.ps2 = cells[1].find("(PS2)") != std::string::npos ||
              (but != std::string::npos &&
               std::find(except.begin(), except.end(), c.name) == except.end());
      c.regional = cells[1].rfind("only in a regional study", 0) == 0;
      c.label = cells[1].rfind("only in a study of two or more", 0) == 0 ||
                cells[1].rfind("only when `irrigation` is varied", 0) == 0;
      c.rule = cells[1].rfind("only in a study with an irrigation rule", 0) == 0;
      c.plant = cells[1].rfind("only in a study with a planting window", 0) == 0;
      c.sequence = cells[1].rfind("only in a study of seasons in sequence", 0) == 0;
      c.schedule = cells[1].rfind("only in a study with irrigation (", 0) == 0;
      columns.push_back(c);
    }
  }
  return columns;
}

void expect_documented(const std::string& heading, std::span<const Column> table,
                       bool labels = false) {
  std::vector<DocColumn> doc = documented(heading);
  std::erase_if(doc, [&](const DocColumn& c) { return c.label != labels; });
  ASSERT_EQ(doc.size(), table.size()) << heading;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const Column& c = table[i];
    EXPECT_EQ(doc[i].name, c.name) << heading << " column " << i;
    EXPECT_EQ(doc[i].unit, c.unit) << heading << " " << c.name;
    EXPECT_EQ(doc[i].ps2, c.source == Source::ps2) << heading << " " << c.name;
    EXPECT_EQ(doc[i].regional, c.source == Source::station) << heading << " " << c.name;
    EXPECT_EQ(doc[i].rule, c.source == Source::rule) << heading << " " << c.name;
    EXPECT_EQ(doc[i].plant, c.source == Source::plant) << heading << " " << c.name;
    EXPECT_EQ(doc[i].sequence, c.source == Source::sequence) << heading << " " << c.name;
    EXPECT_EQ(doc[i].schedule, c.source == Source::schedule) << heading << " " << c.name;
  }
}

TEST(DocumentedColumns, SummaryAndDailyTablesFollowTheColumnTable) {
  expect_documented("### summary.csv", summary_table());
  expect_documented("### daily.csv", daily_columns());
  expect_documented("### summary.csv", label_columns(), true);
}

}  // namespace
