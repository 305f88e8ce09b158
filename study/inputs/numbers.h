// Text forms of the study's output files: numbers that read back as the
// same single-precision value, CSV fields and JSON strings.
#pragma once

#include <string>
#include <string_view>

namespace study {

// The shortest decimal form that reads back as the same float (1.5, 0.05,
// 113, 1e-05): std::to_chars, which does not depend on the C locale.
// put_number() writes it at `p` (room for 16 characters) and returns its end.
char* put_number(char* p, float value);
void append_number(std::string& out, float value);
std::string number_text(float value);

// A CSV field: as it stands, or in double quotes (inner quotes doubled) when
// it holds a comma, a quote or a line end.
void append_field(std::string& out, std::string_view text);

// A JSON string literal with its quotes.
std::string json_string(std::string_view text);

}  // namespace study
