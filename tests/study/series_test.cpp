// A study on a daily series: the year a factor (one scenario per year, named
// year=YYYY), each year's seasons those of the same weather given as VERDA's
// yearly file, a season that crosses the end of a year going on in the next
// one, and the faults of [defaults.weather] series.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "programs.h"

namespace {

using study_test::read_csv;
using testing_support::TempDir;

// The days of a VERDA file as CSV rows of one year (mm = 10 x cm, % = 100 x
// fraction, shifted on their decimal text).
std::string rows_of(const std::string& bytes, int year) {
  // The value goes through a double, so the product can carry binary noise: 0.57 times 100 is
  // 56.99999999999999. Nine significant digits round that back to 57 in the CSV.
  auto shifted = [](const std::string& t, int places) {
    std::ostringstream s;
    s.precision(9);
    s << std::stod(t) * std::pow(10.0, places);
    return s.str();
  };
  // The text is cut at the 0x1A end mark, which would otherwise be read as a day line with one
  // field and break the indexing below. A text without the mark is kept whole, since substr
  // accepts npos.
  std::istringstream in(bytes.substr(0, bytes.find('\x1a')));
  std::string line, rows;
  // The first line holds the station's name and position, not a day, so it is read and dropped.
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> c;
    std::stringstream ls(line);
    for (std::string v; std::getline(ls, v, ',');) c.push_back(v);
    // Each line needs eight fields. The order is that of the CSV header the tests write: with year
    // 1989, "120,28,15,2.0,0.5,0.5,10,0.4" becomes "1989,120,28,15,20,50,5,10,4".
    rows += std::to_string(year) + "," + c[0] + "," + c[1] + "," + c[2] + "," + shifted(c[3], 1) + "," +
            shifted(c[4], 2) + "," + shifted(c[5], 1) + "," + c[6] + "," + shifted(c[7], 1) + "\n";
  }
  // Each row ends with its own newline, so the results for two years can be joined as they are.
  return rows;
}

// Binary mode hands over the carriage returns and the end mark unchanged. A file that cannot be
// opened gives an empty string, not a failure here.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// These are bare keys, so they belong to whichever table header stands last before them: they must
// follow [defaults] directly and come before [defaults.weather]. PLANTDAY and the weather are left
// for each test to add.
const std::string KEYS = "crop_file = \"" + study_test::DATA + "/CROPS.DAT\"\n"
                         "crop = \"MAIZE, GRAIN (MID-SEASON)\"\nPSOPT = 2\n"
                         "soil_file = \"" + study_test::DATA + "/SOILS.DAT\"\nsoil = \"CLAY LOAM\"\n"
                         "ECe = 1.5\nSEED = 25\nMORT = 0.05\nPSIint = 300\nASSC = 5\nSSint = 0\n"
                         "ZTint = 200\nWTMODE = \"V\"\nECwg = 4\n"
                         "irrigation = [[20, 6, 1.2], [32, 6, 1.2], [44, 6, 1.2]]\n";

// Two years of Seville, both the weather of SEVILLE89.DAT.
void write_series(const TempDir& dir) {
  const std::string seville = read(study_test::DATA + "/SEVILLE89.DAT");
  // Giving both years the same days lets the seasons of either year be compared with one yearly
  // file. 1989 and 1990 both have 365 days, so the day numbers fit both.
  dir.write("seville.csv", "# name = SEVILLE\n# LAT = 37.42\n# LON = -5.9\n# ALT = 34\n"
                           "year,doy,tmax,tmin,prec,rh,e0,sunh,et0\n" +
                               rows_of(seville, 1989) + rows_of(seville, 1990));
}

// Runs the same two planting days once on the yearly file and once on the series, then compares
// the two summaries field by field, apart from the columns that name the scenario or its year.
TEST(SeriesStudy, EveryYearIsAScenarioWithTheFilesSeasons) {
  TempDir dir;
  write_series(dir);
  dir.write("site.toml", "[defaults]\nsite = \"SEVILLE\"\nyear = 89\nweather_dir = \"" + study_test::DATA +
                             "\"\n" + KEYS + "[vary]\nPLANTDAY = [90, 120]\n");
  dir.write("series.toml", "[defaults]\n" + KEYS + "[defaults.weather]\nseries = \"seville.csv\"\n"
                           "[vary]\nPLANTDAY = [90, 120]\n");
  ASSERT_EQ(study_test::study(dir, "site.toml").status, 0);
  const auto r = study_test::study(dir, "series.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto site = read_csv(dir.read("site.out/summary.csv"));
  const auto series = read_csv(dir.read("series.out/summary.csv"));
  ASSERT_EQ(site.size(), 3u);     // header and two rows
  ASSERT_EQ(series.size(), 5u);   // header and two rows per year
  const auto& head = series[0];
  // The headers must agree, because one column index is used for both tables below.
  ASSERT_EQ(head, site[0]);
  EXPECT_EQ(series[1][1], "PLANTDAY=90 year=1989");
  EXPECT_EQ(series[4][1], "PLANTDAY=120 year=1990");
  for (std::size_t row = 1; row < series.size(); ++row)
    for (std::size_t c = 0; c < head.size(); ++c) {
      const std::string& name = head[c];
      // These differ by design: the series has more scenarios, its names include the year, and the
      // yearly file's year is typed as 89.
      if (name == "scenario" || name == "name" || name == "year" || name == "YEAR") continue;
      // The planting day changes fastest, then the year, so series rows 1 to 4 match site rows 1,
      // 2, 1, 2. Row 3, for example, is day 90 of 1990 and gives 1 + 2 % 2 = 1.
      EXPECT_EQ(series[row][c], site[1 + (row - 1) % 2][c]) << "row " << row << " column " << name;
    }
  const std::size_t year = std::find(head.begin(), head.end(), "year") - head.begin();
  EXPECT_EQ(series[1][year], "1989");
  EXPECT_EQ(series[3][year], "1990");
  EXPECT_NE(dir.read("series.out/manifest.json").find("seville.csv"), std::string::npos);
}

// A crop planted on day 360 of 1989 can go on into 1990, but one planted on day 360 of 1990 needs
// 1991, which the series lacks. One study therefore shows both results.
TEST(SeriesStudy, SeasonPastTheYearGoesOnInTheNextYearOfTheSeries) {
  TempDir dir;
  write_series(dir);
  dir.write("late.toml", "[defaults]\n" + KEYS + "PLANTDAY = 360\n[defaults.weather]\nseries = \"seville.csv\"\n");
  const auto r = study_test::study(dir, "late.toml");
  const auto rows = read_csv(dir.read("late.out/summary.csv"));
  ASSERT_EQ(rows.size(), 3u);
  std::size_t outcome = 0, message = 0;
  for (std::size_t c = 0; c < rows[0].size(); ++c) {
    if (rows[0][c] == "outcome") outcome = c;
    if (rows[0][c] == "message") message = c;
  }
  EXPECT_NE(rows[1][outcome], "error") << rows[1][message];
  EXPECT_EQ(rows[2][outcome], "error");
  EXPECT_NE(rows[2][message].find("past the last whole year of seville.csv, 1990"), std::string::npos)
      << rows[2][message];
}

// The seasons of a sequence go on in the years after `years`, while the file
// has them.
TEST(SeriesStudy, ASequenceGoesOnInTheSeriesYearsAfterTheLastOneUsed) {
  TempDir dir;
  write_series(dir);
  // The sequence key stands above [defaults] because it belongs to the study. With years limited
  // to 1989, seasons 2 and 3 have to reach 1990 and 1991, and the last of these is not in the
  // file.
  dir.write("seq.toml", "sequence = 3\n[defaults]\n" + KEYS + "PLANTDAY = 100\n[defaults.weather]\n"
                        "series = \"seville.csv\"\nyears = [1989, 1989]\n");
  study_test::study(dir, "seq.toml");
  const auto rows = read_csv(dir.read("seq.out/summary.csv"));
  ASSERT_EQ(rows.size(), 4u);
  const auto c = study_test::columns(rows[0]);
  EXPECT_EQ(rows[1][c.at("year")], "1989");
  EXPECT_EQ(rows[2][c.at("year")], "1990");
  EXPECT_EQ(rows[2][c.at("outcome")], "matured");
  EXPECT_EQ(rows[3][c.at("outcome")], "error");
  EXPECT_NE(rows[3][c.at("message")].find("past the last whole year of seville.csv, 1990"), std::string::npos)
      << rows[3][c.at("message")];
}

TEST(SeriesStudy, GapsFilledAreCountedInTheManifest) {
  TempDir dir;
  const std::string seville = read(study_test::DATA + "/SEVILLE89.DAT");
  std::string rows = rows_of(seville, 1989);
  // 10 and 11 January without their tmax, 12 January without its line
  for (int doy : {10, 11}) {
    // The leading newline ties the match to the start of a line, and the closing comma keeps day
    // 10 from matching day 100.
    const std::string start = "\n1989," + std::to_string(doy) + ",";
    const std::size_t from = rows.find(start) + start.size();
    // Only the text between the two commas goes, which leaves an empty tmax field and the other
    // columns in place.
    rows.erase(from, rows.find(',', from) - from);
  }
  // The added 1 steps over the newline that ends day 11. The erase then takes day 12 with its own
  // newline, so no blank line is left.
  const std::size_t twelfth = rows.find("\n1989,12,") + 1;
  rows.erase(twelfth, rows.find('\n', twelfth) + 1 - twelfth);
  dir.write("gaps.csv", "# name = SEVILLE\n# LAT = 37.42\n# LON = -5.9\n# ALT = 34\n"
                        "year,doy,tmax,tmin,prec,rh,e0,sunh,et0\n" + rows);
  dir.write("g.toml", "[defaults]\n" + KEYS + "PLANTDAY = 100\n[defaults.weather]\nseries = \"gaps.csv\"\n");
  EXPECT_EQ(study_test::study(dir, "g.toml").status, 2);   // refused without fill_gaps
  dir.write("g.toml", "[defaults]\n" + KEYS + "PLANTDAY = 100\n[defaults.weather]\nseries = \"gaps.csv\"\n"
                      "fill_gaps = 3\n");
  ASSERT_EQ(study_test::study(dir, "g.toml").status, 0);
  // Days are counted, whether one field or the whole line was absent: 10, 11 and 12 make 3.
  EXPECT_NE(dir.read("g.out/manifest.json").find("\"filled_days\": 3"), std::string::npos);
}

// The weather text is placed right under [defaults.weather], and the message is a part of the
// error output, not all of it.
struct FaultCase {
  const char* why;
  std::string weather;
  const char* message;
};

TEST(SeriesStudy, FaultsOfTheSeriesAreErrorsOfTheStudy) {
  TempDir dir;
  write_series(dir);
  const FaultCase cases[] = {
      {"a year outside", "series = \"seville.csv\"\nyears = [1989, 1991]\n",
       "year 1991 is not a whole year of seville.csv"},
      {"no file", "series = \"none.csv\"\n", "not found: none.csv"},
      {"an unknown key", "series = \"seville.csv\"\nbox = [1, 2, 3, 4]\n", "unknown key \"box\""},
      {"years backwards", "series = \"seville.csv\"\nyears = [1990, 1989]\n", "years must be [FIRST, LAST]"},
  };
  for (const auto& c : cases) {
    dir.write("f.toml", "[defaults]\n" + KEYS + "PLANTDAY = 100\n[defaults.weather]\n" + c.weather);
    const auto r = study_test::study(dir, "f.toml");
    EXPECT_EQ(r.status, 2) << c.why;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.why << ": " << r.err;
  }
  // Here the fault is in [defaults] itself, a year given beside a series, so it does not fit the
  // table of cases above.
  dir.write("site.toml", "[defaults]\n" + KEYS + "PLANTDAY = 100\nyear = 89\n[defaults.weather]\n"
                                                 "series = \"seville.csv\"\n");
  const auto r = study_test::study(dir, "site.toml");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("year is not used with [defaults.weather]: the series is the site"), std::string::npos)
      << r.err;
}

}  // namespace

namespace {

// The text ends with [defaults.weather] still open, so a generate line added after it becomes a
// key of that table.
const std::string GENERATED = "[defaults.weather]\nclimba = \"" + study_test::DATA + "/climba\"\nstations = [2]\n";
const std::string SEVILLE_WET = "wet_days = [8, 7, 9, 8, 6, 3, 1, 1, 3, 6, 7, 8]";

TEST(GeneratedStudy, EveryYearAScenarioTheSameOnAnyNumberOfThreads) {
  TempDir dir;
  dir.write("g.toml", "[defaults]\n" + KEYS + "PLANTDAY = 100\n" + GENERATED +
                          "generate = { years = 12, seed = 5, " + SEVILLE_WET + " }\n");
  // One thread and eight threads write to separate folders, so the two outputs can be compared
  // byte for byte.
  ASSERT_EQ(study_test::study(dir, "g.toml -j 1 -o one").status, 0);
  ASSERT_EQ(study_test::study(dir, "g.toml -j 8 -o many").status, 0);
  const std::string summary = dir.read("one/summary.csv");
  EXPECT_EQ(dir.read("many/summary.csv"), summary);
  EXPECT_EQ(dir.read("many/daily.csv"), dir.read("one/daily.csv"));
  const auto rows = read_csv(summary);
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[1][1], "station=2 year=1");
  EXPECT_EQ(rows[12][1], "station=2 year=12");
  // the years differ: not all twelve yields are the same
  const std::size_t sso = std::find(rows[0].begin(), rows[0].end(), "SSO") - rows[0].begin();
  // A column that is not found gives an index equal to the row's size, which would read past the
  // end below.
  ASSERT_LT(sso, rows[0].size());
  bool differ = false;
  // Comparing each later year with the first is enough: if all of them equal row 1, all twelve are
  // equal.
  for (std::size_t r = 2; r < rows.size(); ++r) differ = differ || rows[r][sso] != rows[1][sso];
  EXPECT_TRUE(differ);
}

// The two faults end differently. Without wet days the whole study is refused with status 2, while
// a file that lacks the station gives status 1 and a summary that holds the message.
TEST(GeneratedStudy, WithoutWetDaysTheStudyIsRefusedNamingTheKey) {
  TempDir dir;
  dir.write("g.toml", "[defaults]\n" + KEYS + "PLANTDAY = 100\n" + GENERATED + "generate = { years = 3, seed = 5 }\n");
  const auto r = study_test::study(dir, "g.toml");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("generate needs wet_days = [twelve values] or wet_days_file"), std::string::npos) << r.err;
  // a file of wet days without the station: the station's scenarios cannot run
  dir.write("wet.csv", "station,jan,feb,mar,apr,may,jun,jul,aug,sep,oct,nov,dec\n1,8,7,9,8,6,3,1,1,3,6,7,8\n");
  dir.write("f.toml", "[defaults]\n" + KEYS + "PLANTDAY = 100\n" + GENERATED +
                          "generate = { years = 2, seed = 5, wet_days_file = \"wet.csv\" }\n");
  const auto f = study_test::study(dir, "f.toml");
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(dir.read("f.out/summary.csv").find("station 2 has no wet days in wet.csv (wet_days_file)"),
            std::string::npos);
}

}  // namespace
