#include "study/output/columns.h"

#include <charconv>

#include "study/inputs/numbers.h"

namespace study {

std::string csv_header(std::span<const Column> columns) {
  std::string h;
  for (const Column& c : columns) {
    if (!h.empty()) h += ',';
    h += c.name;
  }
  return h + "\n";
}

// A line is formatted into a buffer of its own: a million daily rows are
// written in seconds, and appending cell by cell to a string would double
// their cost. Texts, of any length, go straight to the line.
void CsvLines::add(std::span<const Cell> row) {
  char buffer[512];
  char* p = buffer;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (buffer + sizeof buffer - p < 32) {  // room for a comma and a number
      text.append(buffer, p);
      p = buffer;
    }
    if (i > 0) *p++ = ',';
    switch (const Cell& c = row[i]; c.index()) {
      case 1: p = std::to_chars(p, p + 24, *std::get_if<std::int64_t>(&c)).ptr; break;
      case 2: p = put_number(p, *std::get_if<float>(&c)); break;
      case 3:
        text.append(buffer, p);
        p = buffer;
        append_field(text, *std::get_if<std::string>(&c));
        break;
      default: break;
    }
  }
  *p++ = '\n';
  text.append(buffer, p);
}

}  // namespace study
