// The few 16.16 operations the drivable geometry adds to core/fixed.h:
// quotients, the signed distance from a line, cubic values and slopes.
// Every intermediate is 64 bits; results are cut to 32 bits the way the
// fixed-point code wraps, so nothing is undefined on odd file values.
#pragma once
#include <cstdint>

#include "core/cubic_curve.h"
#include "core/fixed.h"
#include "core/safe_round.h"

namespace qov {

// a / b as a 16.16 quotient ((a << 16) / b); 0 for b = 0.
inline int32_t FixedDiv(int64_t a, int64_t b) {
  if (b == 0) return 0;
  int64_t n = a * 65536;
  // The one quotient that does not fit in 64 bits.
  if (n == INT64_MIN && b == -1) return 0;
  return Low32(n / b);
}

// Which side of the line through c along d a point p lies on, in 16.16 m
// along the line's left normal: positive ahead of a profile line whose d
// points across the road to the right.
inline int32_t FixedCross2D(int32_t px, int32_t py, const FixedVector& c, const FixedVector& d) {
  int64_t a = ((int64_t{py} - c.y) * d.x) >> 16;
  int64_t b = ((int64_t{px} - c.x) * d.y) >> 16;
  return Low32(a - b);
}

// a t^3 + b t^2 + c t + d with t, t^2 and t^3 as 16.16 products.
inline int32_t CubicValue(const CubicCurve& k, int32_t t) {
  int32_t t2 = FixedMul(t, t), t3 = FixedMul(t2, t);
  return Low32(int64_t{FixedMul(k.a, t3)} + FixedMul(k.b, t2) + FixedMul(k.c, t) + k.d);
}

// The slope 3 a t^2 + 2 b t + c.
inline int32_t CubicSlope(const CubicCurve& k, int32_t t) {
  int32_t t2 = FixedMul(t, t);
  return Low32((((int64_t{k.a} * 3) * t2) >> 16) + (((int64_t{k.b} * 2) * t) >> 16) + k.c);
}

// A heading in radians as a 16-bit fraction of a turn.
inline uint32_t AngleOfRadians(double radians) {
  return static_cast<uint32_t>(SafeRound(radians * (65536.0 / 6.283185307179586))) & 0xFFFF;
}

}  // namespace qov
