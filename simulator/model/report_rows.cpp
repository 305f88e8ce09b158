// The rows of the run report: the first crop day, every tenth (every
// thirtieth in cycles longer than 209 days) and the last day.
//
//   NCYCLE    simulated crop days, CROPDAY at maturity            d
//   PSTEP     row step                                            d
//   NCFW      days averaged in a row's CFWATER column             d
//   CFWSUM    sum of CFWDAY over those days                       -
//   YEARLEN   length of the planting year                         d

#include <vector>

#include "simulator/model/season.h"

namespace verda {
namespace {

// Day label D and the state of crop day k. Days past the end of the planting
// year are labelled with the next year's day numbers.
ReportRow row(const DayRecords& r, float label, int k, float cfwater, float YEARLEN) {
  if (label > YEARLEN) label = label - YEARLEN;
  return {label,       k,           r.LAIDAY[k], r.ECEDAY[k], r.LIVSDAY[k], r.SROOTDAY[k],
          r.SSTEMDAY[k], r.SSODAY[k], r.TDMDAY[k], cfwater};
}

}  // namespace

// A table row shows CFWATER averaged over its own crop day and the days up
// to the next row (one day for the first row), never the last crop day.
std::vector<ReportRow> report_rows(const DayRecords& r, float PLANTDAY, float NCYCLE,
                                   float YEARLEN) {
  std::vector<ReportRow> rows;
  const float PSTEP = NCYCLE > 209 ? 30 : 10;
  float CFWSUM = 0;
  for (float D = PLANTDAY; D < PLANTDAY + NCYCLE; D = D + PSTEP) {
    const float k = D - PLANTDAY + 1;
    float NCFW = PSTEP;
    if (k == 1) NCFW = 1;
    if (NCYCLE - k < PSTEP) NCFW = NCYCLE - k;
    if (NCFW == 0) continue;
    for (int i = ix(k); i <= ix(k + NCFW - 1); ++i) CFWSUM = CFWSUM + r.CFWDAY[i];
    rows.push_back(row(r, D, ix(k), CFWSUM / NCFW, YEARLEN));
    CFWSUM = 0;
  }
  const int last = ix(NCYCLE);
  rows.push_back(row(r, PLANTDAY + NCYCLE, last, r.CFWDAY[last], YEARLEN));
  return rows;
}

// The planting year's length: after a change of weather year that is the
// previous file's.
std::vector<ReportRow> report_rows(const State& S) {
  return report_rows(S, S.PLANTDAY, S.CROPDAY, S.NEWYEAR == 1 ? S.NDAYSprev : S.NDAYS);
}

}  // namespace verda
