// A host process that sets LC_NUMERIC to a locale with a decimal comma (a
// Python interpreter may) changes no number form, picture or typed number.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/files.h"
#include "console/text.h"
#include "tests/support.h"

namespace {

TEST(NumericLocale, ChangesNoDigitAndNoPoint) {
  testing_support::TempDir dir;
  const std::string compile = "localedef -i de_DE -f UTF-8 '" + dir.file("de_DE.UTF-8") +
                              "' >/dev/null 2>&1";
  if (std::system(compile.c_str()) != 0) GTEST_SKIP() << "no de_DE locale source to compile";
  setenv("LOCPATH", dir.path().c_str(), 1);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not usable";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");  // the decimal comma is in force for printf

  EXPECT_EQ(con::number_form(1.5f), "1.5");
  EXPECT_EQ(con::number_form(-0.25f), "-.25");
  EXPECT_EQ(con::number_form(12345678), "1.234568E+07");
  EXPECT_EQ(con::picture("#####.##", 2.5), "    2.50");
  // 0.125 is a tie at two decimals: the exact digits decide, half up.
  EXPECT_EQ(con::picture("#.##", 0.125), "0.13");
  EXPECT_EQ(con::text_to_number("1.5"), 1.5);
  EXPECT_EQ(con::text_to_number("2,5"), 2);  // a comma ends the number
  EXPECT_TRUE(std::isinf(con::text_to_number("1.5E400")));
  EXPECT_EQ(con::text_to_number("-2.5E-400"), 0.0);
  EXPECT_EQ(con::csv_line({"DE BILT", 52.1f, 0.85f}), "\"DE BILT\",52.1,.85");

  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
}

}  // namespace
