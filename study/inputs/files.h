// Reading the files a study names, and the faults of reading and writing
// them, in the words the programs use ("Disk full: <file>").
#pragma once

#include <filesystem>
#include <string>

#include "console/files.h"

namespace study {

// The whole content of a file, from the file system or from files held in
// memory (a cluster worker's, given with its task); throws con::FileError
// when it cannot be read.
std::string read_file(const std::filesystem::path& file, const con::MemoryFiles* from = nullptr);

// Throws the suite's file error (con::FileError, a std::runtime_error)
// naming the fault of `error` (an errno) and the file: "Disk full: <file>".
[[noreturn]] void io_fault(int error, const std::filesystem::path& file);

}  // namespace study
