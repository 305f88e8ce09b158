/*
 * Starts the program in one of two ways: with arguments, control goes to the console library's
 * command-line handling along with the help text; without them, the library runs the dialogue
 * metdaily::run. The result of either call becomes the exit status.
 */
#include "console/backends.h"
#include "converter/metdaily.h"

namespace {

// What --help shows of this program before the scripting and exit statuses.
constexpr con::Help HELP = {R"(Usage: metdaily [--help | --version]

METDAILY turns the long-term monthly means of one CLIMBA station into a daily
weather file for VERDA: 365 days of temperatures, rain, humidity, sunshine
and Penman evaporation, interpolated from the months. It asks for the
station's record number (see statfind) and for the name of the file to write.

Files read, from the current directory: STATIONS, PAR01, PAR03, PAR04, PAR05,
  PAR07 and PAR08. A station missing from one of them asks whether to go on.
Files written: the daily weather file, under the name typed; a file of that
  name is replaced. VERDA finds it when it is named <site><year>.DAT.
)",
                            "  cd data/climba && metdaily < ../answers/metdaily.txt\n"};

}  // namespace

int main(int argc, char** argv) {
  // argc counts the program name too, so 1 means a bare start, while "metdaily --help" gives 2.
  if (argc > 1) return con::command_line("metdaily", HELP, argc, argv);
  return con::run_program("metdaily", metdaily::run);
}
