#include "console/backends.h"
#include "simulator/scenario/dialogue.h"

int main() { return con::run_program("verda", [] { verda::run_verda(); }); }
