// The output folder of a study run: every file is written into a hidden
// staging folder inside it and moved into place only when the run is
// complete, so a failed or interrupted run never leaves a half-written file
// over a good one.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace study {

// A file of bytes written sequentially through a large buffer (the
// console's OutFile writes the suite's comma-separated files); a write or
// close that fails throws con::FileError naming the fault and the file, as
// every file operation of the suite does.
class OutFile {
 public:
  explicit OutFile(const std::filesystem::path& file);
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();
  void write(std::string_view bytes);
  void close();

 private:
  [[noreturn]] void fail(int error);
  std::FILE* file_ = nullptr;
  std::filesystem::path name_;
};

// A small file written at once; throws std::runtime_error on a fault.
void write_file(const std::filesystem::path& file, std::string_view bytes);

class OutputFolder {
 public:
  // What a run writes into the folder.
  static constexpr const char* SUMMARY = "summary.csv";
  static constexpr const char* DAILY = "daily.csv";
  static constexpr const char* REPORTS = "reports";
  static constexpr const char* MANIFEST = "manifest.json";

  // Throws StudyError when `folder` exists and is neither empty nor an
  // earlier output folder (one that holds summary.csv or manifest.json), so
  // that a slip of --output cannot replace files of another kind.
  static void check(const std::filesystem::path& folder);

  // Creates the folder if needed and a staging folder inside it.
  explicit OutputFolder(std::filesystem::path folder);
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  // Removes the staging folder unless the run was committed.
  ~OutputFolder();

  const std::filesystem::path& folder() const { return folder_; }
  // Where a file of the run is written until commit().
  std::filesystem::path staged(const std::string& name) const { return staging_ / name; }

  // Moves the staged files and folders `names` into place. An earlier
  // manifest.json goes first and the new one (when among `names`) comes last,
  // so a folder with a manifest always holds one complete run; an earlier
  // daily.csv or reports/ that this run does not write is removed.
  void commit(const std::vector<std::string>& names);

 private:
  std::filesystem::path folder_;
  std::filesystem::path staging_;
};

}  // namespace study
