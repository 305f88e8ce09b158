// The console on plain streams: the transcript of a session as a script or a
// CI run sees it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/backends.h"
#include "console/files.h"

namespace {

// Two temporary files stand for the keyboard (in) and the screen (out). A test that needs answers
// types them all first, then runs a StreamScreen in an inner block and calls output() after that
// block, so that a row the screen still held back at its end is in the file too.
class Streams : public ::testing::Test {
 protected:
  void SetUp() override {
    in = std::tmpfile();
    out = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(in);
    std::fclose(out);
  }
  void type(const std::string& keys) {
    std::fputs(keys.c_str(), in);
    std::rewind(in);
  }
  std::string output() {
    std::fflush(out);
    std::rewind(out);
    std::string s;
    // An int, so that a byte of 255 is not taken for EOF.
    for (int c; (c = std::getc(out)) != EOF;) s += static_cast<char>(c);
    return s;
  }
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
};

TEST_F(Streams, AnswersAreEchoedAfterTheirPrompts) {
  type("MAIZE\r\n\n");
  {
    con::StreamScreen s(in, out);
    con::use(s);
    EXPECT_EQ(con::ask_text("CROP"), "MAIZE");  // the CR of CR LF is no part of it
    EXPECT_EQ(con::ask_number("SEED"), 0);
    // Both typed lines are used up: the question is shown, then the end of the input throws, and
    // no line end follows "MORE? " in the output.
    EXPECT_THROW(con::ask_text("MORE"), con::FileError);
  }
  EXPECT_EQ(output(), "CROP? MAIZE\nSEED? \nMORE? ");
}

TEST_F(Streams, AClearedScreenStartsOnAFreshLine) {
  {
    con::StreamScreen s(in, out);
    s.clear();  // nothing written yet: no blank line
    s.write("first");
    s.clear();
    s.clear();  // no blank pages
    s.write("second");
    s.newline();
    s.clear();
    s.write("third");
  }
  EXPECT_EQ(output(), "first\nsecond\nthird");
}

TEST_F(Streams, CursorPlacementStartsALinePaddedToTheColumn) {
  {
    con::StreamScreen s(in, out);
    s.write("TITLE");
    // Row 5 brings no empty lines: TITLE's line is ended and three blanks lead to column 4.
    s.locate(5, 4);
    s.write("A");
    s.locate(6, 1);
    s.write("B");
    s.newline();
  }
  EXPECT_EQ(output(), "TITLE\n   A\nB\n");
}

TEST_F(Streams, AProgressLineRewrittenInPlaceShowsOnceAsLastWritten) {
  type("\n");
  {
    con::StreamScreen s(in, out);
    s.write("Processing");
    s.newline();
    for (int day = 1; day <= 365; ++day) {
      s.locate(10, 12);
      s.write("DAY " + std::to_string(day));
      s.newline();
    }
    s.write("Press any key");
    // The typed line end is the key; the second wait meets the end of the input. Neither adds to
    // the output.
    EXPECT_TRUE(s.wait_key());
    EXPECT_FALSE(s.wait_key());
  }
  EXPECT_EQ(output(), "Processing\n           DAY 365\nPress any key");
}

TEST_F(Streams, TwoCountsRewrittenInTurnShowOnceEach) {
  {
    con::StreamScreen s(in, out);
    // Two rows have to be held at once: with one, each change of row would let a line out. The
    // last k shows 3262 and, in whole numbers, 3262 / 100 = 32.
    for (int k = 1; k <= 3262; ++k) {
      s.locate(20, 7);
      s.write("checked: " + std::to_string(k));
      s.newline();
      s.locate(21, 7);
      s.write("in area: " + std::to_string(k / 100));
      s.newline();
    }
    s.locate(22, 7);
    s.write("DONE");
  }
  EXPECT_EQ(output(), "      checked: 3262\n      in area: 32\n      DONE");
}

TEST_F(Streams, HeldTextComesOutBeforeAQuestion) {
  type("7\n");
  {
    con::StreamScreen s(in, out);
    s.locate(3, 3);
    s.write("N");
    EXPECT_EQ(s.read_line(), "7");
  }
  EXPECT_EQ(output(), "  N7\n");
}

}  // namespace
