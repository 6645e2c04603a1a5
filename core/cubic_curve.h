// Cubic coefficients a t^3 + b t^2 + c t + d for t from 0 to 1: Hermite
// segments of paths, limits and curves.
#pragma once
#include <cstdint>

#include "core/fixed.h"

namespace qov {

struct CubicCurve {
  int32_t a = 0, b = 0, c = 0, d = 0;  // 16.16

  void SetLinear(int32_t p0, int32_t p1) {
    a = 0;
    b = 0;
    c = Low32(int64_t{p1} - p0);
    d = p0;
  }
  // End values p0, p1 and end slopes s0, s1.
  void SetHermite(int32_t p0, int32_t p1, int32_t s0, int32_t s1) {
    a = Low32(int64_t{s0} + 2 * (int64_t{p0} - p1) + s1);
    b = Low32(3 * (int64_t{p1} - p0) - 2 * int64_t{s0} - s1);
    c = s0;
    d = p0;
  }
};

struct CubicCurveF {
  float a = 0, b = 0, c = 0, d = 0;

  void SetHermite(float p0, float p1, float s0, float s1) {
    a = s0 + 2.0f * (p0 - p1) + s1;
    b = 3.0f * (p1 - p0) - 2.0f * s0 - s1;
    c = s0;
    d = p0;
  }
};

}  // namespace qov
