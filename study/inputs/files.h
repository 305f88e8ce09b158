// Reading the files a study names, and the faults of reading and writing
// them, in the words the programs use ("Disk full: <file>").
#pragma once

#include <filesystem>
#include <string>

namespace study {

// The whole content of a file (served from memory on a cluster worker that
// was given the files); throws std::runtime_error when it cannot be read.
std::string read_file(const std::filesystem::path& file);

// Throws the suite's file error (con::FileError, a std::runtime_error)
// naming the fault of `error` (an errno) and the file: "Disk full: <file>".
[[noreturn]] void io_fault(int error, const std::filesystem::path& file);

}  // namespace study
