#include "study/output/output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "study/inputs/files.h"
#include "study/inputs/study_file.h"

namespace study {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t BUFFER = 1 << 20;

}  // namespace

OutFile::OutFile(const fs::path& file) : name_(file) {
  file_ = std::fopen(file.c_str(), "wb");
  if (!file_) fail(errno);
  std::setvbuf(file_, nullptr, _IOFBF, BUFFER);
}

OutFile::~OutFile() {
  if (file_) std::fclose(file_);
}

void OutFile::fail(int error) { io_fault(error, name_); }

void OutFile::write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(errno);
}

void OutFile::close() {
  std::FILE* f = file_;
  file_ = nullptr;
  const bool flushed = std::fflush(f) == 0;
  const int error = errno;
  if (std::fclose(f) != 0 || !flushed) fail(flushed ? errno : error);
}

void write_file(const fs::path& file, std::string_view bytes) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) io_fault(errno, file);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int error = errno;
  if (std::fclose(f) != 0 || !written) io_fault(written ? errno : error, file);
}

void OutputFolder::check(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (!fs::exists(status)) return;
  if (!fs::is_directory(status))
    throw StudyError(folder.string() + ": the output exists and is not a folder");
  if (fs::is_empty(folder, ec) || fs::exists(folder / SUMMARY) || fs::exists(folder / MANIFEST))
    return;
  throw StudyError(folder.string() +
                   ": the output folder holds other files than a study's output; "
                   "name an empty or new folder");
}

OutputFolder::OutputFolder(fs::path folder) : folder_(std::move(folder)) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) io_fault(ec.value(), folder_);
  std::string pattern = (folder_ / ".verda-study-XXXXXX").string();
  if (!mkdtemp(pattern.data())) io_fault(errno, folder_);
  staging_ = pattern;
}

OutputFolder::~OutputFolder() {
  if (staging_.empty()) return;
  std::error_code ec;
  fs::remove_all(staging_, ec);
}

void OutputFolder::commit(const std::vector<std::string>& names) {
  auto remove = [&](const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
    if (ec) io_fault(ec.value(), p);
  };
  auto writes = [&](const std::string& name) {
    for (const std::string& n : names)
      if (n == name) return true;
    return false;
  };
  remove(folder_ / MANIFEST);
  if (!writes(DAILY)) remove(folder_ / DAILY);
  if (!writes(REPORTS)) remove(folder_ / REPORTS);
  auto move_in = [&](const std::string& name) {
    const fs::path target = folder_ / name;
    // A folder cannot be renamed over a full one: the earlier one is moved
    // into the staging folder, which goes at the end.
    if (fs::is_directory(target) && fs::is_directory(staged(name))) {
      std::error_code ec;
      fs::rename(target, staging_ / (name + ".old"), ec);
      if (ec) io_fault(ec.value(), target);
    }
    std::error_code ec;
    fs::rename(staged(name), target, ec);
    if (ec) io_fault(ec.value(), target);
  };
  for (const std::string& name : names)
    if (name != MANIFEST) move_in(name);
  if (writes(MANIFEST)) move_in(MANIFEST);
  std::error_code ec;
  fs::remove_all(staging_, ec);
  staging_.clear();
}

}  // namespace study
