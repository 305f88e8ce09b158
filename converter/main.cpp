#include "console/backends.h"
#include "converter/metdaily.h"

int main(int argc, char** argv) {
  if (argc > 1) return con::command_line("metdaily", argc, argv);
  return con::run_program("metdaily", metdaily::run);
}
