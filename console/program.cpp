// The common entry of the three programs: the back end, the dialogue, and the
// report of a fatal error.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "console/backends.h"
#include "console/files.h"

namespace con {

namespace {

std::unique_ptr<Screen> choose_screen() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return std::make_unique<TerminalScreen>();
  return std::make_unique<StreamScreen>(stdin, stdout);
}

// Ends the back end (putting the terminal back as it was and writing out
// what it still holds) before anything goes to standard error.
void finish(std::unique_ptr<Screen>& s, StreamScreen& fallback) {
  use(fallback);
  s.reset();
  std::fflush(stdout);
}

}  // namespace

// A fatal error is reported as one line "<program>: <fault>: <file>", for
// example "verda: File not found: SITE1990.DAT", and gives exit status 1.
int run_program(const char* program, const std::function<void()>& dialogue) {
  static StreamScreen fallback(stdin, stdout);
  std::unique_ptr<Screen> s = choose_screen();
  use(*s);
  try {
    dialogue();
  } catch (const FileError& e) {
    finish(s, fallback);
    std::fprintf(stderr, "%s: %s: %s\n", program, e.fault.c_str(), e.file.c_str());
    return 1;
  } catch (const ProgramExit& e) {
    finish(s, fallback);
    return e.status;
  } catch (const std::exception& e) {
    finish(s, fallback);
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  }
  finish(s, fallback);
  return 0;
}

}  // namespace con
