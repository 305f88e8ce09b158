// Number forms, pictures and the conversion of typed text to numbers.
//
// Rounding is done on the exact decimal value of the binary number, with a
// dropped first digit of 5 or more rounding up, so that ties such as the
// float 10000005 go up, not to the even neighbour as printf's own rounding
// would do. Nothing here depends on the C locale (std::to_chars and
// std::from_chars, strtod only in the "C" locale): a host process that sets
// LC_NUMERIC changes no digit and no point.
#include "console/text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace con {
namespace {

// Enough digits to hold the exact decimal expansion of any double, and of
// any float (whose expansions are much shorter).
constexpr int EXACT_DIGITS = 1100;
constexpr int EXACT_FLOAT_DIGITS = 160;

// The significant digits of |value| rounded half-up to `keep` digits, with
// trailing zeros dropped, and the decimal exponent of the first digit.
struct Digits {
  std::string digits;  // at least one digit, no trailing zeros
  int exp10 = 0;       // exponent of the first digit (scientific notation)
};

// to_chars rounds correctly, so a few digits more than are kept decide the
// half-up rounding of the exact value, unless they read exactly 5000000000:
// only then may the exact value lie on the other side of the half-way
// point, and all of its digits are written out.
constexpr int GUARD_DIGITS = 10;
bool undecided(const std::string& rest) { return rest == "5" + std::string(GUARD_DIGITS - 1, '0'); }

// The first `count` significant digits of |value|, correctly rounded, and
// the exponent of the first one.
std::string scientific_digits(double value, int count, int& exp10) {
  std::vector<char> buf(count + 16);
  const auto end = std::to_chars(buf.data(), buf.data() + buf.size() - 1, std::fabs(value),
                                 std::chars_format::scientific, count - 1).ptr;
  *end = '\0';
  // buf holds "d.ddd...de[+-]xx".
  std::string all;
  all += buf[0];
  const char* p = buf.data() + 2;
  while (*p != 'e') all += *p++;
  const char* e = p + 1;
  if (*e == '+') ++e;  // from_chars reads no "+" sign
  std::from_chars(e, end, exp10);
  return all;
}

Digits significant(double value, int keep, int exact_digits) {
  int exp10 = 0;
  std::string all = scientific_digits(value, keep + GUARD_DIGITS, exp10);
  if (undecided(all.substr(keep))) all = scientific_digits(value, exact_digits, exp10);

  std::string d = all.substr(0, keep);
  if (all[keep] >= '5') {
    int i = keep - 1;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
    } else {
      d.insert(d.begin(), '1');
      d.pop_back();
      ++exp10;
    }
  }
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  return {d, exp10};
}

// "d.dddE+xx": the first digit, the rest after a point, a signed exponent of
// at least two digits.
std::string exponent_form(const Digits& d) {
  std::string s(1, d.digits[0]);
  if (d.digits.size() > 1) s += "." + d.digits.substr(1);
  const int e = std::abs(d.exp10);
  return s + (d.exp10 < 0 ? "E-" : "E+") + (e < 10 ? "0" : "") + std::to_string(e);
}

std::string non_finite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-INF" : "INF";
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest leading part of `t` that forms a number: optional
// sign, digits, optional point and digits (at least one digit in all), and
// an optional exponent (E, e, D or d, optional sign, at least one digit).
std::size_t number_length(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    if (j < t.size() && is_digit(t[j])) {
      while (j < t.size() && is_digit(t[j])) ++j;
      i = j;
    }
  }
  return i;
}

// The powers of ten that are exact doubles.
constexpr double POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of a short plain number, the common case of every file, found
// without converting the text: at most 15 digits and a power of ten of at
// most 22 are both exact doubles, and their one product or quotient is
// correctly rounded, as from_chars rounds. False when the text is not such a
// number.
bool exact_value(std::string_view t, double& value) {
  std::size_t i = 0;
  const bool negative = t[0] == '-';
  if (t[0] == '+' || t[0] == '-') ++i;
  std::uint64_t mantissa = 0;
  int digits = 0, scale = 0;
  for (; i < t.size() && is_digit(t[i]); ++i, ++digits) mantissa = mantissa * 10 + (t[i] - '0');
  if (i < t.size() && t[i] == '.')
    for (++i; i < t.size() && is_digit(t[i]); ++i, ++digits, --scale)
      mantissa = mantissa * 10 + (t[i] - '0');
  if (i < t.size()) {  // an exponent of at most two digits
    std::size_t j = i + 1;
    const bool minus = t[j] == '-';
    if (t[j] == '+' || t[j] == '-') ++j;
    if (t.size() - j > 2) return false;
    int e = 0;
    for (; j < t.size(); ++j) e = e * 10 + (t[j] - '0');
    scale += minus ? -e : e;
  }
  if (digits > 15 || scale < -22 || scale > 22) return false;
  const double m = static_cast<double>(mantissa);
  value = scale < 0 ? m / POWERS[-scale] : m * POWERS[scale];
  if (negative) value = -value;
  return true;
}

// The value of the common form of every file, digits with or without a
// point and nothing else ("16.22", "-.5", "365"), read in one pass: the value
// number_length() and exact_value() give it. False for any other text.
bool plain_value(std::string_view t, double& value) {
  const char* p = t.data();
  const char* const e = p + t.size();
  if (p == e) return false;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  std::uint64_t mantissa = 0;
  int digits = 0, scale = 0;
  for (; p != e && is_digit(*p); ++p, ++digits) mantissa = mantissa * 10 + (*p - '0');
  if (p != e && *p == '.')
    for (++p; p != e && is_digit(*p); ++p, ++digits, --scale) mantissa = mantissa * 10 + (*p - '0');
  if (p != e || digits == 0 || digits > 15) return false;
  const double m = static_cast<double>(mantissa);
  value = scale < 0 ? m / POWERS[-scale] : m;
  if (negative) value = -value;
  return true;
}

// Value of a text that number_length() accepted in full.
double number_value(std::string_view t) {
  double value = 0;
  if (exact_value(t, value)) return value;
  std::string s(t);
  for (char& c : s)
    if (c == 'D' || c == 'd') c = 'E';
  // from_chars reads no "+" sign and leaves a value out of range to strtod
  // in the "C" locale, which gives it as +-HUGE_VAL or 0.
  const std::size_t plus = s[0] == '+' ? 1 : 0;
  const auto r = std::from_chars(s.data() + plus, s.data() + s.size(), value);
  if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return value;
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(s.c_str(), nullptr, c_locale);
}

}  // namespace

std::string number_form(float value) {
  if (!std::isfinite(value)) return non_finite(value);
  if (value == 0) return "0";
  const Digits d = significant(value, 7, EXACT_FLOAT_DIGITS);
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exp10 - n + 1;  // value = D x 10^e
  std::string s = value < 0 ? "-" : "";
  if (std::abs(e) <= 7 && e + n <= 7) {
    if (e + n > 0) {
      if (e >= 0) {
        s += d.digits + std::string(e, '0');
      } else {
        s += d.digits.substr(0, e + n) + "." + d.digits.substr(e + n);
      }
    } else {
      s += "." + std::string(-(e + n), '0') + d.digits;
    }
    return s;
  }
  return s + exponent_form(d);
}

std::string number_text(float value) {
  const std::string form = number_form(value);
  return form[0] == '-' ? form : " " + form;
}

std::string screen_number(float value) { return number_text(value) + " "; }

// A number that does not fit its picture is written with "%" in front: in
// full with the picture's decimals when it needs at most four places more
// than the field, otherwise in the exponent form of the number form with
// seven significant digits ("%1.234568E+12", "%-1.5E+09").
std::string picture(std::string_view pic, double value) {
  const std::size_t width = pic.size();
  const std::size_t point = pic.find('.');
  int decimals = 0;
  if (point != std::string_view::npos)
    for (std::size_t i = point + 1; i < width; ++i) decimals += pic[i] == '#';
  decimals = std::min(decimals, 100);  // far beyond any double's digits
  if (!std::isfinite(value)) return "%" + non_finite(value);

  // Fixed-point digits, then half-up rounding at `decimals` (of the exact
  // digits when the guard digits leave it undecided).
  std::vector<char> buf(EXACT_DIGITS + 400);
  const auto end = std::to_chars(buf.data(), buf.data() + buf.size() - 1, std::fabs(value),
                                 std::chars_format::fixed, decimals + GUARD_DIGITS).ptr;
  std::string all(buf.data(), end);
  std::size_t dot = all.find('.');
  if (undecided(all.substr(dot + 1 + decimals))) {
    const auto exact = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                     std::chars_format::fixed, EXACT_DIGITS).ptr;
    all.assign(buf.data(), exact);
    dot = all.find('.');
  }
  std::string digits = all.substr(0, dot) + all.substr(dot + 1, decimals);
  if (all[dot + 1 + decimals] >= '5') {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) ++digits[i];
    else digits.insert(digits.begin(), '1');
  }
  const std::size_t int_len = digits.size() - decimals;
  std::string s = value < 0 ? "-" : "";
  s += digits.substr(0, int_len);  // "0" before the point below 1
  if (point != std::string_view::npos) s += "." + digits.substr(int_len);

  if (s.size() <= width) return std::string(width - s.size(), ' ') + s;
  if (s.size() - width <= 4) return "%" + s;
  return std::string("%") + (value < 0 ? "-" : "") + exponent_form(significant(value, 7, EXACT_DIGITS));
}

double text_to_number(std::string_view text) {
  double value = 0;
  if (plain_value(text, value)) return value;
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  text.remove_prefix(i);
  const std::size_t n = number_length(text);
  return n == 0 ? 0.0 : number_value(text.substr(0, n));
}

bool is_yes(std::string_view answer) {
  const std::string t = trim(answer);
  return t == "Y" || t == "y";
}

std::string trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && is_blank(text[b])) ++b;
  while (e > b && is_blank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

// A whole text (blanks around it allowed) that is one number; used by the
// keyboard questions, which refuse "2x" where text_to_number gives 2.
bool whole_number(std::string_view text, double& value) {
  const std::string t = trim(text);
  const std::size_t n = number_length(t);
  if (n == 0 || n != t.size()) return false;
  value = number_value(t);
  return true;
}

}  // namespace con
