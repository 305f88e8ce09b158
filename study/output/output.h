// The output folder of a study run. A run holds the folder's lock from start
// to end, so that two runs never write one folder; it writes every file into
// a hidden staging folder beside it, which becomes the output folder only
// when the run is complete: a failed or interrupted run never leaves a
// half-written file, and the earlier output stays whole until the new one is
// in place. The lock is the hidden file ".<name>.verda-study.lock" beside the
// folder, which stays; the staging folders are ".<name>.verda-study-*".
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

// Whether a file name is a scenario's report's: "<id>.txt".
bool report_file_name(const std::string& name);

// A small file written at once; throws std::runtime_error on a fault.
void write_file(const std::filesystem::path& file, std::string_view bytes);

class OutputFolder {
 public:
  // What a run writes into the folder.
  static constexpr const char* SUMMARY = "summary.csv";
  static constexpr const char* DAILY = "daily.csv";
  static constexpr const char* REPORTS = "reports";
  static constexpr const char* MANIFEST = "manifest.json";
  // What verda-plot adds to an output folder.
  static constexpr const char* PLOTS = "plots";

  // Throws StudyError unless `folder` is new, empty, or an earlier output:
  // a folder whose manifest.json is a study's and which holds nothing but
  // what that manifest names (with reports of its scenarios and verda-plot's
  // plots/), so that a slip of --output replaces nobody's other files.
  static void check(const std::filesystem::path& folder);

  // Takes the folder's lock (StudyError naming the process of the run that
  // holds it), clears what an earlier run of this folder left unfinished,
  // and makes the staging folder.
  explicit OutputFolder(std::filesystem::path folder);
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  // Removes the staging folder unless the run was committed; gives up the
  // lock.
  ~OutputFolder();

  const std::filesystem::path& folder() const { return folder_; }
  // Where a file of the run is written until commit().
  std::filesystem::path staged(const std::string& name) const { return staging_ / name; }

  // The staging folder, holding the whole run, becomes the output folder:
  // the earlier one is moved aside first and removed only when the new one
  // is in place (or moved back if it cannot be).
  void commit();

  // What the constructor found and cleared, a line each ("removed the
  // staging folder ... of a run that did not finish").
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  void lock();
  void clear_unfinished();
  std::filesystem::path folder_;
  std::filesystem::path staging_;
  int lock_ = -1;
  std::vector<std::string> notes_;
};

}  // namespace study
