// The common entry of the three programs: the back end, the dialogue, and the
// report of a fatal error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "console/backends.h"
#include "console/files.h"

namespace con {

namespace {

std::unique_ptr<Screen> choose_screen() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return std::make_unique<TerminalScreen>();
  return std::make_unique<StreamScreen>(stdin, stdout);
}

// Ends the back end (putting the terminal back as it was and writing out
// what it still holds) before anything goes to standard error. The error
// number of a write that failed on the way, 0 when none did.
int finish(std::unique_ptr<Screen>& s, StreamScreen& fallback) {
  use(fallback);
  errno = 0;
  s.reset();
  std::fflush(stdout);
  return std::ferror(stdout) ? errno : 0;
}

// A program started with standard input, output or error closed would hand
// that number to the first file it opens: the screen would be written into
// an output file, or a data file read as the keyboard. Such a stream gets
// /dev/null instead. True when it was standard output, whose text then
// reaches nobody: the program ends with a fault.
bool fill_closed_streams() {
  bool output_closed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as the lower ones are open by now.
    ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    output_closed = output_closed || fd == STDOUT_FILENO;
  }
  return output_closed;
}

// Closes standard output; the fault when the program's text did not all
// arrive ("Disk full" on a full disk or /dev/full), empty otherwise.
// `write_error`: what finish() saw.
std::string close_standard_output(bool was_closed, int write_error) {
  const bool written = !std::ferror(stdout);
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  const int err = written ? errno : write_error;
  if (was_closed) return "Device I/O error";
  if (written && closed) return "";
  return write_fault(err);
}

}  // namespace

// A fatal error is reported as one line "<program>: <fault>: <file>", for
// example "verda: File not found: SITE1990.DAT", and gives exit status 1; so
// is a fault of standard output ("verda: Disk full: standard output").
int run_program(const char* program, const std::function<void()>& dialogue) {
  // Never destroyed: standard output is closed before the end of the program.
  static StreamScreen& fallback = *new StreamScreen(stdin, stdout);
  const bool output_closed = fill_closed_streams();
  std::unique_ptr<Screen> s = choose_screen();
  use(*s);
  int status = 0;
  std::string message;
  try {
    dialogue();
  } catch (const FileError& e) {
    status = 1;
    message = e.fault + ": " + e.file;
  } catch (const ProgramExit& e) {
    status = e.status;
  } catch (const std::exception& e) {
    status = 1;
    message = e.what();
  }
  const int write_error = finish(s, fallback);
  const std::string output_fault = close_standard_output(output_closed, write_error);
  if (message.empty() && !output_fault.empty()) {
    status = 1;
    message = output_fault + ": standard output";
  }
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return status;
}

}  // namespace con
