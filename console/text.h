// Text forms of numbers and typed answers shared by all three programs.
#pragma once

#include <string>
#include <string_view>

namespace con {

// Number form: 7 significant digits, trailing zeros dropped, no zero before
// the point (.25), exponent form beyond seven places (1.234568E+07, 1.5E-07).
std::string number_form(float value);

// Number to text: the number form with its sign position, a blank before a
// non-negative number and "-" before a negative one (" 88", "-1.5").
std::string number_text(float value);

// Screen number form: sign position, number form, one trailing blank (" 35 ").
std::string screen_number(float value);

// Number by picture ("###", "#####.##", "###.##"): rounded to the picture's
// decimals, right-aligned in its width, "%" in front when it does not fit.
std::string picture(std::string_view pic, double value);

// Text to number: value of the longest leading number in the text (leading
// blanks skipped); 0 when there is none ("2x" gives 2, "abc" gives 0).
double text_to_number(std::string_view text);

// True when the text is exactly "Y" or "y" once the blanks around it are gone.
bool is_yes(std::string_view answer);

// The text without blanks at either end.
std::string trim(std::string_view text);

// True when the text, blanks around it aside, is one whole number in the
// form text_to_number reads ("1.5", "-.5", "1e3"; not "2x", not ""); its
// value goes to `value`.
bool whole_number(std::string_view text, double& value);

}  // namespace con
