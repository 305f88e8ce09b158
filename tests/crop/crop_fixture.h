// The starting point of the crop tests: a clean model state with the
// constants of a run.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "simulator/model/state.h"

namespace crop_testing {

// The fixed constants as the start of run sets them.
inline void run_constants(verda::State& S) {
  S.PI = 3.14159f;
  S.RAD = S.PI / 180;
  S.Q10 = 2;
  S.DT = 1;
  S.SALTFAC = 58.4f;
  S.LHVAP = 1e6f * 2.45f;
  S.SIGMA = 0.0047f;
  S.REFL = 0.27f;
  S.EFF = 0.5f;
  S.HTC = 1e6f * 3;
}

inline bool finite(float v) { return std::isfinite(v); }

class CropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    S = verda::State{};
    run_constants(S);
  }
  verda::State S;
};

}  // namespace crop_testing
