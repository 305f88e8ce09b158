// Reading a study file: the expansion of [[scenario]] x [vary] into ids and
// names, and the form errors with their positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "study/inputs/study_file.h"

using namespace study;

namespace {

// Checks how a study text becomes numbered, named scenarios, and how a malformed one is refused.
// Texts are parsed from memory under the file name s.toml, so the expected errors begin with that
// name, then line and column. The expansion tests read ids, names and values from the parsed
// study; the form tests go through error_of, which turns the thrown StudyError into a string to
// compare. Two form tests share that path: one runs a table of exact faults, the other generates
// each misplaced key.
Study parse(const std::string& text) { return Study::parse(text, "s.toml"); }

// Only StudyError is caught, so another exception type escapes and fails the test. An accepted
// text gives "no error", which cannot match an expectation starting with "s.toml:".
std::string error_of(const std::string& text) {
  try {
    parse(text);
  } catch (const StudyError& e) {
    return e.what();
  }
  return "no error";
}

// Expands to 2 scenarios x 3 ECw x 2 PLANTDAY = 12. "rainfed" replaces the default irrigation with
// an empty list, while "irrigated" gives none and so keeps the two default applications.
const char* TWO_SCENARIOS = R"(
title = "t"
[defaults]
site = "SEVILLE"
PLANTDAY = 130
irrigation = [[30, 3, 0.8], [45, 3, 0.8]]

[[scenario]]
name = "rainfed"
irrigation = []

[[scenario]]
name = "irrigated"

[vary]
ECw = [0.5, 2, 4]
PLANTDAY = [110, 150]
)";

TEST(Expansion, ScenariosInFileOrderFirstVariedKeySlowest) {
  const Study s = parse(TWO_SCENARIOS);
  // Stops here on a wrong count, so the loop below never asks for an id past the end.
  ASSERT_EQ(s.count(), 12);
  const char* names[] = {
      "rainfed ECw=0.5 PLANTDAY=110",   "rainfed ECw=0.5 PLANTDAY=150",
      "rainfed ECw=2 PLANTDAY=110",     "rainfed ECw=2 PLANTDAY=150",
      "rainfed ECw=4 PLANTDAY=110",     "rainfed ECw=4 PLANTDAY=150",
      "irrigated ECw=0.5 PLANTDAY=110", "irrigated ECw=0.5 PLANTDAY=150",
      "irrigated ECw=2 PLANTDAY=110",   "irrigated ECw=2 PLANTDAY=150",
      "irrigated ECw=4 PLANTDAY=110",   "irrigated ECw=4 PLANTDAY=150",
  };
  // With indexes from 0, id = 1 + 6 x scenario + 2 x ECw + PLANTDAY: id 9 is 1 + 6 + 2 + 0,
  // "irrigated ECw=2 PLANTDAY=110".
  for (int id = 1; id <= 12; ++id) {
    const Scenario sc = s.scenario(id);
    EXPECT_EQ(sc.id, id);
    EXPECT_EQ(sc.name, names[id - 1]);
  }
}

TEST(Expansion, VariedAndScenarioValuesOverrideTheDefaults) {
  const Study s = parse(TWO_SCENARIOS);
  // Id 2 is rainfed with ECw 0.5 and PLANTDAY 150, so the varied 150 must win over the default
  // 130.
  const Scenario rainfed = s.scenario(2);
  EXPECT_EQ(rainfed.value(Key::site)->text, "SEVILLE");
  EXPECT_EQ(rainfed.value(Key::PLANTDAY)->number, 150);
  // Varying ECw must not add an application to an empty schedule.
  EXPECT_TRUE(rainfed.value(Key::irrigation)->schedule.empty());
  // ECw sets the EC of every application and keeps days and amounts.
  const Scenario irrigated = s.scenario(9);
  const Schedule& sch = irrigated.value(Key::irrigation)->schedule;
  ASSERT_EQ(sch.size(), 2u);
  EXPECT_EQ(sch[0].day, 30);
  EXPECT_EQ(sch[1].amount, 3);
  EXPECT_EQ(sch[0].ECw, 2);
  EXPECT_EQ(sch[1].ECw, 2);
  EXPECT_EQ(s.varied_keys(), (std::vector<Key>{Key::ECw, Key::PLANTDAY}));
}

TEST(Expansion, DefaultsAloneWithoutScenariosOrVary) {
  const Study s = parse("[defaults]\nsite = \"X\"\n");
  ASSERT_EQ(s.count(), 1);
  // With nothing varied and no scenario name there is nothing to build a name from, so where()
  // falls back on the id.
  EXPECT_EQ(s.scenario(1).name, "");
  EXPECT_EQ(s.where(s.scenario(1)), "scenario 1");
}

TEST(Expansion, NamesShowTextsQuotedAndNumbersInShortestForm) {
  // One list may mix a text and a number. Two values by two give four ids, so 1 and 4 are the
  // first and last combinations.
  const Study s = parse("[vary]\ncrop = [\"MAIZE, GRAIN\", 5]\nMORT = [0.1, 1e-5]\n");
  ASSERT_EQ(s.count(), 4);
  EXPECT_EQ(s.scenario(1).name, "crop=\"MAIZE, GRAIN\" MORT=0.1");
  EXPECT_EQ(s.scenario(4).name, "crop=5 MORT=1e-05");
}

TEST(Output, DefaultIsTheFileNameWithOut) {
  EXPECT_EQ(Study::parse("", "dir/seville.toml").output(), "dir/seville.out");
  // A given output name is taken relative to the study file's directory and gets no extension.
  EXPECT_EQ(Study::parse("output = \"res\"", "dir/seville.toml").output(), "dir/res");
}

struct Bad {
  const char* what;
  const char* text;
  // The expected start of the error, not necessarily all of it: "s.toml:2:" pins only the line of
  // a syntax error.
  const char* message;
};

// Lines and columns count from 1. A fault in the key points at the key, one in a value at the
// value or the offending list item: in `stations = [1, 0]` the 0 stands at column 16.
const Bad BAD[] = {
    {"unknown key with a near name", "[defaults]\nsite = \"X\"\nPLANTDATE = 3\n",
     "s.toml:3:1: unknown key \"PLANTDATE\" in [defaults] (did you mean PLANTDAY?)"},
    {"unknown top-level key", "titel = \"x\"\n", "s.toml:1:1: unknown key \"titel\""},
    {"ECw outside [vary]", "[[scenario]]\nECw = 2\n",
     "s.toml:2:1: ECw cannot be given in [[scenario]]: it is varied under [vary]"},
    {"name under [vary]", "[vary]\nname = [\"a\"]\n", "s.toml:2:1: name cannot be varied"},
    {"a case slip of ECw outside [vary]", "[defaults]\nECW = 2\n",
     "s.toml:2:1: unknown key \"ECW\" in [defaults] (did you mean ECe?)"},
    {"a case slip under [vary]", "[vary]\nEcw = [2]\n",
     "s.toml:2:1: unknown key \"Ecw\" in [vary] (did you mean ECw?)"},
    {"a station number with a fraction", "[defaults.weather]\nclimba = \"c\"\nstations = [2.5]\n",
     "s.toml:3:13: a station's record number must be a whole number within 1 to 16777216, not 2.5"},
    {"station 0", "[defaults.weather]\nclimba = \"c\"\nstations = [1, 0]\n",
     "s.toml:3:16: a station's record number must be a whole number within 1 to 16777216, not 0"},
    {"a station number of the terminating record", "[defaults.weather]\nclimba = \"c\"\n"
     "stations = [-999]\n", "s.toml:3:13: a station's record number must be a whole number"},
    // 2^24 + 1 reads back as 2^24 in single precision.
    {"a station number a float cannot hold", "[defaults.weather]\nclimba = \"c\"\n"
     "stations = [16777217]\n", "s.toml:3:13: a station's record number must be a whole number "
     "within 1 to 16777216, not 16777217"},
    {"a number as text", "[defaults]\nSEED = \"40\"\n",
     "s.toml:2:8: SEED must be a number, not a text"},
    {"a fraction for PSOPT", "[defaults]\nPSOPT = 1.5\n",
     "s.toml:2:9: PSOPT must be a whole number, not a number"},
    {"a text for FALLOW", "[defaults]\nFALLOW = \"N\"\n",
     "s.toml:2:10: FALLOW must be true or false, not a text"},
    {"an application of two items", "[defaults]\nirrigation = [[30, 3]]\n",
     "s.toml:2:15: irrigation: an application is [crop day, net amount cm, ECw mS/cm]"},
    {"an empty [vary] list", "[vary]\nPLANTDAY = []\n",
     "s.toml:2:12: PLANTDAY under [vary] is an empty list"},
    {"a [vary] value that is not a list", "[vary]\nPLANTDAY = 3\n",
     "s.toml:2:12: PLANTDAY under [vary] must be a list of values"},
    {"a wrong type inside [vary]", "[vary]\nSEED = [1, \"2\"]\n",
     "s.toml:2:12: SEED must be a number, not a text"},
    {"TOML syntax", "[defaults]\nSEED = \n", "s.toml:2:"},
    {"infinity", "[defaults]\nSEED = inf\n", "s.toml:2:8: SEED must be a finite number"},
};

class BadStudy : public ::testing::TestWithParam<Bad> {};

TEST_P(BadStudy, NamesThePositionAndTheFault) {
  const std::string e = error_of(GetParam().text);
  // Cuts the error to the expected length first; substr accepts an error shorter than that, which
  // then simply compares unequal.
  EXPECT_EQ(e.substr(0, std::string(GetParam().message).size()), GetParam().message)
      << GetParam().what << ": " << e;
}

INSTANTIATE_TEST_SUITE_P(Form, BadStudy, ::testing::ValuesIn(BAD));

// Every name the study file knows, put in every table it does not belong
// to, is refused; a suggestion never names the same key back.
TEST(Form, AMisplacedKeyIsNeverSuggestedBack) {
  struct Table {
    const char* header;  // what comes before the key
    std::vector<std::string> keys;
  };
  std::vector<std::string> scenario_keys, varied_keys;
  // Relies on the Key values running from 0 to KEY_COUNT - 1 without gaps.
  for (int k = 0; k < KEY_COUNT; ++k) {
    const Key key = static_cast<Key>(k);
    // ECw belongs only under [vary], and name everywhere but there, so each list leaves one key
    // out.
    if (key != Key::ECw) scenario_keys.push_back(name_of(key));
    if (key != Key::name) varied_keys.push_back(name_of(key));
  }
  std::vector<std::string> defaults_keys = scenario_keys;
  defaults_keys.push_back("weather");
  const Table tables[] = {
      {"", {"title", "output", "defaults", "scenario", "vary"}},
      {"[defaults]\n", defaults_keys},
      {"[[scenario]]\n", scenario_keys},
      {"[vary]\n", varied_keys},
      {"[defaults.weather]\n", {"climba", "box", "stations"}},
  };
  std::vector<std::string> names;
  // Keys shared by several tables occur repeatedly here, which only repeats some checks.
  for (const Table& t : tables) names.insert(names.end(), t.keys.begin(), t.keys.end());
  for (const Table& t : tables) {
    for (const std::string& name : names) {
      if (std::find(t.keys.begin(), t.keys.end(), name) != t.keys.end()) continue;
      const std::string e = error_of(std::string(t.header) + name + " = 1\n");
      SCOPED_TRACE(std::string(t.header) + name + ": " + e);
      // rfind from position 0 tests the start of the string only, so "no error" fails here too:
      // the key must be refused.
      EXPECT_EQ(e.rfind("s.toml:", 0), 0u);
      // The closing "?" makes the whole name match, so suggesting a longer key that begins with
      // this name is still allowed.
      EXPECT_EQ(e.find("did you mean " + name + "?"), std::string::npos);
    }
  }
}

}  // namespace
