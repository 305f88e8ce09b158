#include "simulator/state.h"

namespace verda {
State S;
}  // namespace verda
