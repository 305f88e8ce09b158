// Sequential text files: the item reader, whole-line reads, the
// comma-separated writer, and the fatal file errors that end a program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace con {

// A fatal file error: the fault ("File not found", "Path not found",
// "Bad file name", "Input past end of file", "Disk full", "Permission
// denied") and the file it happened on. Thrown by the file operations and by
// the end of keyboard input; the program's entry point reports it and exits 1.
struct FileError : std::runtime_error {
  FileError(std::string fault, std::string file);
  std::string fault;
  std::string file;
};

[[noreturn]] void fatal(std::string fault, std::string file);

// The longest line a file or a typed answer may have, in bytes: far beyond
// any real line, so that endless input (a file of NUL bytes, /dev/zero as
// standard input) ends with the fault "Line too long" instead of filling the
// memory.
constexpr std::size_t MAX_LINE = std::size_t{1} << 20;

// The fault of a failed open(2) of `name` ("File not found", "Path not
// found", "Permission denied", ...).
std::string open_fault(int err, const std::string& name);

// The fault of a failed write (errno `err`): "Disk full" on a full disk,
// "Device I/O error" otherwise.
std::string write_fault(int err);

// A normal end of a program from inside a dialogue (exit status `status`).
struct ProgramExit {
  int status = 0;
};

// Input files held in memory under the names they are opened by: a reader
// given them reads them instead of the file system (a worker of a cluster
// reads the files it got with its task). `fault` is the fault their opening
// met where they were read ("File not found", ...; empty when they could be
// read); a name not held is not found.
struct MemoryFile {
  std::string text;
  std::string fault;
};
using MemoryFiles = std::map<std::string, MemoryFile>;

// The text of a file held in memory, or the FileError of its opening.
const std::string& served_text(const MemoryFiles& files, const std::string& name);

// Reads a text file item by item or line by line. A byte 26 ends the data;
// CR LF and bare LF both end a line. An item takes the blanks and the one
// comma or line end after it, so eof() is true right after the last item of
// a file; an empty line left after it is data, and reading an item there runs
// past the end (line ends before an item are skipped, the data end finds no
// item). Only a regular file is opened; anything else (a directory, a FIFO, a
// device) is a "Bad file name". Every failure is thrown as FileError. Opened
// with files held in memory (`from`), it reads them instead.
//
// The file is read in blocks into a buffer, and the items are found in the
// buffer in place. The buffer keeps only the item being read, so it holds at
// most a line (MAX_LINE) and a block, whatever the size of the file.
class InFile {
 public:
  InFile() = default;
  explicit InFile(const std::string& name, const MemoryFiles* from = nullptr) { open(name, from); }
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  ~InFile();

  void open(const std::string& name, const MemoryFiles* from = nullptr);
  void close();
  const std::string& name() const { return name_; }
  // The line the next item is read from, 1 for the first line.
  int line() const { return line_; }

  // True when no data remain before the physical end or a byte 26.
  bool eof() { return peek() == EOF; }
  // Next text item: a quoted text up to its closing quote, otherwise up to
  // the next comma or line end with trailing blanks removed.
  std::string read_text();
  // Next number item, converted by text_to_number.
  float read_number();
  // The rest of the present line, without its line end.
  std::string read_line();

 private:
  // The next byte without taking it; EOF at the end of the data.
  int peek() {
    if (pos_ == end_ && !more(pos_)) return EOF;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  // Reads the next block behind the buffered bytes, first dropping those
  // before buf_[keep]; false at the end of the data (the physical end or a
  // byte 26, which the buffer stops before).
  bool more(std::size_t keep);
  // Takes the bytes up to the first one for which `stop` holds (or up to the
  // end of the data) and returns them, valid until the next peek.
  template <class Stop>
  std::string_view take_until(Stop stop);
  bool more_keeping(std::size_t& start);  // more(start), `start` moved with its byte
  void take_byte();
  // Ends the program once the present line has more than MAX_LINE bytes.
  void check_line() {
    if (base_ + pos_ - line_begin_ > MAX_LINE) line_too_long();
  }
  [[noreturn]] void line_too_long();
  void skip_blanks();
  bool take_line_end();
  void start_item();  // blanks and line ends before an item
  void end_item();    // blanks, then one comma or one line end, after an item
  [[noreturn]] void past_end();

  int fd_ = -1;
  const std::string* text_ = nullptr;  // a served file read instead of fd_
  std::size_t text_pos_ = 0;           // the bytes of *text_ taken into the buffer
  std::string name_;
  std::unique_ptr<char[]> buf_;  // buf_[pos_, end_) read and not yet taken
  std::size_t size_ = 0;         // the bytes buf_ has room for
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool data_end_ = true;       // nothing more to read: not open, the physical end or a byte 26
  std::uint64_t base_ = 0;     // the file offset of buf_[0]
  std::uint64_t line_begin_ = 0;  // the file offset after the last line end taken
  int line_ = 1;
};

// One item of a comma-separated line: a text (written in double quotes) or a
// number (written in the number form without sign blank).
struct Item {
  Item(const char* t) : is_text(true), text(t) {}
  Item(std::string t) : is_text(true), text(std::move(t)) {}
  Item(float v) : value(v) {}
  Item(double v) : value(static_cast<float>(v)) {}
  Item(int v) : value(static_cast<float>(v)) {}
  bool is_text = false;
  std::string text;
  float value = 0;
};

// Writes comma-separated lines with CR LF line ends. close() writes a byte 26
// after the last line when the file was opened with `eof_marker`.
class OutFile {
 public:
  OutFile() = default;
  OutFile(const std::string& name, bool eof_marker) { open(name, eof_marker); }
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();

  void open(const std::string& name, bool eof_marker);
  // Writes to the open descriptor `fd` (which the file now owns) under `name`.
  void attach(int fd, const std::string& name, bool eof_marker);
  void write_items(std::initializer_list<Item> items);
  void write_items(const std::vector<Item>& items);
  void close();

 private:
  void put(std::string_view bytes);
  std::FILE* file_ = nullptr;
  std::string name_;
  bool eof_marker_ = false;
};

// The comma-separated form of one line, without the line end.
std::string csv_line(const std::vector<Item>& items);

}  // namespace con
