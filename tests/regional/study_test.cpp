// Regional studies run by the built verda-study: the stations a box selects,
// the order and names of the scenarios, the reports against METDAILY and
// VERDA run by hand, a station METDAILY stops on, the threads, and the
// errors of the study file.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "console/text.h"
#include "study/inputs/region.h"
#include "study/inputs/study_file.h"
#include "tests/regional/programs.h"

using namespace regional_test;
using study_test::columns;
using study_test::read_csv;

namespace {

std::string region_table(const std::string& climba, const std::string& selection) {
  return "[defaults.weather]\nclimba = \"" + climba + "\"\n" + selection + "\n";
}

std::string box_of(const std::string& lat, const std::string& lon) {
  return "box = [" + lat + ", " + lon + "]";
}

// The record numbers of the stations a regional study's box selects.
std::vector<std::string> selected(const TempDir& dir, const std::string& climba,
                                  const std::string& lat, const std::string& lon) {
  dir.write("box.toml", maize_defaults() + region_table(climba, box_of(lat, lon)));
  const study::Study s = study::Study::read(dir.file("box.toml"));
  std::vector<std::string> numbers;
  for (std::size_t i = 0; i < s.region()->size(); ++i)
    numbers.push_back(con::number_form(s.region()->station(i).RNO));
  return numbers;
}

// The stations STATFIND writes to STATFIND.DAT, in its order, for boxes on
// the shipped set: the example study's box, STATFIND's demonstration box,
// the whole globe, and a box whose minimum is Seville's position (37.42 N,
// 5.9 W: inside) and whose maximum that of station 410 (45 N, 35.78 E:
// outside).
TEST(Box, SelectsWhatStatfindWritesForTheShippedSet) {
  TempDir dir;
  const std::string climba = copy_climba(dir);
  const std::pair<std::string, std::string> boxes[] = {
      {"35, 45", "-10, 5"}, {"50, 54", "3, 8"}, {"-90, 90", "-180, 180"}, {"37.42, 45", "-5.9, 35.78"}};
  for (const auto& [lat, lon] : boxes) {
    SCOPED_TRACE(lat + " / " + lon);
    const std::vector<std::string> statfind = run_statfind(dir, climba, lat, lon);
    EXPECT_EQ(selected(dir, climba, lat, lon), statfind);
    EXPECT_FALSE(statfind.empty());
  }
  const auto seville_box = selected(dir, climba, "37.42, 45", "-5.9, 35.78");
  EXPECT_NE(std::find(seville_box.begin(), seville_box.end(), "2"), seville_box.end());
  EXPECT_EQ(std::find(seville_box.begin(), seville_box.end(), "410"), seville_box.end());
  EXPECT_EQ(selected(dir, climba, "-90, 90", "-180, 180").size(), 3262u);
}

// Edges in single precision: 0.7 and 0.3 are not exact in binary, and the
// float of 0.7 lies below 0.7 while that of 0.3 lies above it, so a test in
// double precision of a float station against the typed box would move
// stations on the edges across them.
TEST(Box, ClosedAtTheMinimumOpenAtTheMaximumInSinglePrecision) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "climba");
  dir.write("climba/STATIONS", testing_support::crlf({
                                   "1,\"A\",.7,.7,0,\"ON 0.7 0.7\"",
                                   "2,\"A\",.3,.3,0,\"ON 0.3 0.3\"",
                                   "3,\"A\",.5,.7,0,\"ON 0.5 0.7\"",
                                   "4,\"A\",.7,.5,0,\"ON 0.7 0.5\"",
                                   "5,\"A\",-.7,-.7,0,\"ON -0.7 -0.7\"",
                                   "-999,\"END\",0,0,0,\"END\"",
                               }));
  for (const char* f : {"PAR01", "PAR02", "PAR03", "PAR04", "PAR05", "PAR07", "PAR08"})
    dir.write(std::string("climba/") + f, testing_support::crlf({"-999,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\"x\""}));
  const std::string climba = dir.file("climba");
  const struct {
    const char *lat, *lon;
    std::vector<std::string> inside;
  } cases[] = {
      {"0.7, 1", "0.7, 1", {"1"}},
      {"0, 0.7", "0, 0.7", {"2"}},
      {"0.3, 0.7", "0.3, 0.8", {"2", "3"}},
      {"-0.7, 0.7", "-0.7, 0.7", {"2", "5"}},
      {"0.3, 0.71", "0.3, 0.71", {"1", "2", "3", "4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lat) + " / " + c.lon);
    EXPECT_EQ(run_statfind(dir, climba, c.lat, c.lon), c.inside);
    EXPECT_EQ(selected(dir, climba, c.lat, c.lon), c.inside);
  }
}

// Stations in the order of the list, each the slowest loop over the
// scenarios and [vary] combinations; names end with the station; site,
// year and the station's columns.
TEST(Scenarios, StationOutermostInTheOrderOfTheList) {
  TempDir dir;
  dir.write("order.toml", maize_defaults() + region_table(CLIMBA, "stations = [3, 1]") +
                              "[[scenario]]\nname = \"wet\"\n[[scenario]]\nname = \"dry\"\n"
                              "irrigation = []\n[vary]\nECwg = [0.5, 4]\n");
  const Result r = study_test::study(dir, "order.toml --no-daily --no-reports");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = read_csv(dir.read("order.out/summary.csv"));
  ASSERT_EQ(rows.size(), 9u);
  const auto col = columns(rows[0]);
  const char* names[] = {"wet ECwg=0.5 station=3", "wet ECwg=4 station=3", "dry ECwg=0.5 station=3",
                         "dry ECwg=4 station=3",   "wet ECwg=0.5 station=1", "wet ECwg=4 station=1",
                         "dry ECwg=0.5 station=1", "dry ECwg=4 station=1"};
  for (std::size_t i = 0; i < 8; ++i) {
    const auto& row = rows[i + 1];
    EXPECT_EQ(row[col.at("scenario")], std::to_string(i + 1));
    EXPECT_EQ(row[col.at("name")], names[i]);
    EXPECT_EQ(row[col.at("year")], "");
    EXPECT_EQ(row[col.at("YEAR")], "");
    // STATIONS: 3,"NE",13.48,2.17,223,"NIAMEY" and 1,"NL",52.1,5.18,2,"DE BILT".
    const bool niamey = i < 4;
    EXPECT_EQ(row[col.at("station")], niamey ? "3" : "1");
    EXPECT_EQ(row[col.at("site")], niamey ? "NIAMEY" : "DE BILT");
    EXPECT_EQ(row[col.at("station_name")], niamey ? "NIAMEY" : "DE BILT");
    EXPECT_EQ(row[col.at("LAT")], niamey ? "13.48" : "52.1");
    EXPECT_EQ(row[col.at("LON")], niamey ? "2.17" : "5.18");
    EXPECT_EQ(row[col.at("ALT")], niamey ? "223" : "2");
  }
  // The columns of a study of sites stay as they are.
  EXPECT_EQ(rows[0][col.at("year") + 1], "station");
  EXPECT_EQ(rows[0][col.at("ALT") + 1], "crop");
}

// What a study file gives for a scenario, without the site and year that a
// regional study does not take.
std::string without_site(const std::string& table) {
  std::string out, line;
  std::istringstream in(table);
  while (std::getline(in, line))
    if (line.rfind("site = ", 0) != 0 && line.rfind("year = ", 0) != 0) out += line + "\n";
  return out;
}

// A regional scenario's report is the report of METDAILY and VERDA run by
// hand for the station: METDAILY's file named S1.DAT and, for the season
// that crosses into the next year, copied to S2.DAT; VERDA given site S and
// year 1. Only the site text differs: the station's name in the study, S1
// by hand.
TEST(Reports, EqualMetdailyAndVerdaByHand) {
  using A = study_test::Answers;
  const std::vector<std::pair<const char*, A>> cases = {
      {"PS2 maize, irrigated", {"S", "1", 5, 2, "100", "25", "0.05", 12, "1.5", "300", "5", "0", "200",
                                "V", "4", false, {{"20", "6", "1.2"}, {"32", "6", "1.2"}, {"44", "6", "4"}}}},
      {"PS1 winter wheat into the next year", {"S", "1", 2, 1, "288", "150", "0.05"}},
      {"PS1 rice, cold stop", {"S", "1", 4, 1, "135", "80", "0.05"}},
  };
  const std::vector<std::string> stations = {"1", "2", "2897"};
  TempDir dir;
  const std::string climba = copy_climba(dir);
  const std::string data = DATA_DIR;
  std::string toml = "[defaults]\ncrop_file = \"" + data + "/CROPS.DAT\"\nsoil_file = \"" + data +
                     "/SOILS.DAT\"\n" + region_table("climba", "stations = [1, 2, 2897]");
  for (const auto& [name, a] : cases) toml += without_site(study_test::scenario_table(name, a));
  dir.write("hand.toml", toml);
  const Result run = study_test::study(dir, "hand.toml");
  ASSERT_EQ(run.status, 0) << run.err;

  const study::Study s = study::Study::read(dir.file("hand.toml"));
  int id = 0;
  for (std::size_t k = 0; k < stations.size(); ++k) {
    ASSERT_EQ(run_metdaily(dir, climba, stations[k], "S1.DAT").status, 0);
    std::filesystem::copy_file(climba + "/S1.DAT", climba + "/S2.DAT",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string SNAME = s.region()->station(k).record.SNAME;
    for (const auto& [name, a] : cases) {
      ++id;
      SCOPED_TRACE(std::string(name) + " at station " + stations[k]);
      dir.write("answers.txt", study_test::dialogue(a, data + "/CROPS.DAT", data + "/SOILS.DAT"));
      const Result verda = study_test::shell(
          dir, "sh -c " + quoted("cd " + quoted(climba) + " && " + study_test::VERDA),
          quoted(dir.file("answers.txt")));
      ASSERT_EQ(verda.status, 0) << verda.err;
      std::string expected = study_test::scenario_end(verda.out);
      ASSERT_NE(expected, "(not found)");
      const std::string by_hand = " is grown at S1 from", in_study = " is grown at " + SNAME + " from";
      if (const std::size_t at = expected.find(by_hand); at != std::string::npos)
        expected.replace(at, by_hand.size(), in_study);
      EXPECT_EQ(dir.read("hand.out/reports/" + std::to_string(id) + ".txt"), expected);
    }
  }
  // The cases reach the ends they are named for somewhere: maturity, a
  // cold stop, and a season that matures in the next year (its last day
  // of the year before its planting day).
  const auto rows = read_csv(dir.read("hand.out/summary.csv"));
  const auto col = columns(rows[0]);
  std::set<std::string> ends;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string& outcome = rows[i][col.at("outcome")];
    ends.insert(outcome);
    if (outcome == "matured" && std::stof(rows[i][col.at("DAY")]) < 288 && i % 3 == 2)
      ends.insert("matured in the next year");
  }
  for (const char* end : {"matured", "stop1", "matured in the next year"}) EXPECT_EQ(ends.count(end), 1u) << end;
}

// A copy of the shipped set without the PAR05 record of station 2 (Seville):
// METDAILY asks whether to go on; in the study station 2's scenarios are
// errors with that question, and every other row is as with the whole set.
TEST(Errors, MissingParRecordGivesErrorRowsAndLeavesTheOthers) {
  TempDir dir;
  const std::string whole = copy_climba(dir, "whole"), cut = copy_climba(dir, "cut");
  {
    std::ifstream in(whole + "/PAR05", std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {}), kept;
    std::size_t start = 0;
    int left_out = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start) + 1;
      const std::string line = text.substr(start, end - start);
      if (line.rfind("2,", 0) != 0) kept += line;
      else ++left_out;
      start = end;
    }
    ASSERT_EQ(left_out, 1);
    dir.write("cut/PAR05", kept);
  }
  const std::string question = "RECORD NUMBER NOT IN FILE PAR05 (VPA in mbar)!  CONTINUE (Y/N)";
  EXPECT_NE(run_metdaily(dir, cut, "2", "S.DAT").out.find(question), std::string::npos);

  for (const char* set : {"whole", "cut"})
    dir.write(std::string(set) + ".toml", maize_defaults() + region_table(set, "stations = [1, 2, 3]") +
                                             "[vary]\nECwg = [0.5, 4]\n");
  const Result w = study_test::study(dir, "whole.toml"), c = study_test::study(dir, "cut.toml");
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(c.status, 1) << c.err;
  const auto whole_rows = read_csv(dir.read("whole.out/summary.csv"));
  const auto cut_rows = read_csv(dir.read("cut.out/summary.csv"));
  ASSERT_EQ(whole_rows.size(), 7u);
  ASSERT_EQ(cut_rows.size(), 7u);
  const auto col = columns(cut_rows[0]);
  for (std::size_t i = 1; i <= 6; ++i) {
    const bool seville = i == 3 || i == 4;
    SCOPED_TRACE("scenario " + std::to_string(i));
    if (!seville) {
      EXPECT_EQ(cut_rows[i], whole_rows[i]);
      EXPECT_EQ(dir.read("cut.out/reports/" + std::to_string(i) + ".txt"),
                dir.read("whole.out/reports/" + std::to_string(i) + ".txt"));
      continue;
    }
    EXPECT_EQ(cut_rows[i][col.at("outcome")], "error");
    EXPECT_EQ(cut_rows[i][col.at("message")], question);
    EXPECT_EQ(cut_rows[i][col.at("station")], "2");
    EXPECT_EQ(cut_rows[i][col.at("station_name")], "SEVILLE");
    EXPECT_EQ(dir.read("cut.out/reports/" + std::to_string(i) + ".txt"), question + "\n");
  }
  // Seville's seasons have no daily rows.
  EXPECT_LT(dir.read("cut.out/daily.csv").size(), dir.read("whole.out/daily.csv").size());
}

// A listed number that STATIONS does not hold: METDAILY's question, and no
// site, name or position.
TEST(Errors, StationNotInStationsHasNoSite) {
  TempDir dir;
  dir.write("unknown.toml", maize_defaults() + region_table(CLIMBA, "stations = [9999, 2]"));
  const Result r = study_test::study(dir, "unknown.toml --no-daily");
  EXPECT_EQ(r.status, 1) << r.err;
  const auto rows = read_csv(dir.read("unknown.out/summary.csv"));
  const auto col = columns(rows[0]);
  EXPECT_EQ(rows[1][col.at("outcome")], "error");
  EXPECT_EQ(rows[1][col.at("message")], "RECORD NUMBER NOT IN STATIONS FILE!  CONTINUE (Y/N)");
  EXPECT_EQ(rows[1][col.at("station")], "9999");
  for (const char* empty : {"site", "station_name", "LAT", "LON", "ALT", "SSO"})
    EXPECT_EQ(rows[1][col.at(empty)], "") << empty;
  EXPECT_EQ(rows[2][col.at("site")], "SEVILLE");
  EXPECT_EQ(rows[2][col.at("outcome")], "matured");
}

// The same regional study on 2 and on 8 threads writes the same folder, and
// so do its shards merged.
TEST(Threads, TwoAndEightGiveIdenticalFolders) {
  TempDir dir;
  dir.write("threads.toml", maize_defaults() + region_table(CLIMBA, box_of("35, 45", "-10, 5")) +
                                "[[scenario]]\nname = \"irrigated\"\n[[scenario]]\nname = \"rainfed\"\n"
                                "irrigation = []\n[vary]\nECwg = [0.5, 4, 8]\n");
  for (const char* jobs : {"2", "8"}) {
    const Result r = study_test::study(dir, std::string("threads.toml --jobs ") + jobs + " --output out" + jobs);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const auto two = study_test::folder_files(dir.path() / "out2");
  const auto eight = study_test::folder_files(dir.path() / "out8");
  EXPECT_EQ(two.size(), 4u + 29 * 6);  // summary, daily, manifest, the study and the reports
  EXPECT_TRUE(two == eight);
  // Three shards, each taking every third scenario across the stations, merge
  // into the same folder.
  for (const char* k : {"1", "2", "3"})
    ASSERT_EQ(study_test::study(dir, std::string("threads.toml --jobs 3 --shard ") + k + "/3").status, 0);
  const Result merged = study_test::study(dir, "merge threads.out.shard-1-of-3 threads.out.shard-2-of-3 "
                                               "threads.out.shard-3-of-3 --output merged");
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_TRUE(study_test::folder_files(dir.path() / "merged") == two);
}

// Errors of a regional study file: the message, exit status 2, nothing
// written.
TEST(Errors, BadRegionalStudyFiles) {
  const struct {
    const char* why;
    std::string defaults_extra, weather, rest, message;
  } cases[] = {
      {"a box without a station", "", "climba = \"CLIMBA\"\nbox = [10, 10, 0, 50]", "",
       "the box holds no station of " },
      {"a box the wrong way round", "", "climba = \"CLIMBA\"\nbox = [45, 35, -10, 5]", "",
       "box: LATMIN 45 exceeds LATMAX 35"},
      {"longitudes across the 180th meridian", "", "climba = \"CLIMBA\"\nbox = [35, 45, 170, -170]", "",
       "box: LONMIN 170 exceeds LONMAX -170 (a box cannot cross the 180th meridian)"},
      {"a box of three numbers", "", "climba = \"CLIMBA\"\nbox = [35, 45, -10]", "",
       "box must be [LATMIN, LATMAX, LONMIN, LONMAX] in degrees"},
      {"box and stations", "", "climba = \"CLIMBA\"\nbox = [35, 45, -10, 5]\nstations = [1]", "",
       "[defaults.weather] takes box or stations, not both"},
      {"neither", "", "climba = \"CLIMBA\"", "",
       "[defaults.weather] needs box = [LATMIN, LATMAX, LONMIN, LONMAX] or stations = [record numbers]"},
      {"no climba", "", "stations = [1]", "", "[defaults.weather] needs climba"},
      {"a CLIMBA folder without the files", "", "climba = \"nowhere\"\nstations = [1]", "",
       "Path not found: nowhere/STATIONS"},
      {"a station twice", "", "climba = \"CLIMBA\"\nstations = [1, 2, 1]", "", "station 1 is listed twice"},
      {"an empty list", "", "climba = \"CLIMBA\"\nstations = []", "", "stations is an empty list"},
      {"an unknown key", "", "climba = \"CLIMBA\"\nstations = [1]\nstation = [2]", "",
       "unknown key \"station\" in [defaults.weather]"},
      {"a site as well", "site = \"SEVILLE\"\n", "climba = \"CLIMBA\"\nstations = [1]", "",
       "site is not used with [defaults.weather]"},
      {"a year under [vary]", "", "climba = \"CLIMBA\"\nstations = [1]", "[vary]\nyear = [88, 89]\n",
       "year is not used with [defaults.weather]"},
      {"a region in a scenario", "", "climba = \"CLIMBA\"\nstations = [1]",
       "[[scenario]]\nname = \"x\"\n[scenario.weather]\nclimba = \"CLIMBA\"\n",
       "weather in [[scenario]]: a region is given once, in [defaults.weather]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    std::string weather = c.weather;
    if (const std::size_t at = weather.find("CLIMBA"); at != std::string::npos) weather.replace(at, 6, CLIMBA);
    std::string rest = c.rest;
    if (const std::size_t at = rest.find("CLIMBA"); at != std::string::npos) rest.replace(at, 6, CLIMBA);
    dir.write("bad.toml", maize_defaults() + c.defaults_extra + "[defaults.weather]\n" + weather + "\n" + rest);
    const Result r = study_test::study(dir, "bad.toml");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad.out"));
  }
}

}  // namespace
