/*
 * Drives the crop-file dialogue with scripted answers and checks both the screens it draws and the
 * crop data it leaves in the session. Crop files are built in memory as lists of lines, joined by
 * `crlf` and written to a temporary directory whose path becomes the first answer. Answers are
 * queued before the dialogue starts, so their order has to match the order of the questions,
 * including the extra answer taken after a refusal. The cases run from plain reading and list
 * layout through rejected numbers and unusable records to a file that ends too early.
 */
#include <gtest/gtest.h>

#include "console/files.h"
#include "simulator/dialogue/dialogue.h"
#include "tests/support.h"

using namespace verda;
using testing_support::crlf;
using testing_support::Dialogue;
using testing_support::TempDir;

namespace {

// One crop record of ten lines; `tbase` tells records apart.
std::vector<std::string> record(const std::string& name, int tbase, const std::string& ndev = "3",
                                const std::string& devtab = "0,.5,1") {
  // The last four lines are the leaf, root, stem and storage-organ fractions, one value per
  // development stage. Each stage adds up to 1, e.g. .5 + .4 + .1 + 0 for the first. They hold
  // three values whatever `ndev` says, so a test can make the count disagree with the tables.
  return {"\"" + name + "\"",
          "C3," + std::to_string(tbase) + ",1800,1100,-5,.5,120,10,15000",
          "30,18,.65,1.1,.03,.015,.015,.01,0",
          ".72,.72,.69,.74,0,0,0,0",
          ndev,
          devtab,
          ".5,.3,0",
          ".4,.2,.1",
          ".1,.4,.2",
          "0,.1,.7"};
}

// Record k carries k in both its name and its Tbase, so a test can tell that the name and the
// parameters came from the same record.
std::string crop_file(int n) {
  std::vector<std::string> lines;
  for (int k = 1; k <= n; ++k)
    for (auto& l : record("CROP " + std::to_string(k), k)) lines.push_back(l);
  return crlf(lines);
}

class CropFile : public ::testing::Test {
 protected:
  // Runs the dialogue on `bytes` with the given answers after the file name.
  void run(const std::string& bytes, std::vector<std::string> answers) {
    const std::string name = dir.write("CROPS.DAT", bytes);
    // The file name and the "n" go in front, so a test lists just what follows, starting with the
    // crop number.
    answers.insert(answers.begin(), {name, "n"});
    d.screen.add_answers(answers);
    crop_file_dialogue(D);
  }
  // The list screen as it stood when the number was asked.
  std::string list_screen() const {
    // The first match is returned; lists redrawn after a rejected answer are not looked at.
    for (const auto& s : d.screen.screens())
      if (s.find("TYPE THE APPROPRIATE CROP NUMBER") != std::string::npos) return s;
    // An empty result makes a check for present text fail, but a check for absent text would pass,
    // so pair the latter with a positive one.
    return {};
  }
  TempDir dir;
  Dialogue d;
  Session D;
};

TEST_F(CropFile, OneCropIsReadWithoutSkipping) {
  run(crop_file(1), {"1"});
  EXPECT_EQ(D.CROPNR, 1);
  EXPECT_EQ(D.crop.CROPNAME, "CROP 1");
  EXPECT_EQ(D.crop.PATHWAY, Pathway::C3);
  EXPECT_FLOAT_EQ(D.crop.Tbase, 1);
  EXPECT_FLOAT_EQ(D.crop.HEATSUM, 1800);
  EXPECT_FLOAT_EQ(D.crop.LEAFSPAN, 1100);
  EXPECT_FLOAT_EQ(D.crop.Tlow, -5);
  EXPECT_FLOAT_EQ(D.crop.DEVroot, 0.5f);
  EXPECT_FLOAT_EQ(D.crop.ROOTmax, 120);
  EXPECT_FLOAT_EQ(D.crop.ROOTint, 10);
  EXPECT_FLOAT_EQ(D.crop.PSIcrit, 15000);
  EXPECT_FLOAT_EQ(D.crop.SLAmax, 30);
  EXPECT_FLOAT_EQ(D.crop.SLAend, 18);
  EXPECT_FLOAT_EQ(D.crop.KEXT, 0.65f);
  EXPECT_FLOAT_EQ(D.crop.CROPFAC, 1.1f);
  EXPECT_FLOAT_EQ(D.crop.MAINTleaf, 0.03f);
  EXPECT_FLOAT_EQ(D.crop.MAINTso, 0.01f);
  EXPECT_FLOAT_EQ(D.crop.FLOODTOL, 0);
  EXPECT_FLOAT_EQ(D.crop.CONVleaf, 0.72f);
  EXPECT_FLOAT_EQ(D.crop.CONVso, 0.74f);
  EXPECT_EQ(D.crop.NDEV, 3);
  // The tables are indexed from 1: DEVTAB[2] is the second value of "0,.5,1".
  EXPECT_FLOAT_EQ(D.crop.DEVTAB[2], 0.5f);
  EXPECT_FLOAT_EQ(D.crop.PFleaf[1], 0.5f);
  EXPECT_FLOAT_EQ(D.crop.PFroot[3], 0.1f);
  EXPECT_FLOAT_EQ(D.crop.PFstem[2], 0.4f);
  EXPECT_FLOAT_EQ(D.crop.PFso[3], 0.7f);
  const std::string list = list_screen();
  EXPECT_NE(list.find("   THERE ARE 1 CROPS/VARIETIES ON FILE"), std::string::npos);
  EXPECT_NE(list.find("   1.   CROP 1"), std::string::npos);
}

TEST_F(CropFile, SixteenCropsFillTwoColumns) {
  run(crop_file(16), {"16"});
  // Entries 1 to 15 at column 2 of rows 5 to 19; entry 16 at row 5, column 40.
  std::vector<std::string> rows;
  std::string list = list_screen();
  for (std::size_t p = 0, q; (q = list.find('\n', p)) != std::string::npos; p = q + 1)
    rows.push_back(list.substr(p, q - p));
  // Guards the indexing below, which reaches rows[21], screen row 22.
  ASSERT_GE(rows.size(), 22u);
  EXPECT_EQ(rows[1], "   THERE ARE 16 CROPS/VARIETIES ON FILE");
  // The first entry is 14 characters long; 25 blanks bring it to 39, so the second column starts
  // at column 40.
  EXPECT_EQ(rows[4], std::string("   1.   CROP 1").append(25, ' ') + " 16.   CROP 16");
  EXPECT_EQ(rows[18], "  15.   CROP 15");
  // Comparing 54 characters stops at the question mark and leaves out whatever follows the prompt.
  EXPECT_EQ(rows[21].substr(0, 54), "   TYPE THE APPROPRIATE CROP NUMBER AND PRESS 'ENTER'?");
  EXPECT_EQ(D.crop.CROPNAME, "CROP 16");
  EXPECT_FLOAT_EQ(D.crop.Tbase, 16);
}

TEST_F(CropFile, ThirtyFiveCropsListThirtyAndAnyCanBeChosen) {
  // The list has room for two columns of 15, yet number 33 must still be accepted because the
  // limit is the number of records, not of entries shown.
  run(crop_file(35), {"33"});
  const std::string list = list_screen();
  EXPECT_NE(list.find("THERE ARE 35 CROPS/VARIETIES ON FILE"), std::string::npos);
  EXPECT_NE(list.find("30.   CROP 30"), std::string::npos);
  EXPECT_EQ(list.find("CROP 31"), std::string::npos);
  EXPECT_EQ(D.crop.CROPNAME, "CROP 33");
  EXPECT_FLOAT_EQ(D.crop.Tbase, 33);
}

TEST_F(CropFile, AnswersOutsideTheListRedrawIt) {
  run(crop_file(3), {"0", "4", "abc", "2.7"});
  // Three rejected answers and the accepted 2.7 make four prompts.
  EXPECT_EQ(d.count("TYPE THE APPROPRIATE CROP NUMBER"), 4u);
  EXPECT_EQ(D.crop.CROPNAME, "CROP 2");  // 2.7 selects the record of its whole part
  EXPECT_FLOAT_EQ(D.crop.Tbase, 2);
}

TEST_F(CropFile, LongNamesAreCutInTheListOnly) {
  const std::string name = "WINTER-WHEAT-VARIETY-WITH-A-VERY-LONG-NAME";
  std::vector<std::string> lines = record(name, 1);
  run(crlf(lines), {"1"});
  // The newline directly after the 35th character proves the cut; the full name has 42.
  EXPECT_NE(list_screen().find("1.   " + name.substr(0, 35) + "\n"), std::string::npos);
  EXPECT_EQ(D.crop.CROPNAME, name);
}

TEST_F(CropFile, EmptyFileIsRefusedAndTheNameAskedAgain) {
  const std::string good = dir.write("GOOD.DAT", crop_file(2));
  const std::string empty = dir.write("EMPTY.DAT", "");
  // Calls the dialogue directly, since `run` would put its own file name ahead of these answers.
  // The third answer is consumed by the refusal.
  d.screen.add_answers({empty, "n", "", good, "n", "2"});
  crop_file_dialogue(D);
  EXPECT_TRUE(d.saw("HOLDS NO CROP RECORD"));
  EXPECT_EQ(D.crop.CROPNAME, "CROP 2");
  EXPECT_EQ(D.CROPFILE, good);
}

TEST_F(CropFile, RecordsWhoseTablesCannotServeAreRefused) {
  std::vector<std::string> lines;
  for (auto& l : record("NDEV TOO LARGE", 1, "21", "0,.5,1")) lines.push_back(l);
  for (auto& l : record("NDEV ONE", 2, "1", "0,.5,1")) lines.push_back(l);
  for (auto& l : record("NOT ASCENDING", 3, "3", "0,.6,.5")) lines.push_back(l);
  // Equal neighbours are allowed: 0,.5,.5 does not decrease, so this record is accepted where
  // 0,.6,.5 is not.
  for (auto& l : record("EQUAL ROWS", 4, "3", "0,.5,.5")) lines.push_back(l);
  run(crlf(lines), {"1", "", "2", "", "3", "", "4"});
  EXPECT_TRUE(d.saw("CROP NDEV TOO LARGE CANNOT BE USED: NDEV must be a whole number from 2 to 20"));
  EXPECT_TRUE(d.saw("CROP NDEV ONE CANNOT BE USED"));
  EXPECT_TRUE(d.saw("CROP NOT ASCENDING CANNOT BE USED: DEVTAB must not decrease"));
  EXPECT_EQ(D.crop.CROPNAME, "EQUAL ROWS");
  EXPECT_EQ(D.CROPNR, 4);
}

// Parameters that would make the model divide by zero or overflow.
TEST_F(CropFile, RecordsTheModelCannotComputeAreRefused) {
  struct Case {
    // Zero-based index into the lines of `record`; `text` replaces that whole line.
    int line;
    std::string text;
    const char* fault;
  };
  // 1E+38 still fits in a float and so meets the range checks, whereas 1E+39 exceeds the float
  // maximum of about 3.4E+38 and is reported as not finite.
  const std::vector<Case> cases{
      {1, "C3,0,0,1100,-5,.5,100,10,15000", "HEATSUM must be above 0"},
      {2, "30,18,0,1.1,.03,.015,.015,.01,0", "KEXT must lie above 0, up to 10"},
      {2, "1E+38,18,.65,1.1,.03,.015,.015,.01,0", "SLAmax and SLAend must lie within 0 to 1000"},
      {2, "30,18,.65,1.1,.03,1E+38,.015,.01,0",
       "maintenance and conversion coefficients must lie within 0 to 1"},
      {2, "30,18,.65,20,.03,.015,.015,.01,0", "CROPFAC must lie within 0 to 10"},
      {1, "C3,-300,1800,1100,-5,.5,100,10,15000", "Tbase and Tlow must lie within -100 to 100"},
      {1, "C3,0,1800,1100,-5,.5,100,0,15000", "ROOTint and ROOTmax must be above 0"},
      {1, "C3,0,1E+39,1100,-5,.5,100,10,15000", "a parameter is not a finite number"},
      {6, ".5,1.3,0", "partitioning fractions must lie within 0 to 1"},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) {
    std::vector<std::string> r = record("BAD", 1);
    r[c.line] = c.text;
    lines.insert(lines.end(), r.begin(), r.end());
  }
  for (auto& l : record("GOOD", 9)) lines.push_back(l);
  std::vector<std::string> answers;
  // Every bad record is chosen in turn, each number followed by one answer for the refusal: "1",
  // "", "2", "" and so on up to 9. Number 10 is then the good record.
  for (std::size_t k = 1; k <= cases.size(); ++k) answers.insert(answers.end(), {std::to_string(k), ""});
  answers.push_back(std::to_string(cases.size() + 1));
  run(crlf(lines), answers);
  // All the bad records share one name, so the fault text alone tells the cases apart and must
  // differ between them.
  for (const Case& c : cases) EXPECT_TRUE(d.saw(std::string("CANNOT BE USED: ") + c.fault)) << c.fault;
  EXPECT_EQ(D.crop.CROPNAME, "GOOD");
}

TEST_F(CropFile, RecordCutShortIsFatal) {
  std::vector<std::string> lines = record("SHORT", 1);
  // Seven lines end the file after the leaf fractions. Unlike a record with unusable values, this
  // raises an exception instead of asking again.
  lines.resize(7);
  EXPECT_THROW(run(crlf(lines), {"1"}), con::FileError);
}

}  // namespace
