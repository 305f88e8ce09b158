// An output file that replaces its target only once it is complete. The lines
// go to a temporary file in the target's directory; commit() closes it and
// renames it over the target. A file that is never committed (a fatal error
// on the way) is removed, so a failed run leaves an earlier file untouched.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "console/files.h"

namespace climba {

class ReplacingFile {
 public:
  // `eof_marker`: a byte 26 after the last line, as con::OutFile.
  ReplacingFile(const std::string& target, bool eof_marker);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  void write_items(std::initializer_list<con::Item> items);
  void write_items(const std::vector<con::Item>& items);
  // Close the temporary file and put it in the target's place.
  void commit();

 private:
  template <class Action>
  void guarded(Action action);
  std::string target_;
  std::string temp_;
  con::OutFile out_;
  bool open_ = false;
};

}  // namespace climba
