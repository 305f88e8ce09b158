/*
 * With arguments, con::command_line takes over; without them, con::run_program starts
 * verda::run_verda.
 */
#include "console/backends.h"
#include "simulator/scenario/dialogue.h"

int main(int argc, char** argv) {
  if (argc > 1) return con::command_line("verda", argc, argv);
  return con::run_program("verda", [] { verda::run_verda(); });
}
