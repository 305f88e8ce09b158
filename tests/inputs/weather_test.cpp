#include <gtest/gtest.h>

#include "console/files.h"
#include "simulator/procedures.h"
#include "simulator/state.h"
#include "tests/support.h"

using namespace verda;
using testing_support::crlf;
using testing_support::Dialogue;
using testing_support::TempDir;

namespace {

const std::string HEADER = "\"DE BILT\",52.1,5.18,2";

std::string day_line(int day, const std::string& rest = "5.12,-1.3,.213,.85,.05,1.7,.04") {
  return std::to_string(day) + "," + rest;
}

class WeatherFile : public ::testing::Test {
 protected:
  void SetUp() override { S = State{}; }
  void load(const std::string& bytes) {
    S.WFILE = dir.write("SITE88.DAT", bytes);
    load_weather(true);
  }
  TempDir dir;
  Dialogue dialogue;
};

TEST_F(WeatherFile, ReadsHeaderAndStoresEachLineAtItsOwnDay) {
  load(crlf({HEADER, day_line(3, "20,10,.5,.6,.3,8,.25"), day_line(1), day_line(2, "1,2,3,.4,5,6,7")}) +
       "\x1a");
  EXPECT_EQ(S.WNAME, "DE BILT");
  EXPECT_FLOAT_EQ(S.LAT, 52.1f);
  EXPECT_FLOAT_EQ(S.LON, 5.18f);
  EXPECT_FLOAT_EQ(S.ALT, 2);
  EXPECT_EQ(S.NDAYS, 2);  // the day number of the last line, not the largest
  EXPECT_FLOAT_EQ(S.TMAX[3], 20);
  EXPECT_FLOAT_EQ(S.TMIN[3], 10);
  EXPECT_FLOAT_EQ(S.PREC[3], 0.5f);
  EXPECT_FLOAT_EQ(S.RHA[3], 0.6f);
  EXPECT_FLOAT_EQ(S.E0[3], 0.3f);
  EXPECT_FLOAT_EQ(S.SUNH[3], 8);
  EXPECT_FLOAT_EQ(S.ET0[3], 0.25f);
  EXPECT_FLOAT_EQ(S.TMIN[1], -1.3f);
  EXPECT_FLOAT_EQ(S.PREC[1], 0.213f);
  EXPECT_FLOAT_EQ(S.ET0[2], 7);
}

TEST_F(WeatherFile, HeaderOnlyLeavesOneDayAndTheArraysAsTheyWere) {
  S.TMAX[5] = 17;
  load(crlf({HEADER}));
  EXPECT_EQ(S.NDAYS, 1);
  EXPECT_EQ(S.TMAX[5], 17);
}

TEST_F(WeatherFile, LeapYearAndShortYear) {
  std::vector<std::string> lines{HEADER};
  for (int d = 1; d <= 366; ++d) lines.push_back(day_line(d));
  load(crlf(lines));
  EXPECT_EQ(S.NDAYS, 366);
  lines.push_back(day_line(200));
  load(crlf(lines));
  EXPECT_EQ(S.NDAYS, 200);
}

TEST_F(WeatherFile, ByteTwentySixOrNotReadsTheSameDays) {
  const std::string body = crlf({HEADER, day_line(1), day_line(2)});
  load(body + "\x1a");
  EXPECT_EQ(S.NDAYS, 2);
  load(body);
  EXPECT_EQ(S.NDAYS, 2);
  load(body + "\x1a" "garbage after the end mark");
  EXPECT_EQ(S.NDAYS, 2);
}

TEST_F(WeatherFile, BadFilesAreFatal) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* fault;
  };
  const std::vector<Case> cases{
      {"short day line", crlf({HEADER, day_line(1), "2,5,3,.1,.8"}), "Input past end of file"},
      {"empty line after the last day", crlf({HEADER, day_line(1), ""}), "Input past end of file"},
      {"day 0", crlf({HEADER, day_line(0)}), "Day number 0 outside 1 to 366"},
      {"day 367", crlf({HEADER, day_line(367)}), "Day number 367 outside 1 to 366"},
      {"day 1E9", crlf({HEADER, "1E9,5.12,-1.3,.213,.85,.05,1.7,.04"}),
       "Day number 1E+09 outside 1 to 366"},
      {"temperature beyond the possible", crlf({HEADER, day_line(1), day_line(2, "150,10,.2,.7,.3,6,.25")}),
       "TMAX 150 of day 2 outside -100 to 100"},
      {"negative humidity", crlf({HEADER, day_line(3, "20,10,.2,-.5,.3,6,.25")}),
       "RHA -.5 of day 3 outside 0 to 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      load(c.bytes);
      ADD_FAILURE() << "no error";
    } catch (const con::FileError& e) {
      EXPECT_EQ(e.fault, c.fault);
      EXPECT_EQ(e.file, S.WFILE);
    }
  }
}

TEST_F(WeatherFile, MissingFileIsFatal) {
  S.WFILE = dir.file("NOWHERE88.DAT");
  try {
    load_weather(true);
    FAIL();
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "File not found");
  }
}

TEST(SiteAndYear, FileNamesOfTheYearAndTheNextYear) {
  struct Case {
    const char* year;
    const char* file;
    const char* next;
  };
  for (const Case& c : {Case{"88", "C:DEBILT88.DAT", "C:DEBILT89.DAT"},
                        Case{"1978", "C:DEBILT1978.DAT", "C:DEBILT1979.DAT"},
                        Case{"99", "C:DEBILT99.DAT", "C:DEBILT100.DAT"}}) {
    S = State{};
    Dialogue d({"C:DEBILT", c.year, "n"});
    site_and_year_dialogue();
    EXPECT_EQ(S.WFILE, c.file);
    EXPECT_EQ(S.WFILE1, c.file);
    EXPECT_EQ(S.SITEYEAR, std::string(c.file).substr(0, std::string(c.file).size() - 4));
    EXPECT_EQ(next_year_file(), c.next);
  }
}

TEST(SiteAndYear, ChangingTheSpecificationAsksBothAgain) {
  S = State{};
  Dialogue d({"WRONG", "77", "y", "  RIGHT", "88", "N"});
  site_and_year_dialogue();
  EXPECT_EQ(S.SITE, "RIGHT");
  EXPECT_EQ(S.WFILE, "RIGHT88.DAT");
  EXPECT_EQ(d.count("SPECIFY THE NAME OF THE SITE (drv:name): ? "), 2u);
  EXPECT_EQ(d.screen.row(3), "    * SPECIFY THE NAME OF THE SITE (drv:name): ?   RIGHT");
}

}  // namespace
