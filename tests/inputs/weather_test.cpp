/*
 * Checks how a year of weather gets from a file into the simulator. Most tests write exact bytes
 * to a temporary SITE88.DAT, pass it to read_weather and look at the arrays, which are indexed by
 * day number, or at the InputFault thrown. The others go through the dialogue: load_weather turns
 * a reader's fault into a con::FileError, and site_and_year_dialogue builds the file name that a
 * later load would use.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "console/files.h"
#include "simulator/dialogue/dialogue.h"
#include "simulator/io/readers.h"
#include "tests/support.h"

using namespace verda;
using testing_support::crlf;
using testing_support::Dialogue;
using testing_support::TempDir;

namespace {

// Name, latitude, longitude and altitude, in the order the reader takes them.
const std::string HEADER = "\"DE BILT\",52.1,5.18,2";

// The seven values after the day are TMAX, TMIN, PREC, RHA, E0, SUNH and ET0. The default leaves
// out leading zeros, as in .213, so the reader has to accept that form.
std::string day_line(int day, const std::string& rest = "5.12,-1.3,.213,.85,.05,1.7,.04") {
  return std::to_string(day) + "," + rest;
}

class WeatherFile : public ::testing::Test {
 protected:
  // Overwrites the same file and replaces W as a whole, so a test can load several times without
  // keeping days from an earlier load.
  void load(const std::string& bytes) { W = read_weather(dir.write("SITE88.DAT", bytes)); }
  TempDir dir;
  WeatherYear W;
};

TEST_F(WeatherFile, ReadsHeaderAndStoresEachLineAtItsOwnDay) {
  // The days are deliberately out of order, 3, 1, 2, so a reader that stored them by line position
  // would put the values of day 3 at index 1.
  load(crlf({HEADER, day_line(3, "20,10,.5,.6,.3,8,.25"), day_line(1), day_line(2, "1,2,3,.4,5,6,7")}) +
       "\x1a");
  EXPECT_EQ(W.WNAME, "DE BILT");
  EXPECT_FLOAT_EQ(W.LAT, 52.1f);
  EXPECT_FLOAT_EQ(W.LON, 5.18f);
  EXPECT_FLOAT_EQ(W.ALT, 2);
  EXPECT_EQ(W.NDAYS, 2);  // the day number of the last line, not the largest
  EXPECT_FLOAT_EQ(W.TMAX[3], 20);
  EXPECT_FLOAT_EQ(W.TMIN[3], 10);
  EXPECT_FLOAT_EQ(W.PREC[3], 0.5f);
  EXPECT_FLOAT_EQ(W.RHA[3], 0.6f);
  EXPECT_FLOAT_EQ(W.E0[3], 0.3f);
  EXPECT_FLOAT_EQ(W.SUNH[3], 8);
  EXPECT_FLOAT_EQ(W.ET0[3], 0.25f);
  EXPECT_FLOAT_EQ(W.TMIN[1], -1.3f);
  EXPECT_FLOAT_EQ(W.PREC[1], 0.213f);
  EXPECT_FLOAT_EQ(W.ET0[2], 7);
}

TEST_F(WeatherFile, HeaderOnlySuppliesNoDay) {
  load(crlf({HEADER}));
  // NDAYS is 1 even though no day was read, so it cannot tell an empty year from one with a single
  // day. SUPPLIED can.
  EXPECT_EQ(W.NDAYS, 1);
  for (bool supplied : W.SUPPLIED) EXPECT_FALSE(supplied);
}

TEST_F(WeatherFile, SuppliedAreTheDaysOfTheLines) {
  load(crlf({HEADER, day_line(3), day_line(1), day_line(366)}));
  // Index 0 is included: days count from 1, so it must stay unsupplied.
  for (int d = 0; d < DAYS; ++d) EXPECT_EQ(W.SUPPLIED[d], d == 1 || d == 3 || d == 366) << d;
}

TEST_F(WeatherFile, LeapYearAndShortYear) {
  std::vector<std::string> lines{HEADER};
  for (int d = 1; d <= 366; ++d) lines.push_back(day_line(d));
  load(crlf(lines));
  EXPECT_EQ(W.NDAYS, 366);
  // Day 200 now occurs twice. That is no fault, and as the last line it brings NDAYS down from 366
  // to 200.
  lines.push_back(day_line(200));
  load(crlf(lines));
  EXPECT_EQ(W.NDAYS, 200);
}

TEST_F(WeatherFile, ByteTwentySixOrNotReadsTheSameDays) {
  const std::string body = crlf({HEADER, day_line(1), day_line(2)});
  load(body + "\x1a");
  EXPECT_EQ(W.NDAYS, 2);
  load(body);
  EXPECT_EQ(W.NDAYS, 2);
  // Reading stops at byte 26. Without that, the text behind it would be taken for another day line
  // and run into a fault.
  load(body + "\x1a" "garbage after the end mark");
  EXPECT_EQ(W.NDAYS, 2);
}

// Each fault names the file and the line; a file that cannot be read as far
// as needed is a fault of the file system, a value the model cannot take a
// fault of the data.
TEST_F(WeatherFile, Faults) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* fault;
    int line;
    bool file_system;
  };
  const std::vector<Case> cases{
      // The reader looks for the missing items beyond the last line.
      {"short day line", crlf({HEADER, day_line(1), "2,5,3,.1,.8"}), "Input past end of file", 4,
       true},
      {"empty line after the last day", crlf({HEADER, day_line(1), ""}),
       "Input past end of file", 4, true},
      {"day 0", crlf({HEADER, day_line(0)}), "Day number 0 outside 1 to 366", 2, false},
      {"day 367", crlf({HEADER, day_line(367)}), "Day number 367 outside 1 to 366", 2, false},
      {"day 1E9", crlf({HEADER, "1E9,5.12,-1.3,.213,.85,.05,1.7,.04"}),
       "Day number 1E+09 outside 1 to 366", 2, false},
      {"temperature beyond the possible",
       crlf({HEADER, day_line(1), day_line(2, "150,10,.2,.7,.3,6,.25")}),
       "TMAX 150 of day 2 outside -100 to 100", 3, false},
      {"negative humidity", crlf({HEADER, day_line(3, "20,10,.2,-.5,.3,6,.25")}),
       "RHA -.5 of day 3 outside 0 to 10", 2, false},
      // 1E39 is beyond the float range: an infinite number.
      {"infinite rain", crlf({HEADER, day_line(1), day_line(2, "20,10,1E39,.7,.3,6,.25")}),
       "PREC of day 2 is not a finite number", 3, false},
      {"infinite sunshine", crlf({HEADER, day_line(7, "20,10,.2,.7,.3,-1E39,.25")}),
       "SUNH of day 7 is not a finite number", 2, false},
      {"infinite reference evapotranspiration", crlf({HEADER, day_line(5, "20,10,.2,.7,.3,6,1D40")}),
       "ET0 of day 5 is not a finite number", 2, false},
      {"infinite temperature", crlf({HEADER, day_line(5, "1E39,10,.2,.7,.3,6,.25")}),
       "TMAX of day 5 is not a finite number", 2, false},
      {"infinite latitude", crlf({"\"X\",1E39,5,2", day_line(1)}), "LAT is not a finite number", 1,
       false},
      {"infinite longitude", crlf({"\"X\",52,-1E39,2", day_line(1)}), "LON is not a finite number",
       1, false},
      {"infinite altitude", crlf({"\"X\",52,5,1E39", day_line(1)}), "ALT is not a finite number", 1,
       false},
      {"latitude beyond the pole", crlf({"\"X\",90.5,5,2", day_line(1)}),
       "LAT 90.5 outside -90 to 90", 1, false},
      {"latitude beyond the south pole", crlf({"\"X\",-91,5,2", day_line(1)}),
       "LAT -91 outside -90 to 90", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.write("SITE88.DAT", c.bytes);
    try {
      read_weather(file);
      // Reports a missing fault without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no fault";
    } catch (const InputFault& e) {
      EXPECT_EQ(e.reason, c.fault);
      EXPECT_EQ(e.file, file);
      EXPECT_EQ(e.line, c.line);
      EXPECT_EQ(e.file_system, c.file_system);
    }
  }
}

TEST_F(WeatherFile, LatitudesUpToThePolesAreRead) {
  for (const char* lat : {"90", "-90", "0", "89.99"}) {
    load(crlf({std::string("\"POLE\",") + lat + ",0,0", day_line(1)}));
    // LAT is a float and 89.99 has no exact binary form, so the expected value is rounded to float
    // first; compared with the double it would differ.
    EXPECT_EQ(W.LAT, static_cast<float>(std::atof(lat))) << lat;
  }
}

// The dialogue ends the program with the reader's fault.
TEST(LoadWeather, FaultsAreFatal) {
  TempDir dir;
  Dialogue d;
  Session D;
  // This file is never written, so opening it must fail.
  D.WFILE = dir.file("NOWHERE88.DAT");
  try {
    load_weather(D, true);
    FAIL();
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "File not found");
    EXPECT_EQ(e.file, D.WFILE);
  }
  D.WFILE = dir.write("HOT88.DAT", crlf({HEADER, day_line(1, "150,10,.2,.7,.3,6,.25")}));
  try {
    load_weather(D, true);
    FAIL();
  } catch (const con::FileError& e) {
    // The reader's reason is passed on word for word, with the file in its own field.
    EXPECT_EQ(e.fault, "TMAX 150 of day 1 outside -100 to 100");
    EXPECT_EQ(e.file, D.WFILE);
  }
}

TEST(SiteAndYear, FileNamesOfTheYearAndTheNextYear) {
  struct Case {
    const char* year;
    const char* file;
    const char* next;
  };
  // The year is raised as a plain number and appended as it is: 99 becomes 100, not 00, and a year
  // of four digits keeps them.
  for (const Case& c : {Case{"88", "C:DEBILT88.DAT", "C:DEBILT89.DAT"},
                        Case{"1978", "C:DEBILT1978.DAT", "C:DEBILT1979.DAT"},
                        Case{"99", "C:DEBILT99.DAT", "C:DEBILT100.DAT"}}) {
    Session D;
    Dialogue d({"C:DEBILT", c.year, "n"});
    site_and_year_dialogue(D);
    EXPECT_EQ(D.WFILE, c.file);
    EXPECT_EQ(D.WFILE1, c.file);
    // SITEYEAR is the file name without its four last characters, ".DAT".
    EXPECT_EQ(D.SITEYEAR, std::string(c.file).substr(0, std::string(c.file).size() - 4));
    EXPECT_EQ(next_year_file(D), c.next);
  }
}

TEST(SiteAndYear, ChangingTheSpecificationAsksBothAgain) {
  Session D;
  // The "y" rejects both WRONG and 77. The second round also shows that spaces before the site
  // name are dropped and that a capital "N" counts as no.
  Dialogue d({"WRONG", "77", "y", "  RIGHT", "88", "N"});
  site_and_year_dialogue(D);
  EXPECT_EQ(D.SITE, "RIGHT");
  EXPECT_EQ(D.WFILE, "RIGHT88.DAT");
  EXPECT_EQ(d.count("SPECIFY THE NAME OF THE SITE (drv:name): ? "), 2u);
  // The screen keeps the answer as typed, with its two leading spaces after the one that ends the
  // prompt, although the stored SITE has none.
  EXPECT_EQ(d.screen.row(3), "    * SPECIFY THE NAME OF THE SITE (drv:name): ?   RIGHT");
}

}  // namespace
