/*
 * Starts the program in one of two ways: any argument hands the command line and the help text to
 * the console layer, and only a start without arguments reaches the simulation dialogue.
 */
#include "console/backends.h"
#include "simulator/dialogue/dialogue.h"

namespace {

// What --help shows of this program before the scripting and exit statuses.
constexpr con::Help HELP = {R"(Usage: verda [--help | --version]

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
                            "  cd data && verda < answers/ps1.txt > transcript.txt\n"};

}  // namespace

int main(int argc, char** argv) {
  // The program name counts in argc, so "verda --help" gives 2; "verda < answers/ps1.txt" gives 1
  // and runs the model, since the shell keeps redirections out of argv.
  if (argc > 1) return con::command_line("verda", HELP, argc, argv);
  // The lambda passes no result on, so the exit status is whatever run_program returns.
  return con::run_program("verda", [] { verda::run_verda(); });
}
