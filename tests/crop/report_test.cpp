#include <string>
#include <vector>

#include "simulator/report/screens.h"
#include "tests/crop/crop_fixture.h"
#include "tests/support.h"

using namespace verda;

namespace {

const std::string RULE(79, '-');
const std::string HEADER =
    " DAY     LAI    ECe    LIVSLEAF   SROOT    SSTEM     SSO      TDM   CFWATER";

// Day records that tell the crop days apart: on crop day k the LAI is
// k/100, the weights 10k, 20k, 30k, 40k and 100k, and CFWDAY k itself, so
// that a row's CFWATER column shows the mean crop day it averaged.
class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    S = State{};
    PSOPT = "1";
    S.CROPNAME = "Spring wheat";
    S.PLANTDAY = 100;
    S.NDAYS = 365;
  }
  void cycle(int ncycle) {
    S.CROPDAY = static_cast<float>(ncycle);
    for (int k = 1; k <= ncycle; ++k) {
      S.LAIDAY[k] = k / 100.0f;
      S.LIVSDAY[k] = 10.0f * k;
      S.SROOTDAY[k] = 20.0f * k;
      S.SSTEMDAY[k] = 30.0f * k;
      S.SSODAY[k] = 40.0f * k;
      S.TDMDAY[k] = 100.0f * k;
      S.CFWDAY[k] = static_cast<float>(k);
    }
  }
  // The report's lines, from its first clear screen to its last.
  std::vector<std::string> show() {
    verda::show(report_page(PSOPT, "WAGENI88", S));
    const std::string& t = d.screen.transcript();
    EXPECT_EQ(t.front(), '\f');
    EXPECT_EQ(t.back(), '\f');
    EXPECT_EQ(d.screen.answers_left(), 0u);  // the key was taken
    std::vector<std::string> lines;
    std::string line;
    for (char c : t.substr(1, t.size() - 2)) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    EXPECT_EQ(line, "");  // nothing after the last line end
    return lines;
  }
  // The table rows between the two rules.
  static std::vector<std::string> rows(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    bool in = false;
    for (const auto& l : lines) {
      if (l == RULE) {
        if (in) break;
        in = true;
      } else if (in) {
        out.push_back(l);
      }
    }
    return out;
  }
  static std::string label(const std::string& row) { return row.substr(0, 4); }
  static std::string cfwater(const std::string& row) { return row.substr(65); }
  testing_support::Dialogue d{{""}};
  State S;
  std::string PSOPT;  // the production-situation answer as typed
};

TEST_F(Report, NinetyFiveDaysInPs1) {
  cycle(95);
  const auto lines = show();
  const std::vector<std::string> head = {
      "", " PRODUCTION SITUATION 1: ", " Spring wheat is grown at WAGENI88 from DAY 100 onwards.",
      "", "", HEADER, RULE};
  ASSERT_GE(lines.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), head);
  const auto r = rows(lines);
  ASSERT_EQ(r.size(), 11u);  // crop days 1, 11, ..., 91 and the last day
  EXPECT_EQ(r[0], " 100    0.01    0.00       10       20       30       40      100     1.00");
  EXPECT_EQ(r[1], " 110    0.11    0.00      110      220      330      440     1100    15.50");
  EXPECT_EQ(cfwater(r[8]), "    85.50");  // days 81 to 90
  EXPECT_EQ(r[9], " 190    0.91    0.00      910     1820     2730     3640     9100    92.50");
  EXPECT_EQ(r[10], " 195    0.95    0.00      950     1900     2850     3800     9500    95.00");
  for (const auto& row : r) EXPECT_EQ(row.size(), 74u);
  EXPECT_EQ(lines[lines.size() - 2], RULE);
  EXPECT_EQ(lines.back(), "PRESS ANY KEY TO CONTINUE ");
}

// One crop day: the first table row has nothing to average and is skipped.
TEST_F(Report, OneDayCycleShowsOnlyTheLastRow) {
  cycle(1);
  const auto r = rows(show());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], " 101    0.01    0.00       10       20       30       40      100     1.00");
}

// A short cycle: the first row averages crop days 1 to NCYCLE - 1.
TEST_F(Report, ShortCycleFirstRowAveragesUpToTheLastDay) {
  cycle(5);
  const auto r = rows(show());
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(cfwater(r[0]), "     2.50");
  EXPECT_EQ(label(r[1]), " 105");
  EXPECT_EQ(cfwater(r[1]), "     5.00");
}

struct StepCase {
  int ncycle;
  std::vector<std::string> labels;
  std::string last_table_cfwater;
};

// Up to 209 days every tenth crop day, beyond that every thirtieth.
TEST_F(Report, RowSchedule) {
  const StepCase cases[] = {
      {209,
       {" 100", " 110", " 120", " 130", " 140", " 150", " 160", " 170", " 180", " 190", " 200",
        " 210", " 220", " 230", " 240", " 250", " 260", " 270", " 280", " 290", " 300", " 309"},
       "   204.50"},  // days 201 to 208
      {210, {" 100", " 130", " 160", " 190", " 220", " 250", " 280", " 310"}, "   195.00"},
  };
  for (const StepCase& c : cases) {
    SetUp();
    testing_support::Dialogue fresh{{""}};
    cycle(c.ncycle);
    verda::show(report_page(PSOPT, "WAGENI88", S));
    std::vector<std::string> labels;
    std::string t = fresh.screen.transcript(), row, last_table;
    bool in = false;
    for (char ch : t) {
      if (ch != '\n') {
        row += ch;
        continue;
      }
      if (row == RULE) {
        in = !in;
      } else if (in) {
        labels.push_back(label(row));
        if (labels.size() == c.labels.size() - 1) last_table = row;
      }
      row.clear();
    }
    EXPECT_EQ(labels, c.labels) << c.ncycle;
    EXPECT_EQ(cfwater(last_table), c.last_table_cfwater) << c.ncycle;
    // With 22 rows the report is longer than the screen: its head has
    // scrolled away when the key is asked for; with 8 it has not.
    const auto screens = fresh.screen.screens();
    ASSERT_GE(screens.size(), 2u);
    const std::string& shown = screens[screens.size() - 2];
    EXPECT_NE(shown.find("PRESS ANY KEY TO CONTINUE"), std::string::npos);
    EXPECT_EQ(shown.find("PRODUCTION SITUATION") == std::string::npos, c.labels.size() > 20)
        << c.ncycle;
  }
}

// Planted on day 300 of a 365-day year, 100 days: the labels run on in the
// new year's day numbers.
TEST_F(Report, LabelsAcrossTheYearBoundary) {
  S.PLANTDAY = 300;
  cycle(100);
  std::vector<std::string> labels;
  for (const auto& r : rows(show())) labels.push_back(label(r));
  const std::vector<std::string> expected = {" 300", " 310", " 320", " 330", " 340", " 350",
                                             " 360", "   5", "  15", "  25", "  35"};
  EXPECT_EQ(labels, expected);
}

// After a change of weather year the days past the planting year are
// labelled less the planting year's own length, whatever the new year's.
TEST_F(Report, LabelsUseThePlantingYearsLength) {
  struct Case {
    float ndays_prev, ndays;
    std::vector<std::string> labels;
  } cases[] = {
      {366, 365,
       {" 300", " 310", " 320", " 330", " 340", " 350", " 360", "   4", "  14", "  24", "  34"}},
      {365, 366,
       {" 300", " 310", " 320", " 330", " 340", " 350", " 360", "   5", "  15", "  25", "  35"}},
  };
  for (const Case& c : cases) {
    SetUp();
    testing_support::Dialogue fresh{{""}};
    S.PLANTDAY = 300;
    S.NEWYEAR = 1;
    S.NDAYSprev = c.ndays_prev;
    S.NDAYS = c.ndays;
    cycle(100);
    verda::show(report_page(PSOPT, "WAGENI88", S));
    std::vector<std::string> labels;
    std::string line;
    bool in = false;
    for (char ch : fresh.screen.transcript()) {
      if (ch != '\n') {
        line += ch;
        continue;
      }
      if (line == RULE)
        in = !in;
      else if (in)
        labels.push_back(label(line));
      line.clear();
    }
    EXPECT_EQ(labels, c.labels) << c.ndays_prev;
  }
}

// An answer that is 1 in value but not the text "1" runs PS1 and still shows
// the plot line; the line wraps on the screen.
TEST_F(Report, PlotLineUnlessTheAnswerIsExactlyOne) {
  PSOPT = "1.0";
  S.SOILNAME = "Loam";
  S.PSIint = 100;
  S.NIRR = 2;
  S.IRRTOT = 8;
  S.ECe = 2.5f;
  cycle(20);
  const auto lines = show();
  EXPECT_EQ(lines[1], " PRODUCTION SITUATION 1.0: ");
  EXPECT_EQ(lines[3],
            " The plot is on Loam (PSIinit = 100  cm) and is 2 times irrigated with a NET total "
            "irrigation input of 8 cm water. Initial ECe is  2.5 mS/cm.");
  EXPECT_EQ(lines[6], HEADER);
}

TEST_F(Report, Ps1HasNoPlotLine) {
  cycle(20);
  const auto lines = show();
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[5], HEADER);
  EXPECT_EQ(d.screen.transcript().find("The plot is on"), std::string::npos);
}

// A weight that does not fit its nine places is written in full after "%".
TEST_F(Report, OverflowingDryWeight) {
  cycle(3);
  S.TDMDAY[3] = 1e9f;
  const auto r = rows(show());
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1], " 103    0.03    0.00       30       60       90      120%1000000000     3.00");
}

TEST_F(Report, EceAndWaterColumns) {
  cycle(12);
  S.ECEDAY[11] = 3.456f;
  S.CFWDAY[11] = 0.25f;
  S.CFWDAY[12] = 0.8765f;
  const auto r = rows(show());
  ASSERT_EQ(r.size(), 3u);  // crop day 11 averages itself alone
  EXPECT_EQ(r[0].substr(12, 8), "    0.00");
  EXPECT_EQ(r[1], " 110    0.11    3.46      110      220      330      440     1100     0.25");
  EXPECT_EQ(r[2], " 112    0.12    0.00      120      240      360      480     1200     0.88");
}

}  // namespace
