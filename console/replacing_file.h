// An output file that replaces its target only once it is complete. The lines
// go to a temporary file of its own beside the target; commit() closes it and
// renames it over the target, so that of several runs writing one name the
// last rename wins with one whole file. A file that is never committed (a
// fatal error on the way, or SIGINT, SIGTERM or SIGHUP) is removed, so a
// failed run leaves an earlier file untouched and no temporary file behind.
//
// The target is followed through symbolic links to the file they name; a
// target that is not a regular file (a directory, FIFO or device), or that is
// one of the files in `inputs` (the program's own data), is a "Bad file
// name". A replaced file keeps its permission bits; a new file gets those of
// any new file (0666 less the umask).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "console/files.h"

namespace con {

class ReplacingFile {
 public:
  // `eof_marker`: a byte 26 after the last line, as con::OutFile.
  ReplacingFile(const std::string& target, bool eof_marker,
                const std::vector<std::string>& inputs = {});
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  void write_items(std::initializer_list<Item> items);
  void write_items(const std::vector<Item>& items);
  // Close the temporary file and put it in the target's place.
  void commit();

 private:
  template <class Action>
  void guarded(Action action);
  void discard() noexcept;
  std::string target_;  // as given: the name in every fault
  std::string final_;   // the file the target names, symbolic links followed
  std::string temp_;
  int slot_ = -1;       // the temporary file's place in the list of files to remove
  OutFile out_;
};

}  // namespace con
