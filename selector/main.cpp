#include "console/backends.h"
#include "selector/statfind.h"

int main(int argc, char** argv) {
  if (argc > 1) return con::command_line("statfind", argc, argv);
  return con::run_program("statfind", statfind::run);
}
