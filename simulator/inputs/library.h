// Crop and soil files are libraries of records of a fixed number of lines.
// Both dialogues ask for the file, list the first item of every record in
// two columns of fifteen, and read the record the user picks by number.
#pragma once

#include <string>
#include <vector>

#include "console/files.h"

namespace verda::library {

// Asks for the file name until the user keeps it.
std::string ask_file_name(const char* prompt, const char* change_prompt);

// The first item of every record (element 0 is empty), found by counting
// whole lines.
std::vector<std::string> record_names(const std::string& file, int record_lines);

// Shows the list (`shown` entries; those beyond thirty follow line by line)
// under "THERE ARE <count> <what>" and asks for a number until it lies
// within 1 to the number of records; returns it.
float choose(const std::vector<std::string>& names, const char* what, int shown,
             const char* prompt);

// Skips the records before the chosen one; a chosen number with a fraction
// selects the record of its whole part.
void skip_to(con::InFile& f, float chosen, int record_lines);

// A message on a screen of its own, then a key.
void refuse(const std::string& message);

}  // namespace verda::library
