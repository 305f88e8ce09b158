// The replacing file: a temporary file of its own beside the target (created
// with O_EXCL under a short random name), renamed over the target once
// complete, and removed when the program ends on a fatal error or a signal.
#include "console/replacing_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

namespace con {
namespace {

namespace fs = std::filesystem;

// ---- Temporary files removed on a signal -------------------------------------------
//
// The signal handler may only read memory and call unlink(), so the names of
// the temporary files in use stand in fixed slots: 0 free, 1 being filled,
// 2 a file to remove. A file that finds no free slot (more than SLOTS open at
// once) is not removed on a signal.

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SLOTS = 64;

struct Slot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
Slot slots[SLOTS];

std::mutex handlers_mutex;
int files_open = 0;                  // slots in use; the handlers are in place while above 0
struct sigaction previous[3];
bool installed[3] = {};

// Removes the temporary files, then lets the signal take its course: the
// handler that was in place before (which, in a terminal, restores it and
// ends the program), or the default action, which ends it with the signal's
// usual status.
void on_signal(int sig, siginfo_t* info, void* context) {
  for (Slot& s : slots)
    if (s.state.load() == 2) unlink(s.path);
  for (int i = 0; i < 3; ++i) {
    if (SIGNALS[i] != sig) continue;
    const struct sigaction& p = previous[i];
    if (p.sa_flags & SA_SIGINFO) return p.sa_sigaction(sig, info, context);
    if (p.sa_handler != SIG_DFL && p.sa_handler != SIG_IGN) return p.sa_handler(sig);
  }
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns
}

void install_handlers() {
  struct sigaction sa {};
  sa.sa_sigaction = on_signal;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  for (int sig : SIGNALS) sigaddset(&sa.sa_mask, sig);
  for (int i = 0; i < 3; ++i) {
    sigaction(SIGNALS[i], nullptr, &previous[i]);
    // A signal that is ignored (nohup) stays ignored: it ends nothing.
    installed[i] = (previous[i].sa_flags & SA_SIGINFO) || previous[i].sa_handler != SIG_IGN;
    if (installed[i]) sigaction(SIGNALS[i], &sa, nullptr);
  }
}

void restore_handlers() {
  for (int i = 0; i < 3; ++i)
    if (installed[i]) sigaction(SIGNALS[i], &previous[i], nullptr);
}

// The three signals held back while a temporary file comes into being or
// goes, so that none is left between the file and its slot.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : SIGNALS) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

int take_slot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < SLOTS; ++i) {
    int free = 0;
    if (!slots[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    std::lock_guard<std::mutex> lock(handlers_mutex);
    if (files_open++ == 0) install_handlers();
    slots[i].state.store(2);
    return i;
  }
  return -1;
}

void free_slot(int i) {
  if (i < 0) return;
  slots[i].state.store(0);
  std::lock_guard<std::mutex> lock(handlers_mutex);
  if (--files_open == 0) restore_handlers();
}

// ---- The target ----------------------------------------------------------------

// The file `target` names: symbolic links followed, a relative link from the
// directory it lies in, at most 40 of them as the system allows.
fs::path follow_links(const std::string& target) {
  fs::path p = target;
  for (int links = 0; links <= 40; ++links) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char link[PATH_MAX];
    const ssize_t n = readlink(p.c_str(), link, sizeof link);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof link)) break;
    const fs::path to(std::string(link, static_cast<std::size_t>(n)));
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  fatal("Bad file name", target);
}

bool same_file(const struct stat& a, const std::string& other) {
  struct stat b {};
  return stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The permission bits of the file to be replaced; none when there is no
// such file yet. Anything but a regular file, and one of the inputs, is
// refused.
std::optional<mode_t> replaced_mode(const fs::path& file, const std::string& target,
                                    const std::vector<std::string>& inputs) {
  struct stat st {};
  if (lstat(file.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;  // a missing directory shows when the file is created
    fatal(open_fault(errno, target), target);
  }
  if (!S_ISREG(st.st_mode)) fatal("Bad file name", target);
  for (const std::string& input : inputs)
    if (same_file(st, input)) fatal("Bad file name", target);
  return st.st_mode & 07777;
}

// A short name of random letters: the target's own name may be as long as a
// name can be.
std::string random_name() {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<std::uint64_t> calls{0};
  std::uint64_t x = static_cast<std::uint64_t>(getpid()) << 32 ^
                    static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    calls.fetch_add(1) * 0x9E3779B97F4A7C15u;
  std::string name = ".";
  for (int i = 0; i < 8; ++i) {
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 29;
    name += letters[x % (sizeof letters - 1)];
  }
  return name + ".tmp";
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
  } catch (const FileError& e) {
    fatal(e.fault, target_);
  }
}

ReplacingFile::ReplacingFile(const std::string& target, bool eof_marker,
                             const std::vector<std::string>& inputs)
    : target_(target) {
  if (target.empty() || target.find('\0') != std::string::npos || fs::path(target).filename().empty())
    fatal("Bad file name", target);
  const fs::path file = follow_links(target);
  const std::optional<mode_t> mode = replaced_mode(file, target, inputs);

  std::error_code ec;
  const fs::path dir = fs::absolute(file, ec).parent_path();
  if (ec) fatal("Path not found", target);
  final_ = (dir / file.filename()).string();
  int fd = -1;
  {
    const SignalsHeld held;
    for (int attempt = 0; fd < 0; ++attempt) {
      temp_ = (dir / random_name()).string();
      fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) break;
      const int err = errno;
      if (err != EEXIST || attempt == 100) {
        temp_.clear();
        fatal(open_fault(err, final_), target);
      }
    }
    slot_ = take_slot(temp_);
  }
  if (mode) fchmod(fd, *mode);
  try {
    guarded([&] { out_.attach(fd, temp_, eof_marker); });
  } catch (...) {
    discard();
    throw;
  }
}

void ReplacingFile::discard() noexcept {
  if (temp_.empty()) return;
  try {
    out_.close();
  } catch (...) {
  }
  unlink(temp_.c_str());
  temp_.clear();
  free_slot(slot_);
  slot_ = -1;
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::write_items(std::initializer_list<Item> items) {
  guarded([&] { out_.write_items(items); });
}

void ReplacingFile::write_items(const std::vector<Item>& items) {
  guarded([&] { out_.write_items(items); });
}

void ReplacingFile::commit() {
  guarded([&] { out_.close(); });
  int err = 0;
  {
    const SignalsHeld held;
    if (std::rename(temp_.c_str(), final_.c_str()) == 0) {
      temp_.clear();
      free_slot(slot_);
      slot_ = -1;
    } else {
      err = errno;
    }
  }
  if (err != 0) fatal(rename_fault(err), target_);
}

}  // namespace con
