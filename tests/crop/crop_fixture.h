// The starting point of the crop tests: a clean model state (the constants
// of a run are its defaults).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "simulator/model/state.h"
#include "simulator/model/state_fields.h"

namespace crop_testing {

inline bool finite(float v) { return std::isfinite(v); }

// A hand-worked value of a float of the state, named as the model lists it.
struct Worked {
  const char* name;
  float value;
  float tolerance;  // the precision of the hand calculation
};

// Each worked value against the state's; a name that the list lacks fails.
inline void expect_worked(const verda::State& S, std::initializer_list<Worked> worked) {
  for (const Worked& w : worked) {
    bool found = false;
    verda::for_each_scalar(S, [&](std::string_view name, float v) {
      if (name != w.name) return;
      found = true;
      EXPECT_NEAR(v, w.value, w.tolerance) << w.name;
    });
    EXPECT_TRUE(found) << w.name << " is no float of the state";
  }
}

class CropTest : public ::testing::Test {
 protected:
  void SetUp() override { S = verda::State{}; }
  verda::State S;
};

}  // namespace crop_testing
