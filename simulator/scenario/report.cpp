// The run report shown when the crop has matured: a summary of the scenario
// and a table of the crop's course, the first crop day, every tenth (every
// thirtieth in cycles longer than 209 days) and the last day.
//
//   PSOPT     production-situation answer as typed ("1": no plot line)
//   NDAYS, NDAYSprev  length of the weather year now, of the year before d
//   NCYCLE    simulated crop days, CROPDAY at maturity            d
//   PSTEP     row step                                            d
//   NCFW      days averaged in a row's CFWATER column             d
//   CFWSUM    sum of CFWDAY over those days                       -
//   LAIDAY, ECEDAY, LIVSDAY, SROOTDAY, SSTEMDAY, SSODAY, TDMDAY, CFWDAY
//             the day records by crop day                         m2/m2, mS/cm,
//                                                                 kg/ha, fraction

#include <string>

#include "console/console.h"
#include "simulator/procedures.h"
#include "simulator/state.h"

namespace verda {
namespace {

void rule() { con::println(std::string(79, '-')); }

void summary() {
  con::println();
  con::println(" PRODUCTION SITUATION " + S.PSOPT + ": ");
  con::print(" " + S.CROPNAME + " is grown at " + S.SITEYEAR + " from DAY");
  con::print_number(S.PLANTDAY);
  con::println("onwards.");
  if (S.PSOPT != "1") {
    con::print(" The plot is on " + S.SOILNAME + " (PSIinit =");
    con::print_number(S.PSIint);
    con::print(" cm) and is");
    con::print_number(S.NIRR);
    con::print("times irrigated with a NET total irrigation input of");
    con::print_number(S.IRRTOT);
    con::print("cm water. Initial ECe is ");
    con::print_number(S.ECe);
    con::println("mS/cm.");
  }
  con::println();
  con::println();
  con::println(" DAY     LAI    ECe    LIVSLEAF   SROOT    SSTEM     SSO      TDM   CFWATER");
  rule();
}

// Day label D, the state of crop day k and the CFWATER value of the row.
// Days past the end of the planting year are labelled with the next year's
// day numbers: less the length of the planting year, which after a change
// of weather year is the previous file's.
void row(float label, int k, float cfwater) {
  const float year = S.NEWYEAR == 1 ? S.NDAYSprev : S.NDAYS;
  if (label > year) label = label - year;
  con::print_picture("####", label);
  con::print_picture("#####.##", S.LAIDAY[k]);
  con::print_picture("#####.##", S.ECEDAY[k]);
  for (float w : {S.LIVSDAY[k], S.SROOTDAY[k], S.SSTEMDAY[k], S.SSODAY[k], S.TDMDAY[k]})
    con::print_picture("#########", w);
  con::print_picture("######.##", cfwater);
  con::println();
}

// A table row shows CFWATER averaged over its own crop day and the days up
// to the next row (one day for the first row), never the last crop day.
void table() {
  S.PSTEP = S.NCYCLE > 209 ? 30 : 10;
  S.CFWSUM = 0;
  for (float D = S.PLANTDAY; D < S.PLANTDAY + S.NCYCLE; D = D + S.PSTEP) {
    const float k = D - S.PLANTDAY + 1;
    S.NCFW = S.PSTEP;
    if (k == 1) S.NCFW = 1;
    if (S.NCYCLE - k < S.PSTEP) S.NCFW = S.NCYCLE - k;
    if (S.NCFW == 0) continue;
    for (int i = ix(k); i <= ix(k + S.NCFW - 1); ++i) S.CFWSUM = S.CFWSUM + S.CFWDAY[i];
    row(D, ix(k), S.CFWSUM / S.NCFW);
    S.CFWSUM = 0;
  }
  const int last = ix(S.NCYCLE);
  row(S.PLANTDAY + S.NCYCLE, last, S.CFWDAY[last]);
}

}  // namespace

void run_report() {
  con::cls();
  S.NCYCLE = S.CROPDAY;
  summary();
  table();
  rule();
  con::println("PRESS ANY KEY TO CONTINUE ");
  con::wait_any_key();
  con::cls();
}

}  // namespace verda
