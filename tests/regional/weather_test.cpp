// A station's weather made in memory against what VERDA reads from the file
// METDAILY writes for the same record: element for element, and the same
// refusals.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "simulator/io/readers.h"
#include "study/inputs/region.h"
#include "study/inputs/study_file.h"
#include "study/run/seasons.h"
#include "tests/regional/programs.h"

using namespace regional_test;

namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Every element of both years (the arrays from index 0 to their end) with
// its bits, so that -0 and 0 differ too; the name each was read from aside.
void expect_same_year(const verda::WeatherYear& made, const verda::WeatherYear& read) {
  EXPECT_EQ(made.WNAME, read.WNAME);
  EXPECT_EQ(bits(made.LAT), bits(read.LAT));
  EXPECT_EQ(bits(made.LON), bits(read.LON));
  EXPECT_EQ(bits(made.ALT), bits(read.ALT));
  EXPECT_EQ(bits(made.NDAYS), bits(read.NDAYS));
  const struct {
    const char* name;
    const verda::DayArray &made, &read;
  } arrays[] = {{"TMAX", made.TMAX, read.TMAX}, {"TMIN", made.TMIN, read.TMIN},
                {"PREC", made.PREC, read.PREC}, {"RHA", made.RHA, read.RHA},
                {"E0", made.E0, read.E0},       {"SUNH", made.SUNH, read.SUNH},
                {"ET0", made.ET0, read.ET0}};
  for (const auto& a : arrays) {
    int differ = 0;
    for (std::size_t d = 0; d < a.made.size(); ++d) differ += bits(a.made[d]) != bits(a.read[d]);
    EXPECT_EQ(differ, 0) << a.name;
  }
  EXPECT_EQ(made.SUPPLIED, read.SUPPLIED);
}

std::string regional_study(const std::vector<std::string>& stations) {
  std::string list;
  for (const std::string& s : stations) list += (list.empty() ? "" : ", ") + s;
  return maize_defaults() + "[defaults.weather]\nclimba = \"climba\"\nstations = [" + list + "]\n";
}

// Stations of the shipped set across its range: De Bilt, Seville, Niamey,
// the southernmost (49.9 S, 1023 m), the northernmost (64.9 N), the highest
// (3063 m on the equator), the coldest winter (TMIN -32.6 C) and one with
// dry months (PREC 0).
TEST(StationWeather, EqualsWhatVerdaReadsFromMetdailysFile) {
  TempDir dir;
  const std::string climba = copy_climba(dir);
  const std::vector<std::string> stations = {"1", "2", "3", "2897", "330", "3330", "1743", "105"};
  dir.write("region.toml", regional_study(stations));
  const study::Study s = study::Study::read(dir.file("region.toml"));
  ASSERT_EQ(s.region()->size(), stations.size());
  for (std::size_t i = 0; i < stations.size(); ++i) {
    SCOPED_TRACE("station " + stations[i]);
    const Result r = run_metdaily(dir, climba, stations[i], "W.DAT");
    ASSERT_EQ(r.status, 0) << r.err;
    const verda::WeatherYear read = verda::read_weather(climba + "/W.DAT");
    const study::StationWeather& made = s.region()->weather(i);
    ASSERT_EQ(made.error, "");
    expect_same_year(made.year, read);
  }
}

// A small CLIMBA set: stations 1 to 3, where station 2 has a summer too hot
// for VERDA's reader (TMAX 150 C) and station 3 no vapour pressure record.
struct SmallSet {
  explicit SmallSet(const TempDir& dir) {
    std::filesystem::create_directories(dir.path() / "climba");
    auto write = [&](const std::string& name, const std::vector<std::string>& lines) {
      dir.write("climba/" + name, testing_support::crlf(lines));
    };
    write("STATIONS", {"1,\"NL\",52.1,5.18,2,\"ONE\"", "2,\"ES\",37.42,-5.9,34,\"TWO\"",
                       "3,\"NE\",13.48,2.17,223,\"THREE\"", "-999,\"END\",0,0,0,\"END\""});
    const std::string tail = ",0,\"x\"";
    auto par = [&](const std::vector<std::string>& months) {
      std::vector<std::string> lines;
      for (std::size_t r = 0; r < months.size(); ++r)
        if (!months[r].empty()) lines.push_back(std::to_string(r + 1) + ",0,0,0," + months[r] + tail);
      lines.push_back("-999,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0" + tail);
      return lines;
    };
    const std::string mild = "5,6,10,14,18,21,23,23,20,15,9,6";
    const std::string hot = "5,6,10,14,18,150,150,23,20,15,9,6";
    write("PAR03", par({mild, hot, mild}));
    write("PAR04", par({"0,0,2,4,8,11,13,13,10,7,3,1", "0,0,2,4,8,11,13,13,10,7,3,1",
                        "0,0,2,4,8,11,13,13,10,7,3,1"}));
    write("PAR01", par({"70,50,60,45,55,65,75,80,75,80,80,75", "60,50,40,50,30,8,1,4,25,60,80,90",
                        "0,0,3,8,35,80,150,200,100,15,0,0"}));
    write("PAR05", par({"7,7,8,9,12,14,16,16,14,11,9,7", "9,10,11,12,14,17,19,20,18,15,12,10", ""}));
    write("PAR07", par({"5,5,5,4,4,4,4,4,4,4,5,5", "3,3,3,3,3,3,3,3,3,3,3,3", "2,2,2,2,2,2,2,2,2,2,2,2"}));
    write("PAR08", par({"20,25,30,35,40,38,37,40,35,30,22,18", "50,55,60,65,70,75,80,80,70,60,50,45",
                        "70,70,70,70,70,60,55,50,60,70,75,75"}));
    write("PAR02", par({"0,0,0,0,0,0,0,0,0,0,0,0"}));
  }
};

// What METDAILY and VERDA by hand refuse, the station's weather refuses with
// the same reason: VERDA's for a value its reader does not take, METDAILY's
// question for a record it does not find.
TEST(StationWeather, RefusesWhatMetdailyAndVerdaRefuse) {
  TempDir dir;
  SmallSet set(dir);
  const std::string climba = dir.file("climba");
  dir.write("region.toml", regional_study({"1", "2", "3", "4"}));
  const study::Study s = study::Study::read(dir.file("region.toml"));
  const study::Region& region = *s.region();

  ASSERT_EQ(run_metdaily(dir, climba, "1", "ONE.DAT").status, 0);
  EXPECT_EQ(region.weather(0).error, "");
  expect_same_year(region.weather(0).year, verda::read_weather(climba + "/ONE.DAT"));

  // METDAILY writes the hot summer; VERDA's reader refuses it.
  ASSERT_EQ(run_metdaily(dir, climba, "2", "TWO.DAT").status, 0);
  try {
    verda::read_weather(climba + "/TWO.DAT");
    FAIL() << "VERDA read the hot summer";
  } catch (const verda::InputFault& f) {
    EXPECT_EQ(region.weather(1).error, f.reason + ": station 2");
  }

  // METDAILY asks whether to go on: the end of input ends it without a file.
  const Result missing = run_metdaily(dir, climba, "3", "THREE.DAT");
  const std::string question = "RECORD NUMBER NOT IN FILE PAR05 (VPA in mbar)!  CONTINUE (Y/N)";
  EXPECT_NE(missing.out.find(question), std::string::npos) << missing.out;
  EXPECT_FALSE(std::filesystem::exists(climba + "/THREE.DAT"));
  EXPECT_EQ(region.weather(2).error, question);

  const Result unknown = run_metdaily(dir, climba, "4", "FOUR.DAT");
  EXPECT_NE(unknown.out.find("RECORD NUMBER NOT IN STATIONS FILE!  CONTINUE (Y/N)"), std::string::npos);
  EXPECT_FALSE(region.station(3).found);
  EXPECT_EQ(region.weather(3).error, "RECORD NUMBER NOT IN STATIONS FILE!  CONTINUE (Y/N)");
}

// The CLIMBA files are read once, when the study is read: with the folder
// gone, every station's scenarios still run on their weather.
TEST(StationWeather, TheClimbaFilesAreReadOncePerStudy) {
  TempDir dir;
  copy_climba(dir);
  dir.write("region.toml", maize_defaults() + "[defaults.weather]\nclimba = \"climba\"\n"
                                              "box = [35, 45, -10, 5]\n[vary]\nECwg = [0.5, 4]\n");
  const study::Study s = study::Study::read(dir.file("region.toml"));
  std::filesystem::remove_all(dir.path() / "climba");
  study::Seasons seasons(s);
  ASSERT_EQ(s.count(), 58);
  for (std::int64_t id = 1; id <= s.count(); ++id) {
    const study::Scenario scenario = s.scenario(id);
    EXPECT_NE(seasons.run(seasons.check(scenario), nullptr, false).outcome,
              study::ScenarioOutcome::error)
        << scenario.name;
  }
}

}  // namespace
