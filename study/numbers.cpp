/*
 * Turns floats and strings into text for CSV fields and JSON strings, independent of the locale.
 */
#include "study/numbers.h"

#include <charconv>
#include <cstdio>

namespace study {

void append_number(std::string& out, float value) {
  // The shortest decimal that reads back as the same float, so 0.1f gives 0.1; no terminator is
  // written, hence the end at r.ptr.
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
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
    // A quote inside is doubled: a"b becomes "a""b".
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
        // Without the cast, UTF-8 bytes from 0x80 would be negative where char is signed, and be
        // escaped.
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
