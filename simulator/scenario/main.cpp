#include "console/backends.h"
#include "simulator/procedures.h"

int main() { return con::run_program("verda", verda::run_verda); }
