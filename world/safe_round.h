// Rounding of values that come from world files: a float of the file may be
// anything, so the result saturates at the integer's range and a value that
// is not a number gives 0 (a plain conversion would be undefined).
#pragma once
#include <cmath>
#include <cstdint>

#include "core/rounding.h"

namespace qov {

inline int64_t SafeRound64(double x) {
  if (!(x == x)) return 0;
  // Saturated at 2^62, so that a few 32-bit values can still be added.
  if (x >= 4.6e18) return INT64_C(4600000000000000000);
  if (x <= -4.6e18) return -INT64_C(4600000000000000000);
  return Rounded64(x);
}

inline int32_t SafeRound(double x) {
  // Most values are well inside the range (and not NaN).
  if (x > -2147483648.0 && x < 2147483647.0) return static_cast<int32_t>(Rounded64(x));
  int64_t r = SafeRound64(x);
  if (r > INT32_MAX) return INT32_MAX;
  if (r < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// 16.16 of metres, saturated.
inline int32_t FixedOfMetres(double metres) { return SafeRound(metres * 65536.0); }

// a + b kept to 32 bits the way the fixed-point code wraps.
inline int32_t WrapAdd(int64_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a + b)); }

}  // namespace qov
