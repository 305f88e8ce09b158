// The daily file's values read back as the numbers written without their
// text being tried, up to EXACT_STEPS steps of their last decimal.

#include <gtest/gtest.h>

#include <cmath>

#include "console/text.h"
#include "converter/metdaily.h"

namespace {

float read_back(float v) { return static_cast<float>(con::text_to_number(con::number_form(v))); }

// Every value k / scale the file's decimals give, for |k| up to the bound
// (k = floor(x * scale), then divided in single precision as the writer
// divides), reads back as itself. Beyond 10 million steps some do not: the
// number form keeps seven digits.
TEST(ReadBack, EveryValueUpToTheBoundReadsBackAsWritten) {
  const long bound = static_cast<long>(metdaily::EXACT_STEPS);
  for (float scale : {1.0f, 10.0f, 100.0f, 1000.0f}) {
    long wrong = 0;
    for (long k = -bound; k <= bound; ++k) {
      const float v = static_cast<float>(k) / scale;
      if (read_back(v) != v) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "scale " << scale;
  }
  // The number form's seven digits: 10000001 / 1 reads back as 10000000.
  EXPECT_NE(read_back(10000001.0f / 1), 10000001.0f / 1);
}

metdaily::State year_of(float value) {
  metdaily::State S;
  S.SNAME = "X";
  for (int j = 1; j <= metdaily::NDAYS; ++j)
    for (auto* a : {&S.day.TMAX, &S.day.TMIN, &S.day.PREC, &S.day.RHA, &S.day.E0, &S.day.SUNH,
                    &S.day.ET0})
      (*a)[j] = value;
  return S;
}

// A value past the bound is still tried through its text: a TMAX of 1.2e7
// hundredths has more digits than the form keeps and is refused, one that
// reads back is written.
TEST(ReadBack, LargerValuesAreTriedThroughTheirText) {
  metdaily::State big = year_of(123456.78f);
  try {
    metdaily::written_year(big, "X.DAT");
    FAIL() << "not refused";
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "TMAX of day 1 cannot be written");
  }
  metdaily::State round = year_of(5000000);
  const metdaily::Daily w = metdaily::written_year(round, "X.DAT");
  EXPECT_EQ(w.TMAX[1], 5000000);
  EXPECT_EQ(w.PREC[365], 5000000);
}

// The first value that cannot be written, in the order of the file: day by
// day, and within a day in the order of its line.
TEST(ReadBack, TheFirstFaultInTheOrderOfTheFile) {
  metdaily::State S = year_of(1);
  S.day.ET0[3] = 123456.78f;
  S.day.SUNH[4] = 1.5e7f;
  S.day.TMIN[4] = 123456.78f;
  try {
    metdaily::written_year(S, "X.DAT");
    FAIL() << "not refused";
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "ET0 of day 3 cannot be written");
  }
  S.day.ET0[3] = 1;
  try {
    metdaily::written_year(S, "X.DAT");
    FAIL() << "not refused";
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "TMIN of day 4 cannot be written");
  }
}

}  // namespace
