#include "study/output/columns.h"

#include <charconv>
#include <cmath>

#include "study/inputs/numbers.h"

namespace study {

Cell whole(float value) {
  if (value > -100000 && value < 100000 && value == std::trunc(value) &&
      !(value == 0 && std::signbit(value)))
    return static_cast<std::int64_t>(value);
  return value;
}

std::string csv_header(std::span<const Column> columns) {
  std::string h;
  for (const Column& c : columns) {
    if (!h.empty()) h += ',';
    h += c.name;
  }
  return h + "\n";
}

namespace {

// Room a cell may take: a number at most 20 characters, a text at most
// twice its length and its quotes.
std::size_t room(const Cell& c) {
  if (const auto* t = std::get_if<std::string>(&c)) return 2 * t->size() + 2;
  return 24;
}

char* put(char* p, const Cell& c) {
  switch (c.index()) {
    case 1: return std::to_chars(p, p + 24, std::get<std::int64_t>(c)).ptr;
    case 2: return put_number(p, std::get<float>(c));
    case 3: {
      std::string field;
      append_field(field, std::get<std::string>(c));
      return field.copy(p, field.size()) + p;
    }
    default: return p;
  }
}

}  // namespace

// A line is formatted into a buffer of its own: a million daily rows are
// written in seconds, and appending cell by cell to a string would double
// their cost.
void append_csv(std::string& out, std::span<const Cell> cells, std::size_t width) {
  std::string long_line;
  for (std::size_t start = 0; start + width <= cells.size(); start += width) {
    const std::span<const Cell> row = cells.subspan(start, width);
    std::size_t size = row.size() + 1;
    for (const Cell& c : row) size += room(c);
    char buffer[1024];
    if (size > sizeof buffer) long_line.resize(size);
    char* const begin = size > sizeof buffer ? long_line.data() : buffer;
    char* p = begin;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) *p++ = ',';
      p = put(p, row[i]);
    }
    *p++ = '\n';
    out.append(begin, p);
  }
}

}  // namespace study
