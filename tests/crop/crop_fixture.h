// The starting point of the crop tests: a clean model state (the constants
// of a run are its defaults).
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "simulator/model/state.h"

namespace crop_testing {

inline bool finite(float v) { return std::isfinite(v); }

class CropTest : public ::testing::Test {
 protected:
  void SetUp() override { S = verda::State{}; }
  verda::State S;
};

}  // namespace crop_testing
