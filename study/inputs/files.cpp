/*
 * Reads whole files, from memory or from disk, and turns errno values into con::FileError; a file
 * that does not open goes through io_fault, which never returns.
 */
#include "study/inputs/files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "console/files.h"

namespace study {
namespace fs = std::filesystem;

namespace {

std::string fault_text(int error) {
  switch (error) {
    case ENOSPC: case EDQUOT: return "Disk full";
    case EACCES: case EPERM: case EROFS: return "Permission denied";
    case ENOENT: case ENOTDIR: return "Path not found";
    default: return std::strerror(error);
  }
}

}  // namespace

void io_fault(int error, const fs::path& file) { throw con::FileError(fault_text(error), file.string()); }

std::string read_file(const fs::path& file, const con::MemoryFiles* from) {
  if (from) return con::served_text(*from, file.string());
  // Binary mode keeps the bytes as stored, which the SHA-256 taken in region.cpp depends on.
  std::ifstream in(file, std::ios::binary);
  if (!in) io_fault(errno, file);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) io_fault(errno, file);
  return text.str();
}

}  // namespace study
