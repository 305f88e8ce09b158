// VERDA in a real 80 x 25 terminal: the screens at their rows and columns,
// answers echoed by the terminal (whose Enter is the answer's only line end),
// and key waits that take one key press without Enter, typed ahead or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support.h"
#include "tests/terminal/terminal.h"

namespace {

using terminal_test::characters;
using terminal_test::Screen;
using terminal_test::Terminal;
using testing_support::crlf;
using testing_support::TempDir;

const std::string VERDA = std::string(BINARY_DIR) + "/simulator/verda";

// One year of a mild site: 20 / 10 degrees, a little rain every day.
std::string weather_year() {
  std::vector<std::string> lines{"\"STATION\",52,5,10"};
  for (int d = 1; d <= 365; ++d) lines.push_back(std::to_string(d) + ",20,10,.2,.7,.3,6,.25");
  return crlf(lines) + "\x1a";
}

struct Crop {
  std::string name, pathway;
  int heatsum;
  int tlow;
};

// Record 1 matures in about ten days at 20 / 10 degrees; record 2 counts
// every day with a minimum of 10 degrees as cold; record 3 never matures
// within a year.
const std::vector<Crop> CROPS = {
    {"RADISH", "C3", 150, -5},
    {"CUCUMBER", "C3", 1200, 10},
    {"PERENNIAL GRASS", "C3", 1000000, -5},
    {"SPRING WHEAT", "C3", 1600, -5},
    {"WINTER BARLEY", "C3", 1500, -5},
    {"GRAIN MAIZE", "C4", 1700, 0},
    {"SORGHUM", "C4", 1800, 2},
    {"POTATO", "C3", 1500, -2},
    {"SUGAR BEET", "C3", 2200, -3},
    {"FABA BEAN", "C3", 1400, -4},
    {"SOYBEAN", "C3", 1500, 0},
    {"SUNFLOWER", "C3", 1700, -1},
    {"RAPESEED", "C3", 1600, -8},
    {"COTTON", "C3", 2200, 5},
    {"RICE", "C3", 1900, 8},
    {"PEARL MILLET", "C4", 1400, 5},
};

std::string crop_file() {
  std::string out;
  for (const Crop& c : CROPS) {
    out += crlf({"\"" + c.name + "\"",
                 c.pathway + ",0," + std::to_string(c.heatsum) + "," +
                     std::to_string(c.heatsum * 7 / 10) + "," + std::to_string(c.tlow) +
                     ",.5,100,10,15000",
                 "30,18,.65,1.1,.03,.015,.015,.01,0", ".72,.72,.69,.74,0,0,0,0", "3", "0,.5,1",
                 ".5,.3,0", ".3,.2,.1", ".2,.3,.2", "0,.2,.7"});
  }
  return out + "\x1a";
}

// A list entry as written at its place: number by "###", ".   ", the name.
std::string entry(int k) {
  char num[8];
  std::snprintf(num, sizeof num, "%3d", k);
  return num + std::string(".   ") + CROPS[k - 1].name;
}

class VerdaTerminal : public ::testing::Test {
 protected:
  void SetUp() override { launch(Terminal::Start::PLAIN); }
  void launch(Terminal::Start how) {
    if (!terminal_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(VERDA)) << VERDA;
    dir.write("SITE88.DAT", weather_year());
    dir.write("CROPS.DAT", crop_file());
    t = std::make_unique<Terminal>(dir.path(), VERDA, how);
    ASSERT_TRUE(t->started());
  }

  // One key, no Enter, at the banner; then the site and year.
  testing::AssertionResult past_banner() {
    if (auto r = t->wait_for("   Press any key"); !r) return r;
    t->type("x");
    return t->wait_for("SPECIFY THE NAME OF THE SITE");
  }
  testing::AssertionResult site_and_year() {
    if (auto r = t->ask("SPECIFY THE NAME OF THE SITE (drv:name): ?", "SITE"); !r) return r;
    if (auto r = t->ask("(e.g. 88 or 1978): ?", "88"); !r) return r;
    return t->wait_for("DO YOU WISH TO CHANGE THIS FILE SPECIFICATION (Y/N) ?");
  }
  testing::AssertionResult to_crop_list() {
    t->answer("n");
    if (auto r = t->ask("SPECIFY THE NAME OF THE CROP FILE (drv:name.ext): ?", "CROPS.DAT"); !r)
      return r;
    if (auto r = t->ask("DO YOU WISH TO CHANGE THIS FILE SPECIFICATION (Y/N) ?", "n"); !r) return r;
    return t->wait_for("TYPE THE APPROPRIATE CROP NUMBER AND PRESS 'ENTER'?");
  }
  // Crop `number`, PS1, planting on `day`: up to the question whether to
  // change these values, on the screen in t->last().
  testing::AssertionResult to_change_question(const std::string& number, const std::string& day) {
    t->answer(number);
    if (auto r = t->ask("SELECT ONE OPTION AND PRESS 'ENTER' ?", "1"); !r) return r;
    if (auto r = t->ask("DAY OF PLANTING/EMERGENCE: ?", day); !r) return r;
    if (auto r = t->ask("(kg dry matter per ha): ?", "50"); !r) return r;
    if (auto r = t->ask("MATERIAL (0-1)?", "0"); !r) return r;
    return t->wait_for("DO YOU WISH TO CHANGE THESE VALUES (Y/N) ?");
  }
  testing::AssertionResult through_setup(const std::string& number, const std::string& day) {
    if (auto r = past_banner(); !r) return r;
    if (auto r = site_and_year(); !r) return r;
    if (auto r = to_crop_list(); !r) return r;
    return to_change_question(number, day);
  }
  // The end-of-scenario question, answered no: the goodbye, exit status 0.
  void no_other_scenario() {
    ASSERT_TRUE(t->wait_for("DO YOU WISH TO EXAMINE ANOTHER SCENARIO (Y/N) ?"));
    EXPECT_EQ(t->last().row(3), "   ==> DO YOU WISH TO EXAMINE ANOTHER SCENARIO (Y/N) ?");
    t->answer("n");
    ASSERT_TRUE(t->wait_for("THANK YOU"));
    EXPECT_EQ(t->last().at(10, 10, 46), "THANK YOU FOR KEEPING THE COMPUTER ROOM CLEAN.");
    EXPECT_EQ(t->exit_status(), 0);
  }

  TempDir dir;
  std::unique_ptr<Terminal> t;  // ended before the directory goes
};

TEST_F(VerdaTerminal, Ps1ScenarioFromTheBannerToTheReport) {
  ASSERT_TRUE(t->wait_for("   Press any key"));
  const Screen banner = t->last();
  const std::string stars = "   " + std::string(64, '*');
  const std::string frame = "   **" + std::string(60, ' ') + "**";
  EXPECT_EQ(banner.row(1), "");
  EXPECT_EQ(banner.row(2), stars);
  EXPECT_EQ(banner.row(3), stars);
  EXPECT_EQ(banner.row(4), frame);
  for (int r = 5; r <= 9; ++r) {  // the name in block letters of light shade
    const std::vector<std::string> chars = characters(banner.row(r));
    ASSERT_EQ(chars.size(), 67u) << banner.dump();
    EXPECT_EQ(banner.at(r, 1, 5), "   **");
    EXPECT_EQ(banner.at(r, 66, 2), "**");
    int shade = 0;
    for (int c = 6; c <= 65; ++c) {
      EXPECT_TRUE(chars[c - 1] == " " || chars[c - 1] == "░") << "row " << r << " col " << c;
      shade += chars[c - 1] == "░";
    }
    EXPECT_GT(shade, 0) << "row " << r;
  }
  EXPECT_EQ(banner.row(10), frame);
  EXPECT_EQ(banner.row(11), frame);
  EXPECT_EQ(banner.row(12), "   **      A MODEL OF THE WATER-LIMITED PRODUCTION POTENTIAL     **");
  EXPECT_EQ(banner.row(13), "   **       OF ANNUAL CROPS, WITH ATTENTION FOR SALT-STRESS.     **");
  EXPECT_EQ(banner.row(14), frame);
  EXPECT_EQ(banner.row(15), "   **  NOT FOR PRACTICAL APPLICATION: THIS MODEL IS STILL UNDER  **");
  EXPECT_EQ(banner.row(16), "   **                    DEVELOPMENT !!                          **");
  EXPECT_EQ(banner.row(17), frame);
  EXPECT_EQ(banner.row(18), "   **                        Last modification: 26 November 1997 **");
  EXPECT_EQ(banner.row(19), stars);
  EXPECT_EQ(banner.row(20), stars);
  EXPECT_EQ(banner.row(21), "");
  EXPECT_EQ(banner.row(22), "   Press any key");

  ASSERT_TRUE(past_banner());
  ASSERT_TRUE(site_and_year());
  // Each Enter echoed by the terminal is its answer's only line end.
  const Screen site = t->last();
  EXPECT_EQ(site.row(1), "");
  EXPECT_EQ(site.row(2), "");
  EXPECT_EQ(site.row(3), "    * SPECIFY THE NAME OF THE SITE (drv:name): ? SITE");
  EXPECT_EQ(site.row(4), "");
  EXPECT_EQ(site.row(5), "    * SPECIFY THE YEAR AS IN THE FILE NAME (e.g. 88 or 1978): ? 88");
  EXPECT_EQ(site.row(6), "");
  EXPECT_EQ(site.row(7), "    ==> DO YOU WISH TO CHANGE THIS FILE SPECIFICATION (Y/N) ?");

  ASSERT_TRUE(to_crop_list());
  // Sixteen crops: 1 to 15 at column 2 of rows 5 to 19, 16 at row 5, column 40.
  const Screen list = t->last();
  EXPECT_EQ(list.row(2), "   THERE ARE 16 CROPS/VARIETIES ON FILE");
  std::string row5 = " " + entry(1);
  row5.resize(39, ' ');
  EXPECT_EQ(list.row(5), row5 + entry(16));
  for (int k = 2; k <= 15; ++k) EXPECT_EQ(list.row(k + 4), " " + entry(k)) << list.dump();
  EXPECT_EQ(list.row(20), "");
  EXPECT_EQ(list.row(22), "   TYPE THE APPROPRIATE CROP NUMBER AND PRESS 'ENTER'?");

  t->answer("1");
  ASSERT_TRUE(t->wait_for("SELECT ONE OPTION AND PRESS 'ENTER' ?"));
  const Screen ps = t->last();
  EXPECT_EQ(ps.row(3), "     WHICH PRODUCTION SITUATION DO YOU WISH TO ANALYSE ?");
  EXPECT_EQ(ps.row(6), "     1. The biophysical production potential (PS1)");
  EXPECT_EQ(ps.row(7), "     2. The water-limited production potential (PS2)");
  EXPECT_EQ(ps.row(10), "     SELECT ONE OPTION AND PRESS 'ENTER' ?");

  t->answer("1");
  ASSERT_TRUE(t->ask("DAY OF PLANTING/EMERGENCE: ?", "100"));
  ASSERT_TRUE(t->ask("(kg dry matter per ha): ?", "50"));
  ASSERT_TRUE(t->ask("MATERIAL (0-1)?", "0"));
  ASSERT_TRUE(t->wait_for("DO YOU WISH TO CHANGE THESE VALUES (Y/N) ?"));
  const Screen conditions = t->last();
  EXPECT_EQ(conditions.row(2), " * SPECIFY THE (JULIAN) DAY OF PLANTING/EMERGENCE: ? 100");
  EXPECT_EQ(conditions.row(4),
            " * HOW MUCH SEED OR PLANTING MATERIAL IS USED (kg dry matter per ha): ? 50");
  EXPECT_EQ(conditions.row(6), " * SPECIFY THE MORTALITY OF THE SEED/PLANTING MATERIAL (0-1)? 0");
  EXPECT_EQ(conditions.row(7), "");
  EXPECT_EQ(conditions.row(8), "");
  EXPECT_EQ(conditions.row(9), " ==> DO YOU WISH TO CHANGE THESE VALUES (Y/N) ?");

  t->answer("n");
  ASSERT_TRUE(t->wait_for("PRESS ANY KEY TO CONTINUE"));
  const Screen report = t->last();
  EXPECT_EQ(report.row(1), "");
  EXPECT_EQ(report.row(2), " PRODUCTION SITUATION 1:");
  EXPECT_EQ(report.row(3), " RADISH is grown at SITE88 from DAY 100 onwards.");
  EXPECT_EQ(report.row(4), "");
  EXPECT_EQ(report.row(5), "");
  EXPECT_EQ(report.row(6),
            " DAY     LAI    ECe    LIVSLEAF   SROOT    SSTEM     SSO      TDM   CFWATER");
  EXPECT_EQ(report.row(7), std::string(79, '-'));
  EXPECT_EQ(report.at(8, 1, 4), " 100");  // the first row is the planting day
  // The table up to the closing rule; in PS1 no salt and no water shortage.
  int r = 8;
  for (; r < 24 && report.row(r) != std::string(79, '-'); ++r) {
    EXPECT_EQ(characters(report.row(r)).size(), 74u) << report.dump();
    EXPECT_EQ(report.at(r, 13, 8), "    0.00") << report.dump();
    EXPECT_EQ(report.at(r, 66, 9), "     1.00") << report.dump();
  }
  EXPECT_GE(r, 10) << "a table row and the last row";
  EXPECT_EQ(report.row(r + 1), "PRESS ANY KEY TO CONTINUE");

  t->type(" ");
  no_other_scenario();
}

TEST_F(VerdaTerminal, KeyTypedAheadAnswersTheColdDayScreen) {
  ASSERT_TRUE(through_setup("2", "100"));
  // The eleventh cold day (day 110) stops the run with two key waits: the
  // day's screen, answered by the key typed with the last answer, and the
  // stop screen.
  t->answer("n", "k");
  ASSERT_TRUE(t->wait_for("CALCULATIONS TERMINATED. PRESS ANY KEY"));
  const Screen stop = t->last();
  for (int r = 1; r <= 25; ++r) {
    if (r == 10)
      EXPECT_EQ(stop.row(r), "         THIS SCENARIO IS NOT VIABLE DUE TO LOW TEMPERATURES");
    else if (r == 12)
      EXPECT_EQ(stop.row(r), "              CALCULATIONS TERMINATED. PRESS ANY KEY");
    else
      EXPECT_EQ(stop.row(r), "") << "row " << r << "\n" << stop.dump();
  }
  t->type("q");
  no_other_scenario();
}

TEST_F(VerdaTerminal, ProgressLineStandsWhenTheNextYearIsMissing) {
  ASSERT_TRUE(through_setup("3", "360"));
  // Days 360 to 365 are crop days 1 to 6; day 366 needs SITE89.DAT.
  t->answer("n");
  ASSERT_TRUE(t->wait_for("File not found"));
  const Screen s = t->last();
  EXPECT_EQ(s.row(10), "           Processing interval number 6");
  EXPECT_TRUE(s.shows("SITE89.DAT")) << s.dump();
  EXPECT_NE(t->exit_status().value_or(0), 0);
}

// A cursor or function key at the banner is one key press: nothing of it
// reaches the site's answer.
class BannerKey : public VerdaTerminal, public testing::WithParamInterface<std::string> {};

TEST_P(BannerKey, IsOneKeyPress) {
  ASSERT_TRUE(t->wait_for("   Press any key"));
  t->key(GetParam());
  ASSERT_TRUE(site_and_year());
  EXPECT_EQ(t->last().row(3), "    * SPECIFY THE NAME OF THE SITE (drv:name): ? SITE");
  ASSERT_TRUE(to_crop_list());  // SITE88.DAT was found
}

INSTANTIATE_TEST_SUITE_P(Keys, BannerKey,
                         testing::Values("Down", "Left", "F5", "F12", "Home", "PPage", "Escape"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// The answer line is edited with the cursor keys; keys without a meaning
// there (Up) are ignored.
TEST_F(VerdaTerminal, CursorKeysEditTheAnswer) {
  ASSERT_TRUE(past_banner());
  t->type("SIE");
  t->key("Left");
  t->type("T");
  t->key("End");
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("(e.g. 88 or 1978): ?"));
  EXPECT_EQ(t->last().row(3), "    * SPECIFY THE NAME OF THE SITE (drv:name): ? SITE");
  t->type("8");
  t->key("Up");
  t->type("9");
  t->key("BSpace");
  t->type("8");
  ASSERT_TRUE(t->wait_for("1978): ? 88"));
  EXPECT_EQ(t->last().row(5), "    * SPECIFY THE YEAR AS IN THE FILE NAME (e.g. 88 or 1978): ? 88");
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("DO YOU WISH TO CHANGE THIS FILE SPECIFICATION (Y/N) ?"));
  ASSERT_TRUE(to_crop_list());  // SITE88.DAT was found
}

// Ctrl-C and Ctrl-\ end the program with the shell's status for the signal
// and leave the terminal in its line mode with echo, also under a plain sh
// that does not set the terminal again itself.
class SignalKey : public VerdaTerminal,
                  public testing::WithParamInterface<std::pair<std::string, int>> {};

TEST_P(SignalKey, EndsTheProgramWithTheTerminalRestored) {
  ASSERT_TRUE(t->wait_for("   Press any key"));  // keys unseen, without Enter
  t->key(GetParam().first);
  EXPECT_EQ(t->exit_status(), GetParam().second);
  const std::vector<std::string> settings = t->tty_settings();
  for (const std::string flag : {"icanon", "echo"})
    EXPECT_NE(std::find(settings.begin(), settings.end(), flag), settings.end()) << flag;
}

INSTANTIATE_TEST_SUITE_P(Keys, SignalKey,
                         testing::Values(std::pair<std::string, int>{"C-c", 130},
                                         std::pair<std::string, int>{"C-\\", 131}),
                         [](const testing::TestParamInfo<std::pair<std::string, int>>& info) {
                           return info.param.second == 130 ? std::string("CtrlC")
                                                           : std::string("CtrlBackslash");
                         });

class VerdaInShell : public VerdaTerminal {
 protected:
  void SetUp() override { launch(Terminal::Start::SHELL); }
};

// Ctrl-Z stops the program and gives the terminal back to the shell; after
// fg the screen is as it was and the keys work as before.
TEST_F(VerdaInShell, CtrlZAndFgDrawTheScreenAgain) {
  ASSERT_TRUE(past_banner());
  ASSERT_TRUE(site_and_year());
  ASSERT_TRUE(to_crop_list());
  const Screen list = t->last();
  t->key("C-z");
  ASSERT_TRUE(t->shell_prompt());
  EXPECT_TRUE(t->last().shows("Stopped")) << t->last().dump();
  t->answer("fg");
  ASSERT_TRUE(t->wait("the crop list as before", [&](const Screen& s) {
    for (int r = 1; r <= 25; ++r)
      if (s.row(r) != list.row(r)) return false;
    return true;
  }));
  // The answer is echoed once, by the program, at the place it was asked.
  t->type("1");
  ASSERT_TRUE(t->wait_for("PRESS 'ENTER'? 1"));
  EXPECT_EQ(t->last().row(22), "   TYPE THE APPROPRIATE CROP NUMBER AND PRESS 'ENTER'? 1");
  t->key("Enter");
  ASSERT_TRUE(t->wait_for("SELECT ONE OPTION AND PRESS 'ENTER' ?"));
  // Ctrl-C ends it: the shell's status 130.
  t->key("C-c");
  ASSERT_TRUE(t->shell_prompt());
  t->answer("echo $? > exit-status");
  EXPECT_EQ(t->exit_status(), 130);
}

}  // namespace
