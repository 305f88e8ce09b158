// Crop and soil files are libraries of records of a fixed number of lines.
// Both dialogues ask for the file, list the first item of every record in
// two columns of fifteen, and read the record the user picks by number.
#pragma once

#include <string>
#include <vector>

#include "console/files.h"
#include "simulator/model/season.h"

namespace verda::library {

// A file fault ends the program with it: "<program>: <fault>: <file>".
[[noreturn]] void fatal(const InputFault& fault);

// Runs `read`; an InputFault ends the program.
template <class Read>
auto or_fatal(Read read) {
  try {
    return read();
  } catch (const InputFault& e) {
    fatal(e);
  }
}

// Asks for the file name until the user keeps it.
std::string ask_file_name(const char* prompt, const char* change_prompt);

// Clears the screen and reads the first item of every record (element 0 is
// empty); a file fault ends the program.
std::vector<std::string> clear_screen_and_read_names(const std::string& file, int record_lines);

// Shows the list (`shown` entries; those beyond thirty follow line by line)
// under "THERE ARE <count> <what>" and asks for a number until it lies
// within 1 to the number of records; returns it.
float choose(const std::vector<std::string>& names, const char* what, int shown,
             const char* prompt);

// A message on a screen of its own, then a key.
void refuse(const std::string& message);

}  // namespace verda::library
