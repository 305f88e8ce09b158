#include "study/inputs/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace study {

// A whole number below 100000 in magnitude has no shorter form than its
// digits, so it is written as an integer, several times faster (most daily
// values are 0 or a day number). Minus zero keeps its sign.
char* put_number(char* p, float value) {
  if (value > -100000 && value < 100000) {
    const int whole = static_cast<int>(value);
    if (static_cast<float>(whole) == value && !(whole == 0 && std::signbit(value)))
      return std::to_chars(p, p + 16, whole).ptr;
  }
  return std::to_chars(p, p + 16, value).ptr;
}

void append_number(std::string& out, float value) {
  char buffer[16];
  out.append(buffer, put_number(buffer, value));
}

std::string number_text(float value) {
  std::string s;
  append_number(s, value);
  return s;
}

void append_field(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char u[8];
          std::snprintf(u, sizeof u, "\\u%04x", static_cast<unsigned>(c));
          out += u;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace study
