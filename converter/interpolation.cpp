// Monthly tables to daily series. Each monthly value stands on the 15th of
// its month; the days between two 15ths lie on the straight line between
// them, December and January being neighbours. Precipitation is interpolated
// as a rate per day, PREC / MDAYS.

#include "converter/metdaily.h"

namespace metdaily {
namespace {

struct Element {
  const MonthTable* month;
  DaySeries* day;
};

// 1st to 15th of month I: on the line from the 15th of IPREV.
float first_part(const MonthTable& MDAYS, const MonthTable& v, int I, int IPREV, int D) {
  return v[IPREV] + (v[I] - v[IPREV]) * (MDAYS[IPREV] - 15 + D) / MDAYS[IPREV];
}

// 16th to the end of month I: on the line to the 15th of INEXT.
float second_part(const MonthTable& MDAYS, const MonthTable& v, int I, int INEXT, int D) {
  return v[I] + (v[INEXT] - v[I]) / MDAYS[I] * D;
}

}  // namespace

DaySeries interpolate(const State& S, const MonthTable& v) {
  const MonthTable& MDAYS = S.month.MDAYS;
  DaySeries d{};
  int J = 0;
  for (int I = 1; I <= 12; ++I) {
    const int IPREV = I == 1 ? 12 : I - 1;
    const int INEXT = I == 12 ? 1 : I + 1;
    for (int D = 1; D <= 15; ++D) d[++J] = first_part(MDAYS, v, I, IPREV, D);
    for (int D = 1; D <= static_cast<int>(MDAYS[I]) - 15; ++D) d[++J] = second_part(MDAYS, v, I, INEXT, D);
  }
  return d;
}

void interpolation(State& S) {
  auto& t = S.month;
  MonthTable R{};   // precipitation per day
  for (int m = 1; m <= 12; ++m) R[m] = t.PREC[m] / t.MDAYS[m];

  const Element elements[] = {
      {&t.TMAX, &S.day.TMAX}, {&t.TMIN, &S.day.TMIN}, {&t.RHA, &S.day.RHA}, {&t.E0, &S.day.E0},
      {&t.SUNH, &S.day.SUNH}, {&t.ET0, &S.day.ET0},   {&R, &S.day.PREC},
  };

  S.IDAY = 0;
  for (int I = 1; I <= 12; ++I) {
    const int IPREV = I == 1 ? 12 : I - 1;
    const int INEXT = I == 12 ? 1 : I + 1;
    for (int D = 1; D <= 15; ++D) {
      S.IDAY = S.IDAY + 1;
      for (const Element& e : elements) (*e.day)[S.IDAY] = first_part(t.MDAYS, *e.month, I, IPREV, D);
    }
    const int rest = static_cast<int>(t.MDAYS[I]) - 15;
    for (int D = 1; D <= rest; ++D) {
      S.IDAY = S.IDAY + 1;
      for (const Element& e : elements) (*e.day)[S.IDAY] = second_part(t.MDAYS, *e.month, I, INEXT, D);
    }
  }
}

}  // namespace metdaily
