// Observed daily weather: a day of monthly means through the daily steps
// gives METDAILY's monthly values; a CSV written from a VERDA file (mm = 10 x
// cm, % = 100 x fraction) gives back the file's bytes; the header, the NASA
// POWER layout, the gaps and the faults of the reader; verda-weather import.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "climba_fixture.h"
#include "converter/daily_weather.h"
#include "converter/metdaily.h"

namespace {

using metdaily::CsvOptions;
using metdaily::FileDay;
using metdaily::ObservedDay;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

metdaily::Year station(float RECNO) {
  return metdaily::daily_year(climba::read_data_set(DATA_DIR "/climba"), RECNO);
}

// The middle day of every month as METDAILY takes it (CUMD - 15).
int mid_day(const metdaily::State& S, int m) {
  float cumd = 0;
  for (int k = 1; k <= m; ++k) cumd += S.month.MDAYS[k];
  return static_cast<int>(cumd) - 15;
}

ObservedDay month_as_day(const metdaily::State& S, int m) {
  const auto& t = S.month;
  ObservedDay d;
  d.doy = mid_day(S, m);
  d.tmax = t.TMAX[m];
  d.tmin = t.TMIN[m];
  d.prec = 10.0 * t.PREC[m] / t.MDAYS[m];
  d.humidity_kind = ObservedDay::Humidity::VAP;
  d.humidity = t.VPA[m];
  d.wind = t.WIND[m];
  d.sun = t.SUNH[m];
  return d;
}

TEST(DailySteps, DayOfMonthlyMeansGivesMetdailysMonth) {
  for (float record : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) {   // the five stations of data/climba
    const metdaily::Year y = station(record);
    const auto& t = y.S.month;
    for (int m = 1; m <= 12; ++m) {
      SCOPED_TRACE(y.S.SNAME + " month " + std::to_string(m));
      const FileDay f = metdaily::file_day(month_as_day(y.S, m), y.S.LAT, y.S.ALT);
      EXPECT_EQ(f.RHA, t.RHA[m]);
      EXPECT_EQ(f.E0, t.E0[m]);
      EXPECT_EQ(f.ET0, t.ET0[m]);
      EXPECT_EQ(f.SUNH, t.SUNH[m]);
    }
  }
}

// Humidity as rh or tdew, sunshine as the global radiation METDAILY's Penman
// computes for the month: the same day within the steps of the file.
TEST(DailySteps, OtherFormsOfHumidityAndSunshine) {
  metdaily::Year y = station(2);   // Seville
  auto& S = y.S;
  S.CUMD = 0;
  for (int m = 1; m <= 12; ++m) {
    SCOPED_TRACE("month " + std::to_string(m));
    metdaily::mid_month_sun(S, m);
    metdaily::penman(S, m);
    const double rsol = S.pen.RSOL / 1e6;   // MJ/m2/d
    ObservedDay d = month_as_day(S, m);

    ObservedDay rh = d;
    rh.humidity_kind = ObservedDay::Humidity::RH;
    rh.humidity = 100.0 * S.month.RHA[m];
    EXPECT_EQ(metdaily::file_day(rh, S.LAT, S.ALT).E0, S.month.E0[m]);

    // The dew point whose saturated vapour pressure is VPA (the formula turned round).
    ObservedDay dew = d;
    dew.humidity_kind = ObservedDay::Humidity::TDEW;
    const double l = std::log(S.month.VPA[m] / 6.11);
    dew.humidity = 239 * l / (17.4 - l);
    EXPECT_NEAR(metdaily::file_day(dew, S.LAT, S.ALT).RHA, S.month.RHA[m], 0.0101);

    ObservedDay sr = d;
    sr.radiation = true;
    sr.sun = rsol;
    const FileDay f = metdaily::file_day(sr, S.LAT, S.ALT);
    EXPECT_NEAR(f.SUNH, S.month.SUNH[m], 0.01);
    EXPECT_NEAR(f.E0, S.month.E0[m], 0.0002);
  }
}

TEST(DailySteps, WindBroughtToTwoMetres) {
  // FAO-56: u2 = 0.748 u10; a wind at 2 m is left as it is.
  EXPECT_NEAR(metdaily::wind_at_2m(1, 10), 0.748, 0.0005);
  EXPECT_EQ(metdaily::wind_at_2m(3.5, 2), 3.5);
}

// A VERDA file as a CSV of the reader's columns, the numbers shifted by their
// decimal text (mm = 10 x cm, % = 100 x fraction) as a user's script would.
std::string shifted(const std::string& text, int places) {
  std::ostringstream s;
  s.precision(9);
  s << std::stod(text) * std::pow(10.0, places);
  return s.str();
}

std::string csv_of_verda_file(const std::string& bytes, int year) {
  std::istringstream in(bytes.substr(0, bytes.find('\x1a')));
  std::string line;
  std::getline(in, line);
  std::vector<std::string> h;
  std::stringstream hs(line);
  for (std::string c; std::getline(hs, c, ',');) h.push_back(c);
  std::string csv = "# name = " + h[0].substr(1, h[0].size() - 2) + "\n# LAT = " + h[1] + "\n# LON = " + h[2] +
                    "\n# ALT = " + h[3].substr(0, h[3].size() - 1) + "\nyear,doy,tmax,tmin,prec,rh,e0,sunh,et0\n";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> c;
    std::stringstream ls(line);
    for (std::string v; std::getline(ls, v, ',');) c.push_back(v);
    csv += std::to_string(year) + "," + c[0] + "," + c[1] + "," + c[2] + "," + shifted(c[3], 1) + "," +
           shifted(c[4], 2) + "," + shifted(c[5], 1) + "," + c[6] + "," + shifted(c[7], 1) + "\n";
  }
  return csv;
}

TEST(DailyCsv, CsvOfAVerdaFileGivesItsBytesBack) {
  for (const char* name : {"DEBILT89", "DHAKA89", "NEWDELHI89", "NIAMEY89", "SEVILLE89", "SEVILLE88"}) {
    SCOPED_TRACE(name);
    const std::string bytes = file_bytes(std::string(DATA_DIR "/") + name + ".DAT");
    const metdaily::Series s = metdaily::parse_daily_csv(csv_of_verda_file(bytes, 1989), "w.csv", {});
    ASSERT_EQ(s.whole_years(), std::vector<int>{1989});
    EXPECT_EQ(metdaily::year_file_text(s.name, s.LAT, s.LON, s.ALT, s.year(1989), "x"), bytes);
  }
}

// Five days of 1990 with one column per reader's name; `rows` replace them.
std::string five_days(const std::string& header, const std::vector<std::string>& rows) {
  std::string text = "# name = TEST\n# LAT = 40\n# LON = 1\n# ALT = 100\n" + header + "\n";
  for (const auto& r : rows) text += r + "\n";
  return text;
}

const char* COLUMNS = "date,tmax,tmin,prec,vap,wind,sunh";

TEST(DailyCsv, GapsFilledWhenAskedAndCounted) {
  const std::vector<std::string> rows = {"1990-01-01,10,2,5,8,2,4", "1990-01-02,,2,,8,2,4",
                                         "1990-01-03,,3,,8,2,4",  "1990-01-05,16,5,7,8,2,4"};
  CsvOptions o;
  o.fill_gaps = 3;
  const metdaily::Series s = metdaily::parse_daily_csv(five_days(COLUMNS, rows), "g.csv", o);
  ASSERT_EQ(s.days.size(), 5u);
  EXPECT_EQ(s.filled_days, 3);
  // tmax from 10 to 16 over four steps; tmin 3 to 5 over the missing 4 January
  const float tmax[] = {10, 11.5f, 13, 14.5f, 16};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(s.days[i].TMAX, tmax[i]) << i;
  EXPECT_FLOAT_EQ(s.days[3].TMIN, 4);
  for (int i : {1, 2, 3}) EXPECT_EQ(s.days[i].PREC, 0) << i;
  EXPECT_FLOAT_EQ(s.days[4].PREC, 0.7f);
  EXPECT_EQ(s.days[4].doy, 5);
  // a gap longer than asked for is refused
  o.fill_gaps = 2;
  EXPECT_THROW(metdaily::parse_daily_csv(five_days(COLUMNS, rows), "g.csv", o), metdaily::CsvFault);
}

struct FaultCase {
  const char* why;
  std::string text;
  const char* message;
};

TEST(DailyCsv, FaultsNameTheDateTheColumnAndTheFile) {
  const FaultCase cases[] = {
      {"a missing value", five_days(COLUMNS, {"1990-01-01,10,2,5,8,2,4", "1990-01-02,11,NA,5,8,2,4"}),
       "Value of tmin missing on 1990-01-02: f.csv line 7"},
      {"a missing day", five_days(COLUMNS, {"1990-01-01,10,2,5,8,2,4", "1990-01-03,11,2,5,8,2,4"}),
       "Day 1990-01-02 missing: f.csv"},
      {"a day twice", five_days(COLUMNS, {"1990-01-01,10,2,5,8,2,4", "1990-01-01,11,2,5,8,2,4"}),
       "Date 1990-01-01 out of order: f.csv line 7"},
      {"no date", five_days("tmax,tmin,prec,vap,wind,sunh", {"10,2,5,8,2,4"}),
       "No column date, nor year with doy or mo and dy: f.csv line 5"},
      {"no humidity", five_days("date,tmax,tmin,prec,wind,sunh", {"1990-01-01,10,2,5,2,4"}),
       "No column rh, vap or tdew: f.csv line 5"},
      {"no wind without e0 and et0", five_days("date,tmax,tmin,prec,vap,sunh", {"1990-01-01,10,2,5,8,4"}),
       "No column wind: f.csv line 5"},
      {"not a number", five_days(COLUMNS, {"1990-01-01,10,2,x,8,2,4"}), "Not a number: x in column prec: f.csv line 6"},
      {"no such date", five_days(COLUMNS, {"1990-02-30,10,2,5,8,2,4"}), "Not a date (YYYY-MM-DD): 1990-02-30: f.csv line 6"},
      {"too few cells", five_days(COLUMNS, {"1990-01-01,10,2,5,8,2"}), "6 cells where the header has 7: f.csv line 6"},
      {"no latitude", "# name = X\n# LON = 1\n# ALT = 1\ndate,tmax,tmin,prec,vap,wind,sunh\n1990-01-01,10,2,5,8,2,4\n",
       "The site's LAT is not given (a key LAT or a line # LAT = ... before the columns): f.csv"},
  };
  for (const auto& c : cases) {
    try {
      metdaily::parse_daily_csv(c.text, "f.csv", {});
      ADD_FAILURE() << c.why << ": read";
    } catch (const metdaily::CsvFault& e) {
      EXPECT_STREQ(e.what(), c.message) << c.why;
    }
  }
}

TEST(DailyCsv, EvaporationGivenNeedsNoWindNorHumidity) {
  const auto s = metdaily::parse_daily_csv(
      five_days("year,doy,tmax,tmin,prec,rh,sunh,e0,et0", {"1990,1,10,2,5,80,4,1.5,1.2"}), "e.csv", {});
  EXPECT_FLOAT_EQ(s.days[0].E0, 0.15f);
  EXPECT_FLOAT_EQ(s.days[0].ET0, 0.12f);
  EXPECT_FLOAT_EQ(s.days[0].RHA, 0.8f);
  // Without humidity the dew point is the minimum temperature (2 C).
  const auto none = metdaily::parse_daily_csv(
      five_days("year,doy,tmax,tmin,prec,sunh,e0,et0", {"1990,1,10,2,5,4,1.5,1.2"}), "n.csv", {});
  const auto dew = metdaily::parse_daily_csv(
      five_days("year,doy,tmax,tmin,prec,tdew,sunh,e0,et0", {"1990,1,10,2,5,2,4,1.5,1.2"}), "d.csv", {});
  EXPECT_EQ(none.days[0].RHA, dew.days[0].RHA);
  EXPECT_GT(none.days[0].RHA, 0.5f);  // e(2 C) / e(6 C), about 0.75
  EXPECT_LT(none.days[0].RHA, 1.0f);
  EXPECT_FLOAT_EQ(none.days[0].E0, 0.15f);
}

// NASA POWER's daily CSV as the service lays it out: its header block, then
// YEAR, DOY (or MO, DY) and the parameters; -999 where a value is missing.
std::string power_file(const std::string& date_columns, const std::vector<std::string>& rows) {
  std::string t =
      "-BEGIN HEADER-\n"
      "NASA/POWER CERES/MERRA2 Native Resolution Daily Data\n"
      "Dates (month/day/year): 01/01/2001 through 12/31/2001\n"
      "Location: Latitude  37.4200   Longitude -5.9000\n"
      "Elevation from MERRA-2: Average for 0.5 x 0.625 degree lat/lon region = 34.56 meters\n"
      "The value for missing source data that cannot be computed or is outside of the sources availability "
      "range: -999\n"
      "Parameter(s):\n"
      "T2M_MAX     MERRA-2 Temperature at 2 Meters Maximum (C)\n"
      "T2M_MIN     MERRA-2 Temperature at 2 Meters Minimum (C)\n"
      "PRECTOTCORR MERRA-2 Precipitation Corrected (mm/day)\n"
      "RH2M        MERRA-2 Relative Humidity at 2 Meters (%)\n"
      "WS2M        MERRA-2 Wind Speed at 2 Meters (m/s)\n"
      "ALLSKY_SFC_SW_DWN CERES SYN1deg All Sky Surface Shortwave Downward Irradiance (MJ/m^2/day)\n"
      "-END HEADER-\n" +
      date_columns + ",T2M_MAX,T2M_MIN,PRECTOTCORR,RH2M,WS2M,ALLSKY_SFC_SW_DWN\n";
  for (const auto& r : rows) t += r + "\n";
  return t;
}

TEST(DailyCsv, NasaPowerLayout) {
  CsvOptions o;
  o.site.name = "SEV";
  const auto by_doy = metdaily::parse_daily_csv(
      power_file("YEAR,DOY", {"2001,59,18.5,6.25,12.3,71.5,3.1,14.2", "2001,60,19,7,0,65,2.5,16"}), "p.csv", o);
  const auto by_date = metdaily::parse_daily_csv(
      power_file("YEAR,MO,DY", {"2001,2,28,18.5,6.25,12.3,71.5,3.1,14.2", "2001,3,1,19,7,0,65,2.5,16"}), "p.csv", o);
  EXPECT_FLOAT_EQ(by_doy.LAT, 37.42f);
  EXPECT_FLOAT_EQ(by_doy.LON, -5.9f);
  EXPECT_FLOAT_EQ(by_doy.ALT, 34.56f);
  ASSERT_EQ(by_doy.days.size(), 2u);
  const FileDay& d = by_doy.days[0];
  EXPECT_EQ(d.doy, 59);
  EXPECT_EQ(d.TMAX, 18.5f);
  EXPECT_EQ(d.TMIN, 6.25f);
  EXPECT_EQ(d.PREC, static_cast<float>(12.3 / 10));
  EXPECT_EQ(d.RHA, static_cast<float>(0.715));
  EXPECT_GT(d.SUNH, 0);
  EXPECT_LT(d.SUNH, 11.5);   // the day length at 37 N on 28 February is about 11 h
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(by_date.days[i].doy, by_doy.days[i].doy);
    EXPECT_EQ(by_date.days[i].E0, by_doy.days[i].E0);
    EXPECT_EQ(by_date.days[i].SUNH, by_doy.days[i].SUNH);
  }
  try {
    metdaily::parse_daily_csv(power_file("YEAR,DOY", {"2001,59,18.5,6.25,12.3,71.5,3.1,-999"}), "p.csv", o);
    ADD_FAILURE() << "-999 read as a value";
  } catch (const metdaily::CsvFault& e) {
    EXPECT_STREQ(e.what(), "Value of srad missing on 2001-02-28: p.csv line 16");
  }
}

TEST(DailyCsv, LeapYearHas366Days) {
  std::vector<std::string> r;
  for (int d = 1; d <= 366; ++d) r.push_back("1992," + std::to_string(d) + ",20,10,0,60,8,3,2");
  const auto s = metdaily::parse_daily_csv(five_days("year,doy,tmax,tmin,prec,rh,sunh,e0,et0", r), "l.csv", {});
  EXPECT_EQ(s.whole_years(), std::vector<int>{1992});
  const std::string text = metdaily::year_file_text(s.name, s.LAT, s.LON, s.ALT, s.year(1992), "x");
  EXPECT_NE(text.find("\r\n366,20,10,0,.6,.3,8,.2\r\n"), std::string::npos);
}

// ---- The command ----------------------------------------------------------------------

int run(const std::string& args) {
  const int status = std::system((std::string(BINARY_DIR "/converter/verda-weather ") + args +
                                  " >out.txt 2>err.txt").c_str());
  return WEXITSTATUS(status);
}

TEST(VerdaWeather, ImportWritesAYearFileAndExitStatuses) {
  climba_test::WorkDir dir;
  const std::string bytes = file_bytes(DATA_DIR "/SEVILLE89.DAT");
  climba_test::WorkDir::write("s.csv", csv_of_verda_file(bytes, 1989));
  std::filesystem::create_directory("out");
  EXPECT_EQ(run("import s.csv --output out"), 0);
  EXPECT_EQ(file_bytes("out/SEVILLE1989.DAT"), bytes);
  EXPECT_EQ(run("import s.csv --site SEV --output out"), 0);
  EXPECT_EQ(file_bytes("out/SEV1989.DAT").substr(5), bytes.substr(9));   // "SEV" for "SEVILLE"
  EXPECT_EQ(run("import missing.csv"), 1);
  EXPECT_EQ(file_bytes("err.txt"), "verda-weather: File not found: missing.csv\n");
  EXPECT_EQ(run("import s.csv --lat 95"), 2);
  EXPECT_EQ(run("frobnicate"), 2);
  EXPECT_EQ(run("--help"), 0);
  EXPECT_NE(file_bytes("out.txt").find("import"), std::string::npos);
  EXPECT_EQ(run("--version"), 0);
  EXPECT_EQ(file_bytes("out.txt"), "verda-weather 1.0.0\n");
}

}  // namespace

namespace {

TEST(VerdaWeather, GenerateWritesTheSameYearsForTheSameSeed) {
  climba_test::WorkDir dir;
  const std::string base = "generate --climba " DATA_DIR "/climba --wet-days 8,7,9,8,6,3,1,1,3,6,7,8 ";
  const std::string args = base + "--station 2 ";
  std::filesystem::create_directory("a");
  std::filesystem::create_directory("b");
  ASSERT_EQ(run(args + "--years 2 --seed 9 -o a"), 0);
  ASSERT_EQ(run(args + "--years 2 --seed 9 --first-year 1990 -o b"), 0);
  const std::string first = file_bytes("a/SEVILLE2001.DAT");
  EXPECT_EQ(file_bytes("b/SEVILLE1990.DAT"), first);
  EXPECT_EQ(file_bytes("b/SEVILLE1991.DAT"), file_bytes("a/SEVILLE2002.DAT"));
  EXPECT_NE(file_bytes("a/SEVILLE2002.DAT"), first);
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 366);   // the header and 365 days
  ASSERT_EQ(run(args + "--years 1 --seed 10 -o b"), 0);
  EXPECT_NE(file_bytes("b/SEVILLE2001.DAT"), first);
  EXPECT_EQ(run("generate --climba " DATA_DIR "/climba --station 2 --years 1"), 2);   // no --wet-days
  EXPECT_EQ(run(base + "--station 99999"), 1);   // no such station
}

// The day length of the sun's geometry: 12 h on the equator all year; at
// 37.42 N (Seville) on 21 June, with the declination 23.45 degrees,
// 12 + (24 / pi) asin(tan 37.42 tan 23.45) = 14.584 h; beyond the polar
// circle (75 N) the sun does not set at midsummer and does not rise at
// midwinter, and then there is no radiation from above.
TEST(DaySun, DayLengthOfTheSunsGeometry) {
  for (int doy : {1, 80, 172, 266, 355}) EXPECT_NEAR(metdaily::day_sun(0, doy).DL, 12, 1e-4) << doy;
  EXPECT_NEAR(metdaily::day_sun(37.42f, 172).DL, 14.584, 0.01);
  EXPECT_EQ(metdaily::day_sun(75, 172).DL, 24);
  const metdaily::DaySun night = metdaily::day_sun(75, 355);
  EXPECT_EQ(night.DL, 0);
  EXPECT_EQ(night.RAX, 0);
}

// A day's sun worked out beforehand gives the day the steps would give it,
// whichever form its humidity and sunshine take.
TEST(DaySun, SunComputedBeforehandGivesTheSameDay) {
  const metdaily::Year y = station(2);
  for (int m : {1, 6, 11}) {
    ObservedDay d = month_as_day(y.S, m);
    for (auto kind : {ObservedDay::Humidity::VAP, ObservedDay::Humidity::RH, ObservedDay::Humidity::TDEW}) {
      d.humidity_kind = kind;
      d.humidity = kind == ObservedDay::Humidity::RH ? 55 : kind == ObservedDay::Humidity::TDEW ? 8 : 12;
      for (bool radiation : {false, true}) {
        d.radiation = radiation;
        d.sun = radiation ? 18 : 7;
        const FileDay a = metdaily::file_day(d, y.S.LAT, y.S.ALT);
        const FileDay b = metdaily::file_day(d, metdaily::day_sun(y.S.LAT, d.doy), y.S.LAT, y.S.ALT);
        EXPECT_EQ(a.TMAX, b.TMAX);
        EXPECT_EQ(a.TMIN, b.TMIN);
        EXPECT_EQ(a.PREC, b.PREC);
        EXPECT_EQ(a.E0, b.E0);
        EXPECT_EQ(a.ET0, b.ET0);
        EXPECT_EQ(a.SUNH, b.SUNH);
        EXPECT_EQ(a.RHA, b.RHA);
      }
    }
  }
}

}  // namespace
