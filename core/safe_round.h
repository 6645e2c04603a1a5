// Rounding of values that come from world files: a float of the file may be
// anything, so the result saturates at the integer's range and a value that
// is not a number gives 0 (a plain conversion would be undefined).
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// SafeRound of a float, worked in floats and inline: the tyre step picks
// its tread segment with one at every sub-step. Below 2^23 in magnitude
// the truncation and the rest are exact, so half to even from the rest
// gives SafeRound's result; larger values (integers already), infinities
// and NaN take SafeRound.
inline int32_t SafeRoundFloat(float x) {
  if (!(std::fabs(x) < 8388608.0f)) return SafeRound(x);
  const int32_t i = static_cast<int32_t>(x);
  const float rest = x - static_cast<float>(i);
  const int32_t odd = i & 1;
  return i + ((rest > 0.5f) | ((rest == 0.5f) & (odd != 0))) - ((rest < -0.5f) | ((rest == -0.5f) & (odd != 0)));
}

// The low four bits of SafeRoundFloat(x), for picking one of 16 tread
// segments at every sub-step of every tyre. Below 2^21 in magnitude the sum
// x + 1.5 * 2^23 lies in [2^23, 2^24), where a float's last bit is worth 1:
// the addition rounds x to an integer, half to even (1.5 * 2^23 is even),
// and that integer sits in the sum's low bits, whose last four the constant
// leaves clear. The addition rounds to nearest as every sum of the
// simulation does, so its bits are SafeRoundFloat's. Larger values,
// infinities and NaN take SafeRoundFloat.
inline int SafeRoundLow4(float x) {
  if (!(std::fabs(x) < 2097152.0f)) return SafeRoundFloat(x) & 15;
  return static_cast<int>(std::bit_cast<uint32_t>(x + 12582912.0f) & 15u);
}

#if defined(__SSE2__)
// SafeRound of four floats at once, for values of magnitude below 2^31
// (the caller checks; larger ones, infinities and NaN take SafeRound).
// There the truncation and the rest are exact (from 2^24 up a float has no
// fraction), so half to even from the rest gives SafeRound's result,
// whatever the rounding mode.
inline __m128i SafeRoundLanes(__m128 y) {
  const __m128i i = _mm_cvttps_epi32(y);  // toward zero
  const __m128 rest = _mm_sub_ps(y, _mm_cvtepi32_ps(i));
  const __m128i one = _mm_set1_epi32(1);
  const __m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(i, one), one));
  const __m128 half = _mm_set1_ps(0.5f), minusHalf = _mm_set1_ps(-0.5f);
  // All ones (-1) where the value goes one up or one down.
  const __m128 up = _mm_or_ps(_mm_cmpgt_ps(rest, half), _mm_and_ps(_mm_cmpeq_ps(rest, half), odd));
  const __m128 down = _mm_or_ps(_mm_cmplt_ps(rest, minusHalf), _mm_and_ps(_mm_cmpeq_ps(rest, minusHalf), odd));
  return _mm_add_epi32(_mm_sub_epi32(i, _mm_castps_si128(up)), _mm_castps_si128(down));
}
#endif

// 16.16 of metres, saturated.
inline int32_t FixedOfMetres(double metres) { return SafeRound(metres * 65536.0); }

// a + b kept to 32 bits the way the fixed-point code wraps.
inline int32_t WrapAdd(int64_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a + b)); }

}  // namespace qov
