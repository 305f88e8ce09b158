// The keyboard questions on the virtual screen: "? ", echo, "Redo from
// start", yes answers, and the end of keyboard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/files.h"
#include "tests/support.h"

namespace {

using testing_support::Dialogue;

// One row of the table: the lines typed in order, the number finally accepted and how many lines
// are refused before it. A row needs exactly redos + 1 answers, because the test expects none left
// over.
struct NumberCase {
  std::vector<std::string> answers;
  double value;
  int redos;
};

const NumberCase NUMBERS[] = {
    {{""}, 0, 0},  // the empty line gives 0 without a "Redo from start"
    {{"   "}, 0, 0},
    {{" 1.5 "}, 1.5, 0},
    {{"1e3"}, 1000, 0},
    {{"-.5"}, -0.5, 0},
    {{"abc", "2"}, 2, 1},
    {{"2x", "3"}, 3, 1},
    {{"1,2", "1 2", "4"}, 4, 2},  // more items than asked, then a blank inside
    {{"1E999", "5"}, 5, 1},       // beyond the range of a model quantity
};

TEST(AskNumber, TableOfAnswers) {
  for (const NumberCase& c : NUMBERS) {
    SCOPED_TRACE(testing::PrintToString(c.answers));
    Dialogue d(c.answers);
    EXPECT_EQ(con::ask_number("SALINITY"), c.value);
    EXPECT_EQ(d.count("Redo from start"), static_cast<std::size_t>(c.redos));
    // The prompt shows once more than the refusals: "1,2", "1 2", "4" gives two redos and three
    // prompts.
    EXPECT_EQ(d.count("SALINITY? "), static_cast<std::size_t>(c.redos + 1));
    EXPECT_EQ(d.screen.answers_left(), 0u);
  }
}

TEST(AskNumber, RefusedAnswerAsksTheWholeQuestionAgain) {
  Dialogue d({"abc", "7"});
  con::print("Year");
  // "Year" is printed beforehand and is no part of the question, so the repeat after "abc" shows
  // only "? ".
  EXPECT_EQ(con::ask_number(""), 7);
  EXPECT_EQ(d.screen.transcript(), "Year? abc\nRedo from start\n? 7\n");
  EXPECT_EQ(d.screen.row(1), "Year? abc");
  EXPECT_EQ(d.screen.row(2), "Redo from start");
  EXPECT_EQ(d.screen.row(3), "? 7");
  EXPECT_EQ(d.screen.cursor_row(), 4);
  EXPECT_EQ(d.screen.cursor_col(), 1);
}

TEST(AskTwoNumbers, OneCommaBetweenTwoNumbers) {
  // Five lines are refused: no comma, one number, three numbers, an empty line (which a single
  // number takes as 0) and a letter. Blanks around the sixth line's numbers do no harm.
  Dialogue d({"1 2", "1", "1,2,3", "", "a,2", " 10.5 , -20 "});
  double lat = 0, lon = 0;
  con::ask_two_numbers("LATITUDE", lat, lon);
  EXPECT_EQ(lat, 10.5);
  EXPECT_EQ(lon, -20);
  EXPECT_EQ(d.count("Redo from start"), 5u);
  EXPECT_EQ(d.count("LATITUDE? "), 6u);
}

TEST(AskText, TrimmedUpToTheCommaUnlessQuoted) {
  // What follows the comma in "A, B" is dropped, not kept for the next question, which reads a new
  // line.
  Dialogue d({"  WAGENINGEN  ", "A, B", "\" A, B \"", ""});
  EXPECT_EQ(con::ask_text("SITE"), "WAGENINGEN");
  EXPECT_EQ(con::ask_text("SITE"), "A");
  EXPECT_EQ(con::ask_text("SITE"), " A, B ");
  EXPECT_EQ(con::ask_text("SITE"), "");
  EXPECT_EQ(d.count("Redo from start"), 0u);
}

TEST(AskYes, OnlyYIsYes) {
  // "yes" counts as no and is not asked again, so six calls use up six answers.
  Dialogue d({" y ", "Y", "yes", "YES", "", "n"});
  std::vector<bool> got;
  for (int i = 0; i < 6; ++i) got.push_back(con::ask_yes("ANOTHER RUN (Y/N)"));
  EXPECT_EQ(got, (std::vector<bool>{true, true, false, false, false, false}));
}

// FAIL() returns from the function it stands in, so this helper must return void.
template <typename F>
void expect_input_ended(F&& f) {
  try {
    f();
    FAIL() << "no error";
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "Input past end of file");
    EXPECT_EQ(e.file, "standard input");
  }
}

TEST(EndOfInput, EveryQuestionEndsTheProgram) {
  double a, b;
  {
    Dialogue d;
    expect_input_ended([] { con::ask_text("SITE"); });
    expect_input_ended([] { con::ask_yes("AGAIN"); });
    expect_input_ended([] { con::wait_any_key(); });
  }
  {
    Dialogue d({"abc"});  // refused, then the input ends: no endless loop
    expect_input_ended([] { con::ask_number("YEAR"); });
  }
  {
    // A lone number is refused, and the repeated question then meets the end of the input.
    Dialogue d({"1"});
    expect_input_ended([&] { con::ask_two_numbers("BOX", a, b); });
  }
}

TEST(WaitAnyKey, TakesOneLineWithoutShowingIt) {
  Dialogue d({"x", "ANSWER"});
  con::print("Press any key");
  con::wait_any_key();
  EXPECT_EQ(con::ask_text(""), "ANSWER");
  // The "? " comes from ask_text(""); neither the "x" nor its line end reaches the screen.
  EXPECT_EQ(d.screen.transcript(), "Press any key? ANSWER\n");
}

TEST(PrintOperations, NumbersAndPicturesOnTheScreen) {
  Dialogue d;
  con::print("DAY");
  // A number brings a blank on either side; a minus sign takes the place of the leading one.
  con::print_number(35);
  con::println("OF");
  con::println_number(-1.5f);
  con::print_picture("###", 7);
  con::print_picture("#####.##", 0.5);
  con::println();
  EXPECT_EQ(d.screen.row(1), "DAY 35 OF");
  EXPECT_EQ(d.screen.row(2), "-1.5");
  EXPECT_EQ(d.screen.row(3), "  7    0.50");
  EXPECT_EQ(d.screen.cursor_row(), 4);
}

}  // namespace
