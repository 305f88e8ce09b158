/*
 * Feeds typed answers to the initial conditions dialogue and checks the session it fills: planting
 * day, seed, mortality, water state, fallow and irrigation. The answers wait in a queue on a
 * scripted screen and are taken in the order of the questions, so a refused answer must be
 * followed by its replacement. Whether a question was repeated is read from how often its text
 * appears on the screen. The last test leaves the dialogue aside and checks how start_of_run turns
 * such inputs into the first day's state.
 */
#include <gtest/gtest.h>

#include "console/text.h"
#include "simulator/dialogue/dialogue.h"
#include "simulator/model/answers.h"
#include "simulator/model/procedures.h"
#include "tests/support.h"

using namespace verda;
using testing_support::Dialogue;

namespace {

class InitialConditions : public ::testing::Test {
 protected:
  // Also called in the middle of a test to get a new session. It leaves the screen d alone, so
  // tests that repeat the dialogue and count questions make a Dialogue of their own.
  void SetUp() override {
    D = Session{};
    D.weather.NDAYS = 365;
    D.crop.PSIcrit = 15000;
    situation("2");
    D.soil.SM0 = 0.45f;  // the soil chosen before the conditions
    D.soil.GAM = 0.0117f;
  }
  // Answers left over mean that a question was skipped or that a value meant to be refused was
  // accepted, so the check on the queue guards the tests that look at few fields.
  void run(std::vector<std::string> answers) {
    d.screen.add_answers(answers);
    initial_conditions_dialogue(D);
    EXPECT_EQ(d.screen.answers_left(), 0u);
  }
  // The production-situation answer as typed.
  void situation(const char* answer) {
    D.PSOPT = answer;
    // The result is dereferenced unchecked, so the answer must be a valid production situation.
    D.PS = *answers::production(con::text_to_number(answer));
  }
  Dialogue d;
  Session D;
};

// Answers of the PS2 water-state questions: suction, storage capacity,
// surface storage, water table depth, mode, groundwater EC.
const std::vector<std::string> WATER{"200", "1", "0", "150", "V", "1"};

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(InitialConditions, PlantingDayOutsideTheYearRestartsTheScreen) {
  situation("1");
  // Days 0 and 366 are refused, the latter because NDAYS is 365, and 365 is accepted. The
  // remaining answers are seed, mortality and "n" to the question whether to change the data.
  run({"0", "366", "365", "100", "0.1", "n"});
  EXPECT_EQ(D.PLANTDAY, 365);
  EXPECT_EQ(d.count("SPECIFY THE (JULIAN) DAY"), 3u);
}

// The typed number is rounded, halves to the even neighbour, before it is
// stored: 100.50000001 lies above the half, although its nearest float is
// exactly 100.5.
TEST_F(InitialConditions, FractionalPlantingDayIsRoundedToAWholeDay) {
  situation("1");
  struct Case {
    const char* typed;
    float day;
  } cases[] = {{"360.5", 360}, {"361.5", 362}, {"360.7", 361}, {"100.50000001", 101},
               {"100.49999999", 100}, {"1.4", 1}};
  for (const Case& c : cases) {
    run({c.typed, "100", "0", "n"});
    EXPECT_EQ(D.PLANTDAY, c.day) << c.typed;
  }
}

TEST_F(InitialConditions, MortalityOutsideZeroToOneIsAskedAgainAlone) {
  situation("1");
  // 1.5 and -0.1 are refused and the bound 1 is accepted. The seed question appears once, so a
  // refused mortality does not lead back to the start of the screen.
  run({"100", "50", "1.5", "-0.1", "1", "n"});
  EXPECT_EQ(D.MORT, 1);
  EXPECT_EQ(d.count("SPECIFY THE MORTALITY"), 3u);
  EXPECT_EQ(d.count("HOW MUCH SEED"), 1u);
}

// Quantities beyond the physically possible would overflow the model.
TEST_F(InitialConditions, ImpossibleSeedAndSalinityAreAskedAgain) {
  // Refused here are the seeds 1E+38 and -5, the groundwater ECw 5000 and the irrigation ECw 2000.
  // The group "n", "n", "y" answers the questions on changing the data, on fallow and on
  // irrigation, in that order.
  run(join({{"100", "1E+38", "-5", "50", "0"}, {"200", "1", "0", "150", "V", "5000", "1"},
            {"n", "n", "y"}, {"1", "10", "3", "2000", "0.5", "n"}}));
  EXPECT_FLOAT_EQ(D.SEED, 50);
  EXPECT_EQ(d.count("HOW MUCH SEED"), 3u);
  EXPECT_FLOAT_EQ(D.ECwg, 1);
  EXPECT_EQ(d.count("SPECIFY THE ECw OF THE GROUNDWATER"), 2u);
  EXPECT_FLOAT_EQ(D.ECWIRR[10], 0.5f);
  EXPECT_EQ(d.count("Specify the ECw of the irrigation water"), 2u);
}

TEST_F(InitialConditions, ImpossibleWaterStateIsAskedAgain) {
  // A suction below a millimetre of water, storage beyond ten metres and a
  // water table beyond a kilometre.
  run(join({{"100", "50", "0"}, {"0.05", "200", "2000", "1", "-1E+30", "0", "1E+06", "150"},
            {"V", "1", "n", "n", "n"}}));
  EXPECT_FLOAT_EQ(D.PSIint, 200);
  EXPECT_FLOAT_EQ(D.ASSC, 1);
  EXPECT_FLOAT_EQ(D.SSint, 0);
  EXPECT_FLOAT_EQ(D.ZTint, 150);
  EXPECT_EQ(d.count("SPECIFY THE INITIAL MATRIC SUCTION"), 2u);
  EXPECT_EQ(d.count("SPECIFY THE INITIAL WATER TABLE DEPTH"), 2u);
}

// A negative storage capacity would drain the storage into the soil every
// day, and a storage outside 0 to the capacity would create water: both are
// asked again, the storage against the capacity just given.
TEST_F(InitialConditions, ImpossibleSurfaceStorageIsAskedAgain) {
  struct Case {
    std::vector<std::string> assc, ssint;
    float capacity, storage;
  } cases[] = {
      {{"-1", "2"}, {"-0.5", "2.5", "2"}, 2, 2},  // a full storage is possible
      {{"0"}, {"0.1", "0"}, 0, 0},                 // no storage at all
      {{"-0.001", "1"}, {"0.25"}, 1, 0.25f},
  };
  for (const Case& c : cases) {
    SetUp();
    // A screen for this case alone, so that the counts below can be compared with the number of
    // answers the case supplies.
    Dialogue fresh;
    fresh.screen.add_answers(
        join({{"100", "50", "0", "200"}, c.assc, c.ssint, {"150", "V", "1", "n", "n", "n"}}));
    initial_conditions_dialogue(D);
    EXPECT_EQ(fresh.screen.answers_left(), 0u);
    EXPECT_FLOAT_EQ(D.ASSC, c.capacity);
    EXPECT_FLOAT_EQ(D.SSint, c.storage);
    EXPECT_EQ(fresh.count("SPECIFY THE ACTUAL SURFACE STORAGE CAPACITY"), c.assc.size());
    EXPECT_EQ(fresh.count("SPECIFY THE INITIAL SURFACE STORAGE"), c.ssint.size());
    // The water table question follows the storage, so 150 arriving here shows that no storage
    // answer slipped into the next question.
    EXPECT_FLOAT_EQ(D.ZTint, 150);
  }
}

// With the soil chosen, a suction at which it would hold less than 0.01 of
// water is asked again: with SM0 0.4 and GAM 0.3 that is from
// exp(sqrt(ln(40) / 0.3)) = 33.3 hPa on (0.0068 at 40 hPa, 0.0124 at 30 hPa).
TEST_F(InitialConditions, SuctionDrierThanTheSoilCanBeIsAskedAgain) {
  // The soil from SetUp would not cause a refusal: by the same relation it still holds 0.45 x
  // exp(-0.0117 x ln(200)^2), about 0.32, at 200 hPa.
  D.soil.SM0 = 0.4f;
  D.soil.GAM = 0.3f;
  run(join({{"100", "50", "0"}, {"40", "30", "1", "0", "150", "V", "1"}, {"n", "n", "n"}}));
  EXPECT_FLOAT_EQ(D.PSIint, 30);
  EXPECT_EQ(d.count("SPECIFY THE INITIAL MATRIC SUCTION"), 2u);
}

TEST_F(InitialConditions, PS1AsksNoWaterQuestions) {
  situation("1");
  run({"100", "50", "0", "n"});
  EXPECT_FALSE(d.saw("MATRIC SUCTION"));
  EXPECT_FALSE(d.saw("FALLOW"));
}

TEST_F(InitialConditions, AnAnswerOfOnePointZeroStillAsksTheWaterQuestions) {
  // "1.0" converts to the same number as "1", yet the water questions come. They depend on the
  // text kept in PSOPT, so replacing that test by one on the number would change the dialogue.
  situation("1.0");
  run(join({{"100", "50", "0"}, WATER, {"n", "y", "n"}}));
  EXPECT_TRUE(d.saw("MATRIC SUCTION"));
  EXPECT_TRUE(D.FALLOW);
  EXPECT_FLOAT_EQ(D.PSIint, 200);
  EXPECT_FLOAT_EQ(D.ZTint, 150);
  EXPECT_EQ(D.WTMODE, WaterTable::Variable);
}

TEST_F(InitialConditions, SuctionLimitLineAndRefusedSuction) {
  struct Case {
    float psicrit;
    const char* line;
  };
  // The limit shown depends on the crop: PSIcrit 8000 gives 4000, while 16000 gives 5000 and not
  // twice as much.
  for (const Case& c : {Case{16000, "   (a value greater than 5000 cm seems not realistic): ? "},
                        Case{8000, "   (a value greater than 4000 cm seems not realistic): ? "}}) {
    SetUp();
    D.crop.PSIcrit = c.psicrit;
    Dialogue fresh;
    // Suctions 0 and -5 are refused and the 200 that opens WATER is accepted, which makes three
    // showings of the question and of its limit line.
    fresh.screen.add_answers(join({{"100", "50", "0", "0", "-5"}, WATER, {"n", "n", "n"}}));
    initial_conditions_dialogue(D);
    EXPECT_EQ(fresh.count(c.line), 3u);
    EXPECT_EQ(fresh.count(" * SPECIFY THE INITIAL MATRIC SUCTION (PSIint, in hPa)\n"), 3u);
    EXPECT_FLOAT_EQ(D.PSIint, 200);
  }
}

TEST_F(InitialConditions, ChangingTheValuesStartsAgainAtThePlantingDay) {
  // The "y" after the first water answers discards that pass, and the water questions must be
  // answered again too, hence WATER twice.
  run(join({{"100", "50", "0"}, WATER, {"y", "120", "60", "0.5"}, WATER, {"n", "n", "n"}}));
  EXPECT_EQ(D.PLANTDAY, 120);
  EXPECT_FLOAT_EQ(D.SEED, 60);
  EXPECT_FLOAT_EQ(D.MORT, 0.5f);
}

TEST_F(InitialConditions, IrrigationSchedule) {
  // The schedule starts with the number of applications, then takes day, amount and ECw for each.
  // The final "n" keeps it. IRR and ECWIRR are indexed by the day in the crop cycle, not by the
  // application.
  run(join({{"100", "50", "0"}, WATER, {"n", "n", "y"},
            {"2", "10", "3", "0.5", "20", "5", "1.5", "n"}}));
  EXPECT_EQ(D.NIRR, 2);
  EXPECT_FLOAT_EQ(D.IRR[10], 3);
  EXPECT_FLOAT_EQ(D.IRR[20], 5);
  EXPECT_FLOAT_EQ(D.ECWIRR[10], 0.5f);
  EXPECT_FLOAT_EQ(D.ECWIRR[20], 1.5f);
  EXPECT_FLOAT_EQ(D.IRRTOT, 8);
  EXPECT_TRUE(d.saw("       On which day IN THE CROP CYCLE will application  2 be given ? 20\n"));
  EXPECT_TRUE(d.saw("       How many cm water (NET!) will be applied on day  20 ? 5\n"));
}

TEST_F(InitialConditions, FractionalCountAndNoApplications) {
  // A count of 2.5 gives two applications; a third would take the closing "n" as its day.
  run(join({{"100", "50", "0"}, WATER, {"n", "n", "y"}, {"2.5", "10", "3", "0", "20", "5", "0", "n"}}));
  EXPECT_EQ(d.count("On which day IN THE CROP CYCLE"), 2u);
  SetUp();
  Dialogue none;
  // With a count of 0 the dialogue goes straight to the question on changing the data, so a single
  // "n" is enough.
  none.screen.add_answers(join({{"100", "50", "0"}, WATER, {"n", "n", "y"}, {"0", "n"}}));
  initial_conditions_dialogue(D);
  EXPECT_FALSE(none.saw("On which day"));
  EXPECT_TRUE(none.saw("DO YOU WISH TO CHANGE THE ABOVE DATA"));
}

TEST_F(InitialConditions, IrrigationDaysOutsideTheCycleAreRefused) {
  // Day 366 exceeds NDAYS and day 0 precedes the cycle. Each gets its own message before the day
  // is asked again.
  run(join({{"100", "50", "0"}, WATER, {"n", "n", "y"}, {"1", "366", "0", "365", "2", "1", "n"}}));
  EXPECT_EQ(d.count("         Annual crops, please. Give a number < 365/366\n"), 1u);
  EXPECT_EQ(d.count("         The crop cycle starts on day 1.\n"), 1u);
  EXPECT_FLOAT_EQ(D.IRR[365], 2);  // a day equal to NDAYS is accepted
}

TEST_F(InitialConditions, TwoApplicationsOnOneDayAddUp) {
  run(join({{"100", "50", "0"}, WATER, {"n", "n", "y"}, {"2", "10", "2", "1", "10", "6", "3", "n"}}));
  EXPECT_FLOAT_EQ(D.IRR[10], 8);
  EXPECT_FLOAT_EQ(D.IRRTOT, 8);
  // The plain mean would be 2 and the last value 3, so 2.5 tells weighting by the amount of water
  // from both.
  EXPECT_FLOAT_EQ(D.ECWIRR[10], 2.5f);  // (2 x 1 + 6 x 3) / 8
}

TEST_F(InitialConditions, ChangingTheScheduleClearsIt) {
  // This "y" leads back to the number of applications, not to the planting day. Without clearing,
  // the total would be 3 + 4 = 7.
  run(join({{"100", "50", "0"}, WATER, {"n", "n", "y"},
            {"1", "10", "3", "0.5", "y"}, {"1", "20", "4", "1", "n"}}));
  EXPECT_EQ(D.IRR[10], 0);
  EXPECT_EQ(D.ECWIRR[10], 0);
  EXPECT_FLOAT_EQ(D.IRR[20], 4);
  EXPECT_FLOAT_EQ(D.IRRTOT, 4);
  EXPECT_EQ(D.NIRR, 1);
}

TEST(StartOfRun, InitialWeightsAndConstants) {
  State S;
  S.SEED = 100;
  S.MORT = 0.1f;
  S.PFleaf[1] = 0.5f;
  S.PFroot[1] = 0.3f;
  S.PFstem[1] = 0.2f;
  S.PFso[1] = 0;
  S.PLANTDAY = 120;
  S.PSIint = 200;
  S.SSint = 0.5f;
  S.ZTint = 150;
  start_of_run(S);
  // Of the 100 sown, 90 survive a mortality of 0.1, and 0.67 of that is 60.3. The fractions at
  // index 1 then divide it: 0.5 gives 30.15 for the leaves and 0.3 gives 18.09 for the roots.
  EXPECT_NEAR(S.DMinit, 60.3, 1e-4);
  EXPECT_NEAR(S.SLEAF, 30.15, 1e-4);
  EXPECT_FLOAT_EQ(S.LIVSLEAF, S.SLEAF);
  EXPECT_NEAR(S.SROOT, 18.09, 1e-4);
  EXPECT_EQ(S.SSO, 0);
  // DAY is the calendar day and starts at PLANTDAY, while CROPDAY counts from 1 at planting.
  EXPECT_EQ(S.DAY, 120);
  EXPECT_EQ(S.CROPDAY, 1);
  EXPECT_FLOAT_EQ(S.PI, 3.14159f);
  EXPECT_FLOAT_EQ(S.RAD, 3.14159f / 180);
  EXPECT_FLOAT_EQ(S.LHVAP, 2.45e6f);
  EXPECT_FLOAT_EQ(S.HTC, 3e6f);
  EXPECT_FLOAT_EQ(S.PSI, 200);
  EXPECT_FLOAT_EQ(S.SS, 0.5f);
  EXPECT_FLOAT_EQ(S.ZT, 150);
  // A second start on the same state must overwrite the weights of the first; with nothing
  // surviving they become exactly 0.
  S.MORT = 1;
  start_of_run(S);
  EXPECT_EQ(S.DMinit, 0);
  EXPECT_EQ(S.SLEAF, 0);
}

}  // namespace
