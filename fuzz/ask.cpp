// Text to number and the keyboard questions on typed lines. Each line is
// first converted by text_to_number and whole_number (which must agree);
// then the lines are the answers to a round of ask_number, ask_two_numbers,
// ask_text and ask_yes until the input ends. An accepted number is finite and
// within the float range; a text answer not in quotes has no
// blanks around it.
#include <cfloat>
#include <cmath>

#include "console/backends.h"
#include "console/files.h"
#include "console/text.h"
#include "fuzz/support.h"

namespace {
void check_number(double v) {
  if (!(std::fabs(v) <= FLT_MAX)) fuzz::fail("accepted number outside the float range");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> answers = fuzz::lines(fuzz::as_text(data, size));
  for (const std::string& a : answers) {
    double whole = 0;
    const double value = con::text_to_number(a);
    if (std::isnan(value)) fuzz::fail("text_to_number gives NaN:", a);
    if (con::whole_number(a, whole) && whole != value) fuzz::fail("whole_number disagrees:", a);
  }
  con::VirtualScreen screen(answers);
  con::use(screen);
  try {
    for (int k = 0;; ++k) {
      double first = 0, second = 0;
      switch (k % 4) {
        case 0: check_number(con::ask_number("N")); break;
        case 1: con::ask_two_numbers("T", first, second), check_number(first), check_number(second); break;
        case 2: {
          const std::string t = con::ask_text("X");
          const std::string typed = con::trim(answers[answers.size() - screen.answers_left() - 1]);
          if (t != con::trim(t) && typed.front() != '"') fuzz::fail("text not trimmed:", t);
          break;
        }
        default: (void)con::ask_yes("Y"); break;
      }
    }
  } catch (const con::FileError& e) {
    if (e.fault != "Input past end of file" || screen.answers_left() != 0) fuzz::fail("unexpected end:", e.fault);
  }
  return 0;
}
