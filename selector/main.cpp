/*
 * Runs the station selection dialogue when started without arguments, and otherwise hands the
 * command line and the help text held here to the console library.
 */
#include "console/backends.h"
#include "selector/statfind.h"

namespace {

// What --help shows of this program before the scripting and exit statuses.
constexpr con::Help HELP = {R"(Usage: statfind [--help | --version]

STATFIND copies every CLIMBA station inside a latitude and longitude box into
the file STATFIND.DAT, from which the record number for METDAILY is taken. It
asks for the latitude range and then the longitude range, each as two numbers
separated by a comma (50,54); the box holds its minimum, not its maximum.

Files read: STATIONS, from the current directory.
Files written: STATFIND.DAT in the current directory, replaced if it exists.
)",
                            "  cd data/climba && statfind < ../answers/statfind.txt\n"};

}  // namespace

int main(int argc, char** argv) {
  // argc counts the program's own name, so "statfind --help" gives 2 and returns here, before
  // statfind::run is reached.
  if (argc > 1) return con::command_line("statfind", HELP, argc, argv);
  return con::run_program("statfind", statfind::run);
}
