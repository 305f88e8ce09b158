/*
 * Plays the soil file and conductivity dialogues with scripted answers, then checks the saved
 * screens and the values left in the Session. Soil files are built from numbered records and
 * written to a temporary directory. The answers are used up in the order of the questions, so a
 * script must hold one for each question, each repeated question and each key awaited after a
 * message.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/files.h"
#include "simulator/dialogue/dialogue.h"
#include "tests/support.h"

using namespace verda;
using testing_support::crlf;
using testing_support::Dialogue;
using testing_support::TempDir;

namespace {

// One soil record of five lines; PSImax = 100 k tells records apart.
std::vector<std::string> record(const std::string& name, int k, const std::string& gam = ".0117") {
  // The lines hold the name, then SM0 and GAM, then PSImax, K0, ALFA and AK, then S0 and Ktr, then
  // the spare value. GAM is passed as text so that a test can put in an unusable one.
  return {"\"" + name + "\"", ".45, " + gam, std::to_string(100 * k) + ",10,.02,100", "5,1", "0"};
}

std::string soil_file(int n) {
  std::vector<std::string> lines;
  for (int k = 1; k <= n; ++k)
    for (auto& l : record("SOIL " + std::to_string(k), k)) lines.push_back(l);
  return crlf(lines);
}

// Row r (1..25) of a saved screen.
std::string row_of(const std::string& screen, int r) {
  std::istringstream in(screen);
  std::string line;
  // The loop condition does the reading; after r passes `line` holds row r. Trailing blanks are
  // then cut, so expected rows need no padding and a blank row compares equal to "".
  for (int i = 1; i <= r && std::getline(in, line); ++i) {
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

class SoilFile : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& bytes) {
    return dir.write(name, bytes);
  }
  // Runs the dialogue on a file holding `bytes`, with the given answers
  // after the file name and the "no change" of the file question.
  void run(const std::string& bytes, std::vector<std::string> answers) {
    // The two opening answers go in front, so a test lists its answers from the soil number on.
    answers.insert(answers.begin(), {file("SOILS.DAT", bytes), "n"});
    d.screen.add_answers(answers);
    soil_file_dialogue(D);
  }
  // The screens that showed the list, in order.
  std::vector<std::string> list_screens() const {
    std::vector<std::string> out;
    for (const auto& s : d.screen.screens())
      if (s.find("TYPE THE APPROPRIATE SOIL NUMBER") != std::string::npos) out.push_back(s);
    return out;
  }
  std::string display_screen() const {
    // The first match is returned; without one the empty string makes the row comparisons fail.
    for (const auto& s : d.screen.screens())
      if (s.find("YOU HAVE CHOSEN") != std::string::npos) return s;
    return {};
  }
  TempDir dir;
  Dialogue d;
  Session D;
};

TEST_F(SoilFile, ThreeClassesRedrawOnANumberOffTheList) {
  run(soil_file(3), {"4", "3", "n"});
  const auto lists = list_screens();
  ASSERT_EQ(lists.size(), 2u);  // answering 4 redrew the list
  const char* answers[] = {"4", "3"};
  for (int i = 0; i < 2; ++i) {
    const std::string& list = lists[i];
    EXPECT_EQ(row_of(list, 2), "   THERE ARE 3 SOIL TEXTURE CLASSES ON FILE");
    EXPECT_EQ(row_of(list, 5), "   1.   SOIL 1");
    EXPECT_EQ(row_of(list, 6), "   2.   SOIL 2");
    EXPECT_EQ(row_of(list, 7), "   3.   SOIL 3");
    EXPECT_EQ(row_of(list, 22),
              std::string("   TYPE THE APPROPRIATE SOIL NUMBER AND PRESS 'ENTER'? ") + answers[i]);
  }
  // The third record, after skipping ten lines.
  EXPECT_EQ(D.SOILNR, 3);
  EXPECT_EQ(D.soil.SOILNAME, "SOIL 3");
  EXPECT_FLOAT_EQ(D.soil.SM0, 0.45f);
  EXPECT_FLOAT_EQ(D.soil.GAM, 0.0117f);
  EXPECT_FLOAT_EQ(D.soil.PSImax, 300);
  EXPECT_FLOAT_EQ(D.soil.K0, 10);
  EXPECT_FLOAT_EQ(D.soil.ALFA, 0.02f);
  EXPECT_FLOAT_EQ(D.soil.AK, 100);
  EXPECT_FLOAT_EQ(D.soil.S0, 5);
  EXPECT_FLOAT_EQ(D.soil.Ktr, 1);
  EXPECT_FLOAT_EQ(D.soil.SOILSPARE, 0);
  // Names are stored from index 1, so three records give a size of 4.
  ASSERT_EQ(D.SOILNAMES.size(), 4u);
  EXPECT_EQ(D.SOILNAMES[2], "SOIL 2");
}

TEST_F(SoilFile, DisplayLinesTheValuesUp) {
  run(soil_file(3), {"2", "n"});
  const std::string shown = display_screen();
  EXPECT_EQ(row_of(shown, 2), "   YOU HAVE CHOSEN:  SOIL 2");
  const char* rows[] = {
      "   Total pore space SM0:                 .45",
      "   Geometry factor GAM:                  .0117",
      "   Boundary suction PSImax:              200",
      "   Saturated hydraulic conductivity K0:  10",
      "   Low suction parameter ALFA:           .02",
      "   High suction parameter AK:            100",
      "   Reference sorptivity S0:              5",
      "   Transmission rate Ktr                 1",
  };
  // The eight values fill screen rows 5 to 12, with two blank rows before the question on row 15.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(row_of(shown, 5 + i), rows[i]);
  EXPECT_EQ(row_of(shown, 13), "");
  EXPECT_EQ(row_of(shown, 14), "");
  EXPECT_NE(row_of(shown, 15).find("   ==> DO YOU WISH TO CHANGE YOUR SOIL SELECTION (Y/N) ? "),
            std::string::npos);
}

TEST_F(SoilFile, SixteenClassesInTwoColumns) {
  run(soil_file(16), {"16", "n"});
  const std::string list = list_screens().at(0);
  // A column holds 15 classes, on rows 5 to 19, so class 16 opens the second column back on row 5.
  // The offset 39 counts from zero and is where that column's text begins.
  EXPECT_EQ(row_of(list, 5).substr(0, 15), "   1.   SOIL 1 ");
  EXPECT_EQ(row_of(list, 5).substr(39), " 16.   SOIL 16");
  EXPECT_EQ(row_of(list, 19), "  15.   SOIL 15");
  EXPECT_EQ(D.soil.SOILNAME, "SOIL 16");
  EXPECT_FLOAT_EQ(D.soil.PSImax, 1600);
}

TEST_F(SoilFile, MoreThanThirtyClassesFollowLineByLine) {
  run(soil_file(32), {"32", "n"});
  const std::string list = list_screens().at(0);
  // Two columns hold 30 classes. Classes 31 and 32 take rows 20 and 21, the last ones above the
  // question on row 22.
  EXPECT_EQ(row_of(list, 19).substr(39), " 30.   SOIL 30");
  EXPECT_EQ(row_of(list, 20), " 31.   SOIL 31");
  EXPECT_EQ(row_of(list, 21), " 32.   SOIL 32");
  EXPECT_EQ(D.soil.SOILNAME, "SOIL 32");
  EXPECT_FLOAT_EQ(D.soil.PSImax, 3200);
}

TEST_F(SoilFile, AFractionSelectsTheRecordOfItsWholePart) {
  // "abc" is no number and 0.5 has the whole part 0, so each brings the list back; 2.7 is accepted
  // on the third showing. SOILNR keeps the 2.7 although record 2 is read.
  run(soil_file(3), {"abc", "0.5", "2.7", "n"});
  EXPECT_EQ(list_screens().size(), 3u);
  EXPECT_EQ(D.soil.SOILNAME, "SOIL 2");
  EXPECT_FLOAT_EQ(D.SOILNR, 2.7f);
}

TEST_F(SoilFile, LongNameIsCutInTheListOnly) {
  // The commas lie inside the quotes of the record and must not split the name. Cut to 35
  // characters, it ends in "LOW IN OR".
  const std::string name = "SANDY LOAM, WELL DRAINED, LOW IN ORGANIC MATTER";  // 47 characters
  std::vector<std::string> lines = record(name, 1);
  run(crlf(lines), {"1", "n"});
  EXPECT_EQ(row_of(list_screens().at(0), 5), "   1.   " + name.substr(0, 35));
  EXPECT_EQ(row_of(display_screen(), 2), "   YOU HAVE CHOSEN:  " + name);
  EXPECT_EQ(D.soil.SOILNAME, name);
}

TEST_F(SoilFile, ChangingTheSelectionStartsAgainAtTheFileName) {
  const std::string other = file("OTHER.DAT", soil_file(2));
  // Record 3 is chosen and given up with "y"; the other file's name, "n" and record 2 follow. The
  // size of 3 checked below shows that the names were replaced, not added to the first file's.
  run(soil_file(3), {"3", "y", other, "n", "2", "n"});
  EXPECT_EQ(d.count("SPECIFY THE NAME OF THE SOIL FILE"), 2u);
  EXPECT_EQ(D.SOILFILE, other);
  EXPECT_EQ(D.soil.SOILNAME, "SOIL 2");
  EXPECT_EQ(D.SOILNR, 2);
  EXPECT_EQ(D.SOILNAMES.size(), 3u);
  EXPECT_EQ(d.screen.answers_left(), 0u);
}

TEST_F(SoilFile, ChangingTheFileNameAsksItAgain) {
  const std::string good = file("GOOD.DAT", soil_file(2));
  // The "y" answers the question after the file name, so NOWHERE.DAT is replaced before a soil is
  // chosen. The test creates no file of that name.
  d.screen.add_answers({"NOWHERE.DAT", "y", good, "n", "1", "n"});
  soil_file_dialogue(D);
  EXPECT_EQ(D.SOILFILE, good);
  EXPECT_EQ(D.soil.SOILNAME, "SOIL 1");
}

TEST_F(SoilFile, EmptyFileIsRefusedAndTheNameAskedAgain) {
  const std::string good = file("GOOD.DAT", soil_file(2));
  run("", {"", good, "n", "2", "n"});  // a key after the message
  EXPECT_TRUE(d.saw("HOLDS NO SOIL RECORD"));
  EXPECT_EQ(d.count("SPECIFY THE NAME OF THE SOIL FILE"), 2u);
  EXPECT_EQ(D.soil.SOILNAME, "SOIL 2");
  EXPECT_EQ(d.screen.answers_left(), 0u);
}

TEST_F(SoilFile, RecordThatCannotServeTheBalanceIsRefused) {
  // Suction is exp(sqrt(ln(SM0 / theta) / GAM)), which a GAM of 0 would make divide by zero. The
  // record is still listed and is refused only when chosen; the list then comes back for another
  // number.
  std::vector<std::string> lines = record("NO SOIL", 1, "0");
  for (auto& l : record("LOAM", 2)) lines.push_back(l);
  run(crlf(lines), {"1", "", "2", "n"});  // a key after the message
  EXPECT_TRUE(d.saw("SOIL NO SOIL CANNOT BE USED"));
  EXPECT_EQ(list_screens().size(), 2u);
  EXPECT_EQ(D.soil.SOILNAME, "LOAM");
}

TEST_F(SoilFile, RecordEndingEarlyIsFatal) {
  std::vector<std::string> lines = record("SHORT", 1);
  // Only the line with the spare value is dropped; even that one has to be there.
  lines.pop_back();
  try {
    run(crlf(lines), {"1", "n"});
    // Reached only if the dialogue ends normally. An exception of another type passes the handler
    // and fails the test as well.
    FAIL() << "no fatal error";
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "Input past end of file");
  }
}

TEST(EcDialogue, ConductivityNotAbove0Becomes01) {
  struct Case {
    std::string answer;
    float ece;
  } cases[] = {{"-1", 0.1f}, {"0", 0.1f}, {"", 0.1f}, {"2.5", 2.5f}};
  // A new Session and Dialogue for each case keep one answer's value and screen out of the next.
  for (const Case& c : cases) {
    Session D;
    Dialogue d({c.answer, "n"});
    ec_dialogue(D);
    EXPECT_FLOAT_EQ(D.ECe, c.ece) << '"' << c.answer << '"';
    std::string asked =
        "  ==> SPECIFY THE ELECTRICAL CONDUCTIVITY OF THE SATURATION EXTRACT: ? " + c.answer;
    while (asked.back() == ' ') asked.pop_back();
    // The screen row comes without trailing blanks, so for the empty answer the blank after the
    // question mark has to go from the expected text too.
    EXPECT_EQ(d.screen.row(3), asked);
    EXPECT_EQ(d.screen.row(5), "  ==> DO YOU WISH TO CHANGE THE CONDUCTIVITY VALUE (Y/N): ? n");
  }
}

TEST(EcDialogue, ChangeAsksAgain) {
  Session D;
  // The question is put for "4", "x", "Redo" and "3". The two words are rejected; the echoed
  // answer "Redo" does not add to the count of "Redo from start".
  Dialogue d({"4", "y", "x", "Redo", "3", "n"});
  ec_dialogue(D);
  EXPECT_FLOAT_EQ(D.ECe, 3);
  EXPECT_EQ(d.count("SPECIFY THE ELECTRICAL CONDUCTIVITY"), 4u);  // 2 redone
  EXPECT_EQ(d.count("Redo from start"), 2u);
}

}  // namespace
