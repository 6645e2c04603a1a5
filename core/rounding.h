// The one rounding rule of the program. Wherever a value is "rounded" (the
// sine tables, the clock adjust table, fixed-point conversions, sizes shown
// to the user) it goes to the nearest integer and exact halves go to the even
// neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). The rule does not depend on the
// floating-point rounding mode, so every machine gets the same bits.
#pragma once
#include <cmath>
#include <cstdint>

namespace qov {

inline int64_t Rounded64(double x) {
  double f = std::floor(x);
  double rest = x - f;
  // A half is left only below 2^52, where f converts exactly; the parity
  // test is the hot path of the sound mixer (a volume of 0.5 halves every
  // odd value).
  if (rest > 0.5 || (rest == 0.5 && (static_cast<int64_t>(f) & 1) != 0)) f += 1.0;
  return static_cast<int64_t>(f);
}

inline int32_t Rounded(double x) { return static_cast<int32_t>(Rounded64(x)); }

}  // namespace qov
