// Sequential text files: opening with the fault names of the programs, the
// item reader and the comma-separated writer.
#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "console/text.h"

namespace con {

FileError::FileError(std::string f, std::string n)
    : std::runtime_error(f + ": " + n), fault(std::move(f)), file(std::move(n)) {}

void fatal(std::string fault, std::string file) { throw FileError(std::move(fault), std::move(file)); }

namespace {

constexpr int CTRL_Z = 26;

// True when the directory part of `name` exists (a bare name is in the
// current directory, which always exists).
bool directory_exists(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(name).parent_path();
  if (dir.empty()) return true;
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec);
}

}  // namespace

std::string open_fault(int err, const std::string& name) {
  switch (err) {
    case ENOENT: return directory_exists(name) ? "File not found" : "Path not found";
    case ENOTDIR: return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS: return "Permission denied";
    case ENOSPC: return "Disk full";
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case ENXIO:
    case EINVAL: return "Bad file name";
    default: return "Device I/O error";
  }
}

std::string write_fault(int err) { return err == ENOSPC ? "Disk full" : "Device I/O error"; }

namespace {

// A name that is empty or holds a character the system refuses in a name
// (NUL) is a "Bad file name".
void check_name(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) fatal("Bad file name", name);
}

// Opens `name` for writing, or ends the program with the fault. The name of
// a directory is a "Bad file name": it names no file that could be written.
std::FILE* open_file(const std::string& name, const char* mode) {
  check_name(name);
  errno = 0;
  std::FILE* f = std::fopen(name.c_str(), mode);
  if (!f) fatal(open_fault(errno, name), name);
  struct stat st {};
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    fatal("Bad file name", name);
  }
  return f;
}


// Opens `name` for reading and returns its descriptor, or ends the program
// with the fault. Only a regular file holds data that end: a directory, a
// FIFO or a device (which could block the open, or never end) is a "Bad file
// name". The open does not block (a FIFO without a writer would wait for
// one); the check comes after.
int open_regular(const std::string& name) {
  check_name(name);
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fatal(open_fault(errno, name), name);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fatal("Bad file name", name);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The bytes read at a time.
constexpr std::size_t BLOCK = std::size_t{64} << 10;

bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_line_end(int c) { return c == '\r' || c == '\n'; }

}  // namespace

// ---------------------------------------------------------------- MemoryFiles

const std::string& served_text(const MemoryFiles& files, const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) fatal("File not found", name);
  if (!it->second.fault.empty()) fatal(it->second.fault, name);
  return it->second.text;
}

// ---------------------------------------------------------------- InFile

InFile::~InFile() { close(); }

void InFile::open(const std::string& name, const MemoryFiles* from) {
  close();
  name_ = name;
  line_ = 1;
  if (from) {
    text_ = &served_text(*from, name);
    text_pos_ = 0;
  } else {
    fd_ = open_regular(name);
  }
  data_end_ = false;
}

void InFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  text_ = nullptr;
  data_end_ = true;
  pos_ = end_ = 0;
  base_ = line_begin_ = 0;
}

bool InFile::more(std::size_t keep) {
  if (data_end_) return false;
  if (keep > 0) std::memmove(buf_.get(), buf_.get() + keep, end_ - keep);
  base_ += keep;
  pos_ -= keep;
  end_ -= keep;
  if (size_ < end_ + BLOCK) {
    size_ = end_ + BLOCK;
    auto bigger = std::make_unique_for_overwrite<char[]>(size_);
    if (end_ > 0) std::memcpy(bigger.get(), buf_.get(), end_);
    buf_ = std::move(bigger);
  }
  char* const block = buf_.get() + end_;
  ssize_t n;
  if (text_) {
    n = static_cast<ssize_t>(std::min(BLOCK, text_->size() - text_pos_));
    std::memcpy(block, text_->data() + text_pos_, static_cast<std::size_t>(n));
    text_pos_ += static_cast<std::size_t>(n);
  } else {
    do n = ::read(fd_, block, BLOCK);
    while (n < 0 && errno == EINTR);
    if (n < 0) fatal("Device I/O error", name_);
  }
  if (const void* z = std::memchr(block, CTRL_Z, static_cast<std::size_t>(n))) {
    n = static_cast<const char*>(z) - block;
    data_end_ = true;
  }
  if (n == 0) data_end_ = true;
  end_ += static_cast<std::size_t>(n);
  return n > 0;
}

// Every byte of a line is taken in turn, so the present line's length is the
// distance from its start; it is checked before more is read, so that
// endless data stop within a block of the bound.
template <class Stop>
std::string_view InFile::take_until(Stop stop) {
  std::size_t start = pos_;
  do {
    while (pos_ != end_ && !stop(static_cast<unsigned char>(buf_[pos_]))) ++pos_;
    check_line();
  } while (pos_ == end_ && more_keeping(start));
  return {buf_.get() + start, pos_ - start};
}

bool InFile::more_keeping(std::size_t& start) {
  const std::size_t taken = pos_ - start;
  const bool read = more(start);
  start = pos_ - taken;
  return read;
}

void InFile::take_byte() {
  ++pos_;
  check_line();
}

void InFile::line_too_long() { fatal("Line too long", name_); }

void InFile::past_end() { fatal("Input past end of file", name_); }

void InFile::skip_blanks() {
  if (pos_ != end_ && !is_blank(buf_[pos_])) return;  // the common case: no blank
  take_until([](int c) { return !is_blank(c); });
}

// Takes one line end (CR LF, bare LF or bare CR) if one is next.
bool InFile::take_line_end() {
  const int c = peek();
  if (c != '\n' && c != '\r') return false;
  ++pos_;
  if (c == '\r' && peek() == '\n') ++pos_;
  line_begin_ = base_ + pos_;
  ++line_;
  return true;
}

// Blanks and line ends before an item; an item must follow.
void InFile::start_item() {
  if (pos_ != end_ && !is_blank(buf_[pos_]) && !is_line_end(buf_[pos_])) return;  // the common case
  for (;;) {
    skip_blanks();
    if (!take_line_end()) break;
  }
  if (peek() == EOF) past_end();
}

// After an item: blanks, then one comma or one line end, so that the last
// item of a file leaves the reader at its end.
void InFile::end_item() {
  if (pos_ != end_ && buf_[pos_] == ',') return take_byte();  // the common case
  skip_blanks();
  if (peek() == ',') take_byte();
  else take_line_end();
}

std::string InFile::read_text() {
  start_item();
  if (peek() == '"') {
    take_byte();
    std::string text(take_until([](int c) { return c == '"' || is_line_end(c); }));
    if (peek() == '"') take_byte();
    end_item();
    return text;
  }
  std::string text = trim(take_until([](int c) { return c == ',' || is_line_end(c); }));
  if (peek() == ',') take_byte();
  else take_line_end();
  return text;
}

float InFile::read_number() {
  start_item();
  const double value =
      text_to_number(take_until([](int c) { return c == ',' || is_blank(c) || is_line_end(c); }));
  end_item();
  return static_cast<float>(value);
}

std::string InFile::read_line() {
  if (peek() == EOF) past_end();
  std::string line(take_until(is_line_end));
  take_line_end();
  return line;
}

// ---------------------------------------------------------------- OutFile

std::string csv_line(const std::vector<Item>& items) {
  std::string line;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) line += ',';
    line += items[i].is_text ? "\"" + items[i].text + "\"" : number_form(items[i].value);
  }
  return line;
}

OutFile::~OutFile() {
  // A file still open here was abandoned (a fatal error is on its way out):
  // close it without the end marker and without raising another error.
  if (file_) std::fclose(file_);
}

void OutFile::open(const std::string& name, bool eof_marker) {
  if (file_) close();
  name_ = name;
  eof_marker_ = eof_marker;
  file_ = open_file(name, "wb");
}

void OutFile::attach(int fd, const std::string& name, bool eof_marker) {
  if (file_) close();
  name_ = name;
  eof_marker_ = eof_marker;
  file_ = fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    fatal("Device I/O error", name);
  }
}

void OutFile::write_items(std::initializer_list<Item> items) { write_items(std::vector<Item>(items)); }

void OutFile::write_items(const std::vector<Item>& items) { put(csv_line(items) + "\r\n"); }

void OutFile::put(std::string_view bytes) {
  if (!file_) fatal("Bad file mode", name_);
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    const int err = errno;
    std::fclose(file_);
    file_ = nullptr;
    fatal(write_fault(err), name_);
  }
}

void OutFile::close() {
  if (!file_) return;
  if (eof_marker_) put(std::string(1, static_cast<char>(CTRL_Z)));
  std::FILE* f = file_;
  file_ = nullptr;
  errno = 0;
  const bool flushed = std::fflush(f) == 0;
  const int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (!flushed || !closed) fatal(write_fault(flushed ? errno : err), name_);
}

}  // namespace con
