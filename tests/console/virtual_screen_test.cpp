// The virtual 80 x 25 screen: wrapping, scrolling, cells, screens.
#include <gtest/gtest.h>

#include <string>

#include "console/backends.h"

namespace {

TEST(VirtualScreen, TextPastColumn80ContinuesOnTheNextRow) {
  con::VirtualScreen s;
  // Column 80 takes the b, so "cd" fills columns 1 and 2 of row 2 and the cursor waits in column
  // 3.
  s.write(std::string(79, 'a') + "bcd");
  EXPECT_EQ(s.row(1), std::string(79, 'a') + "b");
  EXPECT_EQ(s.row(2), "cd");
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_col(), 3);
}

TEST(VirtualScreen, AFullRowAndALineEndTakeOneRow) {
  con::VirtualScreen s;
  s.write(std::string(80, 'x'));
  // The full row leaves its wrap pending and this line end uses it up. A wrap made at once would
  // leave row 2 empty and put "next" on row 3.
  s.newline();
  s.write("next");
  EXPECT_EQ(s.row(1), std::string(80, 'x'));
  EXPECT_EQ(s.row(2), "next");
}

TEST(VirtualScreen, WritingBelowRow25ScrollsUp) {
  con::VirtualScreen s;
  for (int i = 1; i <= 26; ++i) {
    s.write("line " + std::to_string(i));
    s.newline();
  }
  // 26 lines and the line end of the last one: two rows went off the top.
  EXPECT_EQ(s.row(1), "line 3");
  EXPECT_EQ(s.row(24), "line 26");
  EXPECT_EQ(s.row(25), "");
  EXPECT_EQ(s.cursor_row(), 25);

  s.locate(25, 75);
  s.write("0123456789");  // wraps off row 25
  EXPECT_EQ(s.row(23), "line 26");
  EXPECT_EQ(s.at(24, 75, 6), "012345");
  EXPECT_EQ(s.row(25), "6789");
}

TEST(VirtualScreen, AUtf8SequenceFillsOneCell) {
  con::VirtualScreen s;
  std::string shade;
  // Three bytes in UTF-8: 240 bytes have to fill exactly 80 cells.
  for (int i = 0; i < 80; ++i) shade += "\u2591";
  s.write(shade + "X");
  EXPECT_EQ(s.row(1), shade);
  EXPECT_EQ(s.at(1, 80, 1), "\u2591");
  EXPECT_EQ(s.row(2), "X");
}

TEST(VirtualScreen, LocateWritesOverTheRowAndClampsToTheScreen) {
  con::VirtualScreen s;
  s.write("ABCDEFGH");
  s.locate(1, 3);
  s.write("xy");
  EXPECT_EQ(s.row(1), "ABxyEFGH");
  EXPECT_EQ(s.at(1, 2, 4), "BxyE");
  s.locate(30, 0);
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_col(), 1);
}

TEST(VirtualScreen, ScreensKeepWhatEachClearWiped) {
  con::VirtualScreen s({"42"});
  s.clear();  // a blank screen: not kept
  s.write("STOP SCREEN");
  s.clear();
  s.write("N? ");
  EXPECT_EQ(s.read_line(), "42");
  // The one scripted answer is used up: no value, which differs from an empty line.
  EXPECT_EQ(s.read_line(), std::nullopt);
  const auto screens = s.screens();
  // The wiped STOP SCREEN and the screen now shown. The transcript below has a form feed for the
  // first clear too, though that blank screen is not kept.
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].substr(0, 12), "STOP SCREEN\n");
  EXPECT_EQ(screens[1].substr(0, 6), "N? 42\n");
  EXPECT_EQ(s.transcript(), "\fSTOP SCREEN\fN? 42\n");
  EXPECT_EQ(s.dump(), screens[1]);
  EXPECT_EQ(s.row(1), "N? 42");
  EXPECT_EQ(s.cursor_row(), 2);
}

}  // namespace
