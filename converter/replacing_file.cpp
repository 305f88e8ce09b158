/*
 * Writes output under a hidden temporary name and renames it over the target on commit. Opening,
 * writing and closing all run through guarded, which reports a con::FileError under the target's
 * name, and open_ tells the destructor whether a temporary file is left to remove.
 */
#include "converter/replacing_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace climba {
namespace {

namespace fs = std::filesystem;

// A name beside the target that no file has yet.
std::string temporary_beside(const std::string& target) {
  const fs::path path(target);
  const std::string stem = path.filename().string();
  for (int n = 0;; ++n) {
    // For target "out/a.dat" the first candidate is "out/.a.dat.0.tmp"; staying in the same
    // directory keeps the rename within one file system.
    fs::path candidate = path.parent_path() / ("." + stem + "." + std::to_string(n) + ".tmp");
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as a taken name.
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate.string();
  }
}

std::string rename_fault(int error) {
  switch (error) {
    case EACCES: case EPERM: case EROFS: case EBUSY: return "Permission denied";
    case ENOSPC: return "Disk full";
    case ENOENT: case ENOTDIR: return "Path not found";
    default: return "Bad file name";
  }
}

}  // namespace

// Faults on the temporary file are reported under the name the user gave.
template <class Action>
void ReplacingFile::guarded(Action action) {
  try {
    action();
  } catch (const con::FileError& e) {
    con::fatal(e.fault, target_);
  }
}

ReplacingFile::ReplacingFile(const std::string& target, bool eof_marker) : target_(target) {
  // A target such as "out/" has no file name and is refused before a temporary file is made.
  if (fs::path(target).filename().empty()) con::fatal("Bad file name", target);
  temp_ = temporary_beside(target);
  guarded([&] { out_.open(temp_, eof_marker); });
  open_ = true;
}

ReplacingFile::~ReplacingFile() {
  if (!open_) return;
  try {
    // An exception leaving a destructor would terminate the program.
    out_.close();
  } catch (...) {
  }
  std::remove(temp_.c_str());
}

void ReplacingFile::write_items(std::initializer_list<con::Item> items) {
  guarded([&] { out_.write_items(items); });
}

void ReplacingFile::write_items(const std::vector<con::Item>& items) {
  guarded([&] { out_.write_items(items); });
}

void ReplacingFile::commit() {
  guarded([&] { out_.close(); });
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) con::fatal(rename_fault(errno), target_);
  // Cleared only after the rename succeeds; until then the destructor still removes the temporary
  // file.
  open_ = false;
}

}  // namespace climba
