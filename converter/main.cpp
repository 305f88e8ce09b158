#include "console/backends.h"
#include "converter/metdaily.h"

int main() { return con::run_program("metdaily", metdaily::run); }
