#include "console/backends.h"
#include "selector/statfind.h"

int main() { return con::run_program("statfind", statfind::run); }
