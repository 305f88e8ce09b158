// The progress bar on a terminal of any width, and the line it leaves when a
// run ends without its closing line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "study/run/progress.h"

using namespace study;

namespace {

// 120 of 400 done at 40 per second: 280 left, 7 seconds.
TEST(ProgressLine, DropsPartsToStayShorterThanTheTerminal) {
  const struct {
    int width;
    std::string line;
  } cases[] = {
      // 30 columns of bar, 0.3 of them filled.
      {80, "[#########.....................] 120/400 scenarios, 40/s, 0:07 left"},
      {200, "[#########.....................] 120/400 scenarios, 40/s, 0:07 left"},
      // 34 columns of text, 3 of brackets and space, 10 of bar at the least.
      {48, "[###.......] 120/400 scenarios, 40/s, 0:07 left"},
      {47, "120/400 scenarios, 40/s, 0:07 left"},
      {40, "120/400 scenarios, 40/s, 0:07 left"},
      {30, "120/400 scenarios, 0:07 left"},
      {20, "120/400"},
      {7, ""},
      {0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(progress_line(120, 400, 40, c.width), c.line);
  }
  EXPECT_EQ(progress_line(0, 400, 0, 80), "[..............................] 0/400 scenarios, 0/s, --:-- left");
}

std::string written(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

// A file is no terminal: COLUMNS gives the width.
TEST(ProgressBar, FitsColumnsAndEndsItsLineWhenTheRunStops) {
  setenv("COLUMNS", "40", 1);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    Progress p(400, true, f);
    p.update(120);
  }  // interrupted: no closing line
  const std::string text = written(f);
  std::fclose(f);
  unsetenv("COLUMNS");
  ASSERT_EQ(text.substr(0, 1), "\r");
  EXPECT_EQ(text.substr(text.size() - 4), "\x1b[K\n");
  const std::string line = text.substr(1, text.size() - 5);
  EXPECT_LT(line.size(), 40u) << line;
  EXPECT_EQ(line.substr(0, 18), "120/400 scenarios,");
}

TEST(ProgressBar, TheClosingLineReplacesTheBar) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    Progress p(2, true, f);
    p.update(2);
    p.finish("done");
  }
  const std::string text = written(f);
  std::fclose(f);
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;  // one line end, the closing line's
  EXPECT_EQ(text.substr(text.rfind('\r')), "\r\x1b[Kdone" + text.substr(text.find(" in ")));
}

}  // namespace
