// The run report and the stop screens.
//
//   PSOPT     production-situation answer as typed ("1": no plot line)
//   SITEYEAR  site and year digits of the first weather file

#include "simulator/report/screens.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "console/backends.h"
#include "console/console.h"
#include "console/text.h"

namespace verda {

// An empty text adds only the Newline step, so a blank line is one step and not two.
void Page::println(std::string text) {
  if (!text.empty()) print(std::move(text));
  steps.push_back({Op::Newline, {}});
}

namespace {

using con::picture;
using con::screen_number;

void rule(Page& p) { p.println(std::string(79, '-')); }

void summary(Page& p, const std::string& PSOPT, const std::string& SITEYEAR, const State& S) {
  p.println();
  p.println(" PRODUCTION SITUATION " + PSOPT + ": ");
  p.print(" " + S.CROPNAME + " is grown at " + SITEYEAR + " from DAY");
  p.print(screen_number(S.PLANTDAY));
  p.println("onwards.");
  // The typed text is compared, not its value: "1.0" still gets the plot line.
  if (PSOPT != "1") {
    p.print(" The plot is on " + S.SOILNAME + " (PSIinit =");
    p.print(screen_number(S.PSIint));
    p.print(" cm) and is");
    p.print(screen_number(S.NIRR));
    p.print("times irrigated with a NET total irrigation input of");
    p.print(screen_number(S.IRRTOT));
    p.print("cm water. Initial ECe is ");
    p.print(screen_number(S.ECe));
    p.println("mS/cm.");
  }
  p.println();
  p.println();
  p.println(" DAY     LAI    ECe    LIVSLEAF   SROOT    SSTEM     SSO      TDM   CFWATER");
  rule(p);
}

// The pictures add up to 4 + 8 + 8 + 5 x 9 + 9 = 74 characters, within the 79 of the rule; a
// changed width means moving the headings in summary() too.
void row(Page& p, const ReportRow& r) {
  p.print(picture("####", r.DAY));
  p.print(picture("#####.##", r.LAI));
  p.print(picture("#####.##", r.ECe));
  for (float w : {r.LIVSLEAF, r.SROOT, r.SSTEM, r.SSO, r.TDM}) p.print(picture("#########", w));
  p.print(picture("######.##", r.CFWATER));
  p.println();
}

// Texts start at column 10 and no newline follows, so the next text needs its own position.
void at(Page& p, int row, const std::string& text) {
  p.locate(row, 10);
  p.print(text);
}

void low_temperature(Page& p, const State& S) {
  p.cls();
  // The day number has a screen and a key wait of its own, so this page holds two waits, the
  // second added by stop_page.
  p.println(screen_number(S.DAY));
  p.wait_key();
  p.cls();
  at(p, 10, stop_lines(Outcome::LowTemperature, S)[0]);
  at(p, 12, "     CALCULATIONS TERMINATED. PRESS ANY KEY");
}

void year_on_field(Page& p, const State& S) {
  p.cls();
  at(p, 10, stop_lines(Outcome::YearOnField, S)[0]);
  at(p, 12, "   CALCULATIONS TERMINATED. PRESS ANY KEY");
}

// Stops 3 and 4: the produce and residue are those stored on the previous
// crop day, since the present day has not been stored yet.
void perish(Page& p, Outcome stop, const State& S) {
  const int before = ix(S.CROPDAY) - 1;
  const std::vector<std::string> why = stop_lines(stop, S);
  p.cls();
  at(p, 5, why[0]);
  // Needs the second line that stop_lines gives for ZeroTranspiration and Wetness; with another
  // outcome this index would be out of range.
  at(p, 6, why[1]);
  at(p, 9, " THE STATE OF THE SYSTEM WHEN THE CROP DIED: ");
  at(p, 10, std::string(48, '_'));
  p.println();
  at(p, 12, " DAY IN THE YEAR:      " + screen_number(S.DAY));
  // Cuts to two decimals instead of rounding: 0.678 shows as 0.67.
  at(p, 13, " RELATIVE DEVELOPMENT: " + screen_number(std::floor(100 * S.RELDEV) / 100));
  at(p, 14, " ECONOMIC PRODUCE:     " + screen_number(std::floor(S.SSODAY[before])) + " kg/ha");
  // Produce and residue are cut to whole kilograms separately, so together they can fall short of
  // the total: 5000.6 with 2000.9 of produce shows 2000 and 2999.
  at(p, 15, " CROP RESIDUE:         " +
                screen_number(std::floor(S.TDMDAY[before] - S.SSODAY[before])) + " kg/ha");
  at(p, 20, " CALCULATIONS TERMINATED. PRESS ANY KEY");
}

void drowned(Page& p, const State& S) {
  p.cls();
  at(p, 5, stop_lines(Outcome::Drowned, S)[0]);
  at(p, 7, " CROP DROWNED; TRY ANOTHER SCENARIO");
  at(p, 20, " CALCULATIONS TERMINATED. PRESS ANY KEY");
}

}  // namespace

// Both the screens and stop_message take their wording from here. The leading blanks are layout,
// shifting a line to the right of column 10, and stop_message removes them.
std::vector<std::string> stop_lines(Outcome stop, const State& S) {
  switch (stop) {
    case Outcome::LowTemperature: return {"THIS SCENARIO IS NOT VIABLE DUE TO LOW TEMPERATURES"};
    case Outcome::YearOnField: return {"   CROP MORE THAN ONE YEAR ON THE FIELD"};
    case Outcome::ZeroTranspiration:
    case Outcome::Wetness:
      return {" CROP PERISHES AFTER " + screen_number(S.CROPDAY) + " DAYS AS A CONSEQUENCE OF",
              stop == Outcome::Wetness
                  ? " 20 CONSECUTIVE DAYS OF EXCESSIVE WETNESS"
                  : screen_number(zero_transpiration_limit(S)) + "CONSECUTIVE DAYS OF ZERO TRANSPIRATION"};
    case Outcome::Drowned: return {" PHREATIC LEVEL RISES TO WITHIN THE EQUIVALENT ROOTING DEPTH"};
    default: return {};
  }
}

std::string stop_message(Outcome stop, const State& S) {
  std::string lines;
  for (const std::string& line : stop_lines(stop, S)) lines += ' ' + line;
  std::string message;  // the words with single blanks between them
  // A blank is kept only after a character that is not a blank, which drops leading blanks and
  // reduces runs to one; the blank put before each line keeps the words of two lines apart.
  for (char c : lines)
    if (c != ' ' || (!message.empty() && message.back() != ' ')) message += c;
  while (!message.empty() && message.back() == ' ') message.pop_back();
  return message;
}

Page report_page(const std::string& PSOPT, const std::string& SITEYEAR, const State& S) {
  Page p;
  p.cls();
  summary(p, PSOPT, SITEYEAR, S);
  for (const ReportRow& r : report_rows(S)) row(p, r);
  rule(p);
  p.println("PRESS ANY KEY TO CONTINUE ");
  p.wait_key();
  // The report leaves a cleared screen behind, whereas a stop screen stays up after its key.
  p.cls();
  return p;
}

// Adds the closing key wait for every stop, so the functions called here must not end with one.
// Growing and Matured give a page without steps.
Page stop_page(Outcome stop, const State& S) {
  Page p;
  switch (stop) {
    case Outcome::LowTemperature: low_temperature(p, S); break;
    case Outcome::YearOnField: year_on_field(p, S); break;
    case Outcome::ZeroTranspiration: perish(p, stop, S); break;
    case Outcome::Wetness: perish(p, stop, S); break;
    case Outcome::Drowned: drowned(p, S); break;
    default: return p;
  }
  p.wait_key();
  return p;
}

Page end_page(const std::string& PSOPT, const std::string& SITEYEAR, const State& S,
              Outcome outcome) {
  if (outcome == Outcome::Matured) return report_page(PSOPT, SITEYEAR, S);
  return stop_page(outcome, S);
}

void show(const Page& page) {
  for (const Page::Step& s : page.steps) {
    switch (s.op) {
      case Page::Op::Clear: con::cls(); break;
      case Page::Op::Locate: con::locate(s.row, s.col); break;
      case Page::Op::Text: con::print(s.text); break;
      case Page::Op::Newline: con::screen().newline(); break;
      case Page::Op::WaitKey: con::wait_any_key(); break;
    }
  }
}

// The page shown on a plain-stream console writing into memory; each key
// wait takes one empty line from a script of as many.
std::string plain_text(const Page& page) {
  // Starts with one newline more than there are waits, since fmemopen may refuse a buffer of size
  // zero: a page without waits gets one newline, a page with two gets three.
  std::string keys(1, '\n');
  for (const Page::Step& s : page.steps) keys += s.op == Page::Op::WaitKey ? "\n" : "";
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  std::FILE* in = fmemopen(keys.data(), keys.size(), "r");
  if (!out || !in) throw std::bad_alloc();
  {
    // The inner block ends the life of the screen before the streams it was given are closed.
    con::StreamScreen screen(in, out);
    for (const Page::Step& s : page.steps) {
      switch (s.op) {
        case Page::Op::Clear: screen.clear(); break;
        case Page::Op::Locate: screen.locate(s.row, s.col); break;
        case Page::Op::Text: screen.write(s.text); break;
        case Page::Op::Newline: screen.newline(); break;
        case Page::Op::WaitKey: screen.wait_key(); break;
      }
    }
  }
  std::fclose(in);
  // Closing the memory stream brings buffer and size up to date, so the text is copied only after
  // this; the buffer then belongs to this function, which frees it.
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

}  // namespace verda
