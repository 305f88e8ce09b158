/*
 * Writes output files with their errors reported, and replaces an output folder as a whole.
 * check() decides whether an existing folder may be replaced. The OutputFolder constructor then
 * locks the folder's name, clears what killed runs left, and makes a staging folder beside the
 * target. The caller fills the staging folder, and commit() swaps it in by renaming. The
 * destructor removes a staging folder that was not committed and releases the lock.
 */
#include "study/output/output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "study/inputs/files.h"
#include "study/inputs/study_file.h"
#include "study/output/manifest.h"

namespace study {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t BUFFER = 1 << 20;

}  // namespace

OutFile::OutFile(const fs::path& file) : name_(file) {
  file_ = std::fopen(file.c_str(), "wb");
  if (!file_) fail(errno);
  // The buffer has to be set before the first write to the stream.
  std::setvbuf(file_, nullptr, _IOFBF, BUFFER);
}

// Closes without looking at errors, which suits a file being abandoned. A file that is to be kept
// needs close().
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
  // Cleared before anything can fail, so that the destructor does not close the stream a second
  // time.
  file_ = nullptr;
  const bool flushed = std::fflush(f) == 0;
  // Saved because fclose() may overwrite errno. When the flush failed, its error is the one
  // reported, not that of the close.
  const int error = errno;
  if (std::fclose(f) != 0 || !flushed) fail(flushed ? errno : error);
}

void write_file(const fs::path& file, std::string_view bytes) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) io_fault(errno, file);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int error = errno;
  // fclose() stands first in the condition so that the file is closed even after a failed write.
  if (std::fclose(f) != 0 || !written) io_fault(written ? errno : error, file);
}

namespace {

// ".<name>.verda-study" beside the folder: the stem of its lock file and of
// its staging folders.
fs::path beside(const fs::path& folder, const std::string& suffix) {
  return folder.parent_path() / ("." + folder.filename().string() + ".verda-study" + suffix);
}

// The entries of an earlier output folder that its manifest does not name.
std::vector<std::string> strangers(const fs::path& folder, const std::string& study_copy) {
  std::vector<std::string> out;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    // A link or a plain file called "reports" does not enter this branch and is listed as a
    // stranger below. The plots entry is accepted by its name alone.
    if (n == OutputFolder::REPORTS && e.is_directory() && !e.is_symlink()) {
      for (const fs::directory_entry& r : fs::directory_iterator(e.path()))
        if (!r.is_regular_file() || r.is_symlink() || !report_file_name(r.path().filename().string()))
          out.push_back(n + "/" + r.path().filename().string());
      continue;
    }
    const bool ours = n == OutputFolder::SUMMARY || n == OutputFolder::DAILY ||
                      n == OutputFolder::MANIFEST || n == OutputFolder::PLOTS || n == study_copy;
    if (!ours) out.push_back(n);
  }
  return out;
}

}  // namespace

bool report_file_name(const std::string& n) {
  // In "12.txt" the first character that is no digit is at index 2, which is 6 - 4. In "12a.txt"
  // it is at 2 instead of 3, so the name is refused. The size test demands at least one digit.
  return n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0 &&
         n.find_first_not_of("0123456789") == n.size() - 4;
}

void OutputFolder::check(const fs::path& folder) {
  std::error_code ec;
  // Looked at first, because status() follows the link and would report a dangling one as a folder
  // that does not exist yet.
  if (fs::is_symlink(fs::symlink_status(folder, ec)) && !fs::exists(folder, ec))
    throw StudyError(folder.string() + ": the output is a link that leads nowhere");
  const fs::file_status status = fs::status(folder, ec);
  if (!fs::exists(status)) return;
  if (!fs::is_directory(status))
    throw StudyError(folder.string() + ": the output exists and is not a folder");
  if (fs::is_empty(folder, ec)) return;
  const auto refuse = [&](const std::string& why) {
    throw StudyError(folder.string() + ": the output folder " + why + "; name an empty or new folder");
  };
  std::optional<Manifest> earlier;
  const fs::path manifest = folder / MANIFEST;
  if (fs::is_regular_file(fs::symlink_status(manifest, ec)) && fs::file_size(manifest, ec) < (1 << 20)) {
    try {
      earlier = Manifest::parse(read_file(manifest), manifest);
    } catch (const std::runtime_error&) {
    }
  }
  // An unreadable, oversized, linked or missing manifest all leave `earlier` empty and end here,
  // so a folder of unrelated files is not replaced.
  if (!earlier) refuse("is not the output of a study (it has no manifest.json of verda-study)");
  const std::vector<std::string> other = strangers(folder, earlier->study_file);
  if (!other.empty()) {
    std::string names;
    for (std::size_t i = 0; i < other.size() && i < 3; ++i) names += (i ? ", " : "") + other[i];
    if (other.size() > 3) names += ", ...";
    refuse("holds files that are not a study's output (" + names + ")");
  }
}

OutputFolder::OutputFolder(fs::path folder) : folder_(std::move(folder)) {
  // A link to a folder: the folder it leads to is replaced, the link kept.
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(folder_, ec))) folder_ = fs::canonical(folder_);
  folder_ = fs::absolute(folder_).lexically_normal();
  // "/data/out/" has an empty last component, from which beside() could not build its names.
  if (folder_.filename().empty()) folder_ = folder_.parent_path();
  fs::create_directories(folder_.parent_path(), ec);
  if (ec) io_fault(ec.value(), folder_.parent_path());
  // The order matters. Without the lock, clear_unfinished() could delete the staging folder of a
  // live run; and called after mkdtemp() it would delete the new one, which has the same stem.
  lock();
  clear_unfinished();
  std::string pattern = beside(folder_, "-XXXXXX").string();
  if (!mkdtemp(pattern.data())) io_fault(errno, folder_.parent_path());
  staging_ = pattern;
  // mkdtemp makes a folder only its owner may enter: the output gets the
  // earlier one's permissions, or those of a new folder.
  const mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives a new
  // folder 0755.
  umask(mask);
  fs::perms perms = static_cast<fs::perms>(0777 & ~mask);
  if (fs::is_directory(folder_, ec)) perms = fs::status(folder_, ec).permissions();
  fs::permissions(staging_, perms, ec);
}

OutputFolder::~OutputFolder() {
  std::error_code ec;
  if (!staging_.empty()) fs::remove_all(staging_, ec);
  // Closing the descriptor releases the lock; the lock file itself stays.
  if (lock_ >= 0) close(lock_);
}

void OutputFolder::lock() {
  const fs::path file = beside(folder_, ".lock");
  // O_CLOEXEC keeps a program started from this process from inheriting the descriptor, and with
  // it the lock.
  lock_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock_ < 0) io_fault(errno, file);
  if (flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    char pid[32] = {};
    const ssize_t n = pread(lock_, pid, sizeof pid - 1, 0);
    close(lock_);
    lock_ = -1;
    if (error != EWOULDBLOCK) io_fault(error, file);
    std::string holder = n > 0 ? std::string(pid, static_cast<std::size_t>(n)) : "";
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
    throw StudyError(folder_.string() + ": another run" +
                     (holder.empty() ? std::string() : " (process " + holder + ")") +
                     " is writing this output folder");
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  // The old content is cut off first: writing "99" and a line end over "12345" would leave "45"
  // behind.
  if (ftruncate(lock_, 0) != 0 || pwrite(lock_, pid.data(), pid.size(), 0) < 0) io_fault(errno, file);
}

// With the lock held no other run of this folder is at work: a staging
// folder beside it is one a killed run left. A run killed in its commit
// left the earlier output moved aside: it goes back when there is no output.
void OutputFolder::clear_unfinished() {
  // The stem ends in a hyphen, so the lock file, whose name goes on with a dot, does not match.
  const std::string stem = beside(folder_, "-").filename().string();
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder_.parent_path(), ec)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(stem, 0) != 0 || !e.is_directory() || e.is_symlink()) continue;
    const bool earlier = n.size() > 8 && n.compare(n.size() - 8, 8, ".earlier") == 0;
    // With the output in place, the run was killed after its second rename, and the folder moved
    // aside is just a leftover to remove like a staging folder.
    if (earlier && !fs::exists(folder_, ec)) {
      fs::rename(e.path(), folder_, ec);
      if (ec) io_fault(ec.value(), e.path());
      notes_.push_back("restored " + folder_.string() + ", which a run killed in its commit had moved aside");
      continue;
    }
    fs::remove_all(e.path(), ec);
    if (ec) io_fault(ec.value(), e.path());
    notes_.push_back("removed " + e.path().string() + ", left by a run that did not finish");
  }
}

// Between the two renames there is no output folder. A failure there is undone below, and a kill
// there is repaired by clear_unfinished() in the next run.
void OutputFolder::commit() {
  std::error_code ec;
  const fs::path earlier = staging_.string() + ".earlier";
  const bool replacing = fs::exists(fs::symlink_status(folder_, ec));
  if (replacing) {
    fs::rename(folder_, earlier, ec);
    if (ec) io_fault(ec.value(), folder_);
  }
  fs::rename(staging_, folder_, ec);
  if (ec) {
    // Saved because moving the earlier folder back overwrites `ec`.
    const int error = ec.value();
    if (replacing) fs::rename(earlier, folder_, ec);
    io_fault(error, folder_);
  }
  staging_.clear();
  // An error is ignored here, since the new output is already in place. What remains carries the
  // stem, so the next run removes it.
  if (replacing) fs::remove_all(earlier, ec);
}

}  // namespace study
