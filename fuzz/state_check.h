// The harnesses' test for non-finite values in the model state, over the
// model's own list of the state's floats (simulator/model/state_fields.h).
#pragma once

#include <cmath>
#include <string>

#include "fuzz/support.h"
#include "simulator/model/state_fields.h"

namespace fuzz {

// Fails the harness on a non-finite float of the state, arrays aside (cheap
// enough for every day or every write to the screen).
inline void check_scalars(const verda::State& S) {
  verda::for_each_scalar(S, [](const char* name, float v) {
    if (!std::isfinite(v)) fail("non-finite", name);
  });
}

// Fails the harness on a non-finite float or array element of the state.
inline void check_state(const verda::State& S) {
  const std::string names = verda::non_finite(S);
  if (!names.empty()) fail("non-finite", names);
}

}  // namespace fuzz
