// The command line of the three programs: they take no arguments, since
// every choice is asked on the screen, but each tells what it does and which
// version it is.
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "console/backends.h"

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

struct Help {
  std::string_view program, text, example;
};

constexpr Help HELPS[] = {
    {"verda", R"(Usage: verda [--help | --version]

VERDA simulates one annual crop on one plot, day by day, from planting or
emergence to maturity, and shows a report of leaf area, dry weights, salinity
and water shortage. PS1 is the biophysical production potential (radiation,
temperature and the crop); PS2 the water-limited one (a soil, its salinity,
a water table and irrigation). Every choice is asked on the screen.

Files read (the names are typed; a path may be given):
  <site><year>.DAT   daily weather, named from the site and the year typed
                     (DEBILT and 88 open DEBILT88.DAT); a crop that grows past
                     the end of the year goes on with the next year's file
  a crop file        ten lines per crop or variety (e.g. CROPS.DAT)
  a soil file        PS2 only: five lines per soil class (e.g. SOILS.DAT)
Files written: none; the results are shown on the screen.
)",
     "  cd data && verda < answers/ps1.txt > transcript.txt\n"},
    {"metdaily", R"(Usage: metdaily [--help | --version]

METDAILY turns the long-term monthly means of one CLIMBA station into a daily
weather file for VERDA: 365 days of temperatures, rain, humidity, sunshine
and Penman evaporation, interpolated from the months. It asks for the
station's record number (see statfind) and for the name of the file to write.

Files read, from the current directory: STATIONS, PAR01, PAR03, PAR04, PAR05,
  PAR07 and PAR08. A station missing from one of them asks whether to go on.
Files written: the daily weather file, under the name typed; a file of that
  name is replaced. VERDA finds it when it is named <site><year>.DAT.
)",
     "  cd data/climba && metdaily < ../answers/metdaily.txt\n"},
    {"statfind", R"(Usage: statfind [--help | --version]

STATFIND copies every CLIMBA station inside a latitude and longitude box into
the file STATFIND.DAT, from which the record number for METDAILY is taken. It
asks for the latitude range and then the longitude range, each as two numbers
separated by a comma (50,54); the box holds its minimum, not its maximum.

Files read: STATIONS, from the current directory.
Files written: STATFIND.DAT in the current directory, replaced if it exists.
)",
     "  cd data/climba && statfind < ../answers/statfind.txt\n"},
};

const Help* help_of(std::string_view program) {
  for (const Help& h : HELPS)
    if (h.program == program) return &h;
  return nullptr;
}

void put(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

// Standard output may be a full disk or a closed pipe: that is a failure too.
int written(const char* program) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: %s: standard output\n", program,
               errno == ENOSPC ? "Disk full" : "Device I/O error");
  return 1;
}

}  // namespace

int command_line(const char* program, int argc, char** argv) {
  const std::string_view arg = argc == 2 ? argv[1] : "";
  if (arg == "--help") {
    if (const Help* h = help_of(program)) {
      put(h->text);
      put(SCRIPTING);
      put(h->example);
      std::printf(STATUS.data(), program);
    }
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
