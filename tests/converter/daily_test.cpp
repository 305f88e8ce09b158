// Interpolation of the monthly tables to days and the daily weather file.
// Expected days are the interpolation formula worked out in single precision
// by hand (python3, every operation rounded to float).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "climba_fixture.h"
#include "console/files.h"
#include "converter/metdaily.h"

namespace {

using climba_test::WorkDir;
using metdaily::State;

State months() {
  State S;
  metdaily::fill_month_lengths(S);
  auto& t = S.month;
  t.TMAX = {0, 5, 1.3f, 4.6f, 10, 10, 10, 10, 10, 10, 10, 10, 2};
  t.TMIN = {0, 0, 0, -3.4f, 0.1f, 0, 0, 0, 0, 0, 0, 0, 0};
  t.PREC = {0, 6.2f, 5.6f, 3.1f, 3, 3, 3, 3, 3, 3, 0, 0, 0};   // cm per month
  return S;
}

struct DayCase {
  int day;
  float value;
  const char* why;
};

TEST(Interpolation, DaysOnTheLinesBetweenMidMonths) {
  State S = months();
  metdaily::interpolation(S);
  EXPECT_EQ(S.IDAY, 365);
  const DayCase tmax[] = {
      {1, 3.6451612f, "December + 17/31 of the step to January"},
      {15, 5, "15 January carries January's value"},
      {365, 3.548387f, "December + 16/31 of the step"},
      {46, 1.3f, "15 February"},
      {47, 1.417857f, "16 February: 1/28 of the step"},
      {59, 2.8321428f, "28 February: 13/28, the last of 13 days"},
      {60, 2.9499998f, "1 March: (28 - 15 + 1) / 28, divided by February's length"},
      {74, 4.6f, "15 March"},
  };
  for (const DayCase& c : tmax) EXPECT_EQ(S.day.TMAX[c.day], c.value) << c.why;
  // 15 April from -3.4 in March: -3.4 + 3.5 x 31 / 31 is not 0.1 in float.
  EXPECT_EQ(S.day.TMIN[105], 0.099999905f);
}

TEST(Interpolation, PrecipitationAsADailyRate) {
  State S = months();
  metdaily::interpolation(S);
  EXPECT_EQ(S.day.PREC[15], 0.19999999f);   // 6.2 cm / 31 d
  EXPECT_EQ(S.day.PREC[46], 0.2f);          // 5.6 cm / 28 d
  // November between two dry months, and the first half of December.
  for (int d = 289; d <= 349; ++d) EXPECT_EQ(S.day.PREC[d], 0) << "day " << d;
  EXPECT_GT(S.day.PREC[350], 0);
}

// The file's day values: cut down to their decimals, E0 and ET0 at least .01.
TEST(DailyFile, ValuesCutDownAsWritten) {
  WorkDir dir;
  State S;
  S.SNAME = "DE BILT";
  S.LAT = 52.1f;
  S.LON = -5.18f;
  S.ALT = 2;
  auto& d = S.day;
  for (int j = 1; j <= 365; ++j) {
    d.TMAX[j] = 1.239f;
    d.TMIN[j] = -0.001f;
    d.PREC[j] = 0;
    d.RHA[j] = 0.857f;
    d.E0[j] = 0.0049f;
    d.SUNH[j] = 5.55f;
    d.ET0[j] = 0.23456f;
  }
  d.TMIN[2] = -1.234f;
  d.PREC[2] = 0.0215f;
  d.RHA[2] = 1.2f;
  d.E0[2] = 0.0109f;
  d.ET0[2] = -0.3f;
  d.TMAX[3] = 0.099999905f;   // a 15th as the float interpolation gives it
  metdaily::write_daily_file(S, "OUT.DAT");

  const std::string bytes = dir.read("OUT.DAT");
  const std::string start = "\"DE BILT\",52.1,-5.18,2\r\n"
                            "1,1.23,-.01,0,.85,.01,5.5,.234\r\n"
                            "2,1.23,-1.24,.021,1.2,.01,5.5,.01\r\n"
                            "3,.09,-.01,0,.85,.01,5.5,.234\r\n";
  EXPECT_EQ(bytes.substr(0, start.size()), start);
  const std::string end = "\r\n365,1.23,-.01,0,.85,.01,5.5,.234\r\n\x1a";
  ASSERT_GE(bytes.size(), end.size());
  EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end);
  std::size_t lines = 0;
  for (char c : bytes) lines += c == '\n';
  EXPECT_EQ(lines, 366u);
  // The rounded evaporation replaces the stored value.
  EXPECT_EQ(d.E0[1], 0.01f);
  EXPECT_EQ(d.ET0[1], 0.234f);
}

TEST(DailyFile, NoNumberThatReadsBackDifferently) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(), 123456.78f};
  for (float v : bad) {
    WorkDir dir;
    dir.write("OUT.DAT", "earlier file");
    State S;
      S.day.TMAX[200] = v;
    try {
      metdaily::write_daily_file(S, "OUT.DAT");
      ADD_FAILURE() << v << " was written";
    } catch (const con::FileError& e) {
      EXPECT_EQ(e.fault, "TMAX of day 200 cannot be written");
      EXPECT_EQ(e.file, "OUT.DAT");
    }
    EXPECT_EQ(dir.read("OUT.DAT"), "earlier file");
    EXPECT_EQ(dir.files().size(), 1u);
  }
}

TEST(DailyFile, ReplacesAnEarlierFileWithoutAQuestion) {
  WorkDir dir;
  dir.write("OUT.DAT", "earlier file, longer than the first line of the new one");
  State S;
  S.SNAME = "X";
  metdaily::write_daily_file(S, "OUT.DAT");
  const std::string bytes = dir.read("OUT.DAT");
  EXPECT_EQ(bytes.substr(0, 34), "\"X\",0,0,0\r\n1,0,0,0,0,.01,0,.01\r\n2,");
  EXPECT_EQ(dir.files().size(), 1u);
}

TEST(DailyFile, PathNotFoundNamesTheTypedFile) {
  WorkDir dir;
  State S;
  try {
    metdaily::write_daily_file(S, "no/such/dir/OUT.DAT");
    ADD_FAILURE() << "written";
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.file, "no/such/dir/OUT.DAT");
  }
  EXPECT_TRUE(dir.files().empty());
}

}  // namespace
