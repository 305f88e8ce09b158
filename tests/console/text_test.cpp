// Number forms, pictures, text to number and yes answers.
#include "console/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct FormCase {
  float value;
  const char* form;
};

// Expected forms worked out by hand from the exact decimal value of each
// float: 7 significant digits, a dropped first digit of 5 or more rounds up.
const FormCase FORMS[] = {
    {0.5f, ".5"},
    {-0.5f, "-.5"},
    {12345678.0f, "1.234568E+07"},
    {365.0f, "365"},
    {23.45f, "23.45"},          // 23.450000762...
    {1000.0f, "1000"},
    {0.25f, ".25"},
    {0.001f, ".001"},           // 0.0010000000474...
    {1e7f, "1E+07"},
    {1.5e-7f, "1.5E-07"},       // e = -8: exponent form
    {1e-7f, ".0000001"},        // e = -7: still plain
    {0.0f, "0"},
    {-0.0f, "0"},
    {0.05f, ".05"},
    {-1.24f, "-1.24"},
    {10000005.0f, "1.000001E+07"},  // exact tie: up, not to the even 1.000000
    {1234568.5f, "1234569"},        // exact tie at the seventh digit
    {1.0f / 3.0f, ".3333333"},      // 0.33333334326...
    {2.0f / 3.0f, ".6666667"},      // 0.66666668653...
    {123456.7f, "123456.7"},        // 123456.703125
    {9999999.0f, "9999999"},
    {0.0001234f, ".0001234"},       // e = -7, e + n = -3
    {0.00012345678f, "1.234568E-04"},  // seven digits need e = -10
    {-1.5f, "-1.5"},
    {3.4028235e38f, "3.402823E+38"},
    {1e-45f, "1.401298E-45"},       // the smallest float, 1.4012984643...E-45
};

TEST(NumberForm, TableOfCases) {
  for (const FormCase& c : FORMS) EXPECT_EQ(con::number_form(c.value), c.form) << c.value;
}

TEST(NumberForm, ScreenAndTextFormsAddTheSignPosition) {
  EXPECT_EQ(con::screen_number(0.5f), " .5 ");
  EXPECT_EQ(con::screen_number(-0.5f), "-.5 ");
  EXPECT_EQ(con::screen_number(12345678.0f), " 1.234568E+07 ");
  EXPECT_EQ(con::screen_number(35.0f), " 35 ");
  EXPECT_EQ(con::screen_number(-1.5f), "-1.5 ");
  EXPECT_EQ(con::screen_number(0.0f), " 0 ");
  EXPECT_EQ(con::number_text(88.0f), " 88");
  EXPECT_EQ(con::number_text(-1.5f), "-1.5");
}

struct PictureCase {
  const char* pic;
  double value;
  const char* text;
};

// Rounded half away from zero on the exact value of the double.
const PictureCase PICTURES[] = {
    {"#####.##", 0.5, "    0.50"},
    {"###", 5, "  5"},
    {"###", 0.4, "  0"},
    {"###", 2.5, "  3"},
    {"###", -2.5, " -3"},
    {"#.##", 0.125, "0.13"},        // exact tie: away from zero
    {"###.##", 2.675, "  2.67"},    // 2.67499999999999982...
    {"###.##", -1.5, " -1.50"},
    {"###.##", 123.456, "123.46"},
    {"####", 1234, "1234"},
    {"####", 12345, "%12345"},      // one place beyond the field
    {"####", -1234, "%-1234"},      // the minus sign takes a digit position
    {"###.##", 999.995, "%1000.00"},  // 999.99500000000000454...: rounds up
    {"####", 12345678, "%12345678"},  // four places beyond: still in full
    {"####", 123456789, "%1.234568E+08"},   // five beyond: exponent form
    {"####", -123456789, "%-1.234568E+08"},
    {"######.##", 1.5e12, "%1.5E+12"},
};

TEST(Picture, TableOfCases) {
  for (const PictureCase& c : PICTURES)
    EXPECT_EQ(con::picture(c.pic, c.value), c.text) << c.pic << " " << c.value;
}

TEST(Picture, SeveralValuesFollowEachOtherWithoutSeparator) {
  EXPECT_EQ(con::picture("###.##", 1.5) + con::picture("###.##", -20.25), "  1.50-20.25");
}

struct TextCase {
  const char* text;
  double value;
};

const TextCase TEXTS[] = {
    {"2", 2},        {"1.5", 1.5},      {"2x", 2},       {"abc", 0},       {"", 0},
    {"   42", 42},   {".5", 0.5},       {"-.5", -0.5},   {"+3", 3},        {"1E+38", 1e38},
    {"1e3", 1000},   {"2.5D2", 250},    {"1e", 1},       {"1E+", 1},       {"7,8", 7},
    {"3 4", 3},      {"-", 0},          {".", 0},        {"0x10", 0},      {"inf", 0},
    {"12.34.5", 12.34},
};

TEST(TextToNumber, LongestLeadingNumber) {
  for (const TextCase& c : TEXTS) EXPECT_DOUBLE_EQ(con::text_to_number(c.text), c.value) << c.text;
}

TEST(TextToNumber, HugeExponentGivesInfinityWithoutFault) {
  EXPECT_TRUE(std::isinf(con::text_to_number("1E999")));
  EXPECT_EQ(con::text_to_number("1E-999"), 0.0);
}

TEST(WholeNumber, RefusesTextAroundTheNumber) {
  double v = 0;
  EXPECT_TRUE(con::whole_number(" -.5 ", v));
  EXPECT_EQ(v, -0.5);
  for (const char* bad : {"2x", "", "  ", "abc", "1 2", "1e", "."}) EXPECT_FALSE(con::whole_number(bad, v)) << bad;
}

TEST(IsYes, OnlyYAfterTrimming) {
  for (const char* yes : {"Y", "y", "  y  ", "Y "}) EXPECT_TRUE(con::is_yes(yes)) << yes;
  for (const char* no : {"yes", "YES", "", "n", "N", "yy", "y y"}) EXPECT_FALSE(con::is_yes(no)) << no;
}

}  // namespace
