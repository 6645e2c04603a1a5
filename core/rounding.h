// The one rounding rule of the program. Wherever a value is "rounded" (the
// sine tables, the clock adjust table, fixed-point conversions, sizes shown
// to the user) it goes to the nearest integer and exact halves go to the even
// neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). The rule does not depend on the
// floating-point rounding mode, so every machine gets the same bits.
#pragma once
#include <cmath>
#include <cstdint>

namespace qov {

// Worked without floor and fmod, which cost more than the rest of a ground
// probe, and without branches, whose outcome is a coin toss: the floor
// comes from the conversion toward zero (exact below 2^52, where every
// double with a fraction lies), the parity from the integer. Larger values
// are integers already.
inline int64_t Rounded64(double x) {
  if (!(std::fabs(x) < 4503599627370496.0)) return static_cast<int64_t>(x);
  int64_t i = static_cast<int64_t>(x);
  double f = static_cast<double>(i);
  const bool below = f > x;
  i -= below;
  f -= below ? 1.0 : 0.0;
  const double rest = x - f;
  i += (rest > 0.5) | ((rest == 0.5) & ((i & 1) != 0));
  return i;
}

inline int32_t Rounded(double x) { return static_cast<int32_t>(Rounded64(x)); }

}  // namespace qov
