// The command line of the three programs: they take no arguments, since
// every choice is asked on the screen, but each tells what it does (its own
// text, followed by the scripting and exit statuses common to all) and which
// version it is.
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "console/backends.h"
#include "console/files.h"

#ifndef SUITE_VERSION
#error "SUITE_VERSION is set by the build"
#endif

namespace con {
namespace {

// How to script a run, and the exit statuses: the same for every program.
constexpr std::string_view SCRIPTING = R"(
Scripting: with standard input or output redirected (a file, a pipe) the
program reads its answers one per line, in the order the questions come, and
writes a plain transcript without escape sequences; each answer is echoed
after its question and a key press takes one line, which may be empty. The
example answer files are in data/answers/ of the source tree, for example:
)";
constexpr std::string_view STATUS = R"(
Exit status:
  0    normal end
  1    a file error, or the answers ended before the program did; one line
       "%s: <fault>: <file>" on standard error
  2    a command-line argument other than --help or --version
  130  interrupted by Ctrl-C (the shell's 128 + signal number)

Options:
  --help     this text
  --version  the version
)";

void put(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

// Standard output may be a full disk or a closed pipe: that is a failure too.
int written(const char* program) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: %s: standard output\n", program, write_fault(errno).c_str());
  return 1;
}

}  // namespace

int command_line(const char* program, const Help& help, int argc, char** argv) {
  const std::string_view arg = argc == 2 ? argv[1] : "";
  if (arg == "--help") {
    put(help.text);
    put(SCRIPTING);
    put(help.example);
    std::printf(STATUS.data(), program);
    return written(program);
  }
  if (arg == "--version") {
    std::printf("%s %s\n", program, SUITE_VERSION);
    return written(program);
  }
  if (argc == 2)
    std::fprintf(stderr, "%s: unknown argument \"%s\"; usage: %s [--help | --version]\n", program,
                 argv[1], program);
  else
    std::fprintf(stderr, "%s: too many arguments; usage: %s [--help | --version]\n", program,
                 program);
  return 2;
}

}  // namespace con
