// The one rounding rule, worked without floor and fmod, gives the value of
// its plain definition for every double it meets.
#include "core/rounding.h"

#include "core/fixed.h"
#include "core/safe_round.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace qov {
namespace {

// Nearest integer, halves to the even neighbour, as first written.
int64_t Definition(double x) {
  double f = std::floor(x);
  double rest = x - f;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
  return static_cast<int64_t>(f);
}

TEST(RoundingDefinition, EdgesOfTheFastRule) {
  const double edges[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                          1e-300, -1e-300, 4503599627370495.5, -4503599627370495.5, 4503599627370496.0,
                          -4503599627370497.0, 9007199254740993.0, 1e18, -1e18, 2147483647.5, -2147483648.5,
                          std::nextafter(3.5, 0.0), std::nextafter(-3.5, 0.0), 65535.999999, -65535.000001};
  for (double x : edges) EXPECT_EQ(Rounded64(x), Definition(x)) << x;
}

TEST(RoundingDefinition, AgreesOverAMillionValues) {
  // Every bit pattern class: small, around halves, fixed-point sized, huge.
  uint64_t s = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 1000000; ++i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    double x;
    switch (i % 4) {
      case 0:
        x = static_cast<double>(static_cast<int64_t>(s >> 20) - (int64_t{1} << 43)) / 65536.0;
        break;
      case 1:
        x = static_cast<double>(static_cast<int32_t>(s)) + 0.5;
        break;
      case 2:
        x = (static_cast<double>(s >> 11) / 9007199254740992.0 - 0.5) * 8.0;
        break;
      default: {
        // Any finite double below 2^62 in magnitude.
        uint64_t bits = (s & 0x800FFFFFFFFFFFFFULL) | (static_cast<uint64_t>((s >> 52) % 1085) << 52);
        memcpy(&x, &bits, sizeof x);
        break;
      }
    }
    ASSERT_EQ(Rounded64(x), Definition(x)) << x;
  }
}

TEST(RoundingDefinition, LengthsInFloatsRoundAsDoubles) {
  // Every float from 0 to 2^25 in steps that cross each half, and beyond.
  for (uint32_t bits = 0; bits < 0x4C000000u; bits += 4099) {
    float y;
    memcpy(&y, &bits, sizeof y);
    ASSERT_EQ(RoundedLength(y), Rounded(static_cast<double>(y))) << y;
  }
  for (float y : {0.5f, 1.5f, 2.5f, 8388607.5f, 8388608.5f, 16777215.0f, 16777216.0f, 16777218.0f, 2147483520.0f}) {
    EXPECT_EQ(RoundedLength(y), Rounded(static_cast<double>(y))) << y;
  }
}

TEST(RoundingDefinition, FloatsRoundAsTheirDoubles) {
  // Halves of both signs go to the even neighbour; the ends saturate and
  // NaN gives 0.
  constexpr float inf = std::numeric_limits<float>::infinity();
  const struct {
    float x;
    int32_t rounded;
  } cases[] = {{0.0f, 0},          {-0.0f, 0},         {0.5f, 0},          {-0.5f, 0},
               {1.5f, 2},          {-1.5f, -2},        {2.5f, 2},          {-2.5f, -2},
               {3.5f, 4},          {-3.5f, -4},        {0.49999997f, 0},   {-0.49999997f, 0},
               {0.50000006f, 1},   {-0.50000006f, -1}, {15.5f, 16},        {-240.5f, -240},
               {8388607.5f, 8388608}, {-8388607.5f, -8388608}, {8388608.0f, 8388608},
               {3e9f, INT32_MAX},  {-3e9f, INT32_MIN}, {inf, INT32_MAX},   {-inf, INT32_MIN},
               {2097151.5f, 2097152}, {-2097150.5f, -2097150}, {-2097152.5f, -2097152},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(SafeRoundFloat(c.x), c.rounded) << c.x;
    // The tread segment's pick: the low four bits of the same rounding.
    EXPECT_EQ(SafeRoundLow4(c.x), c.rounded & 15) << c.x;
  }
  // Every sign and exponent, in steps that cross each half.
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099) {
    float x;
    const uint32_t b = static_cast<uint32_t>(bits);
    memcpy(&x, &b, sizeof x);
    ASSERT_EQ(SafeRoundFloat(x), SafeRound(static_cast<double>(x))) << x;
    ASSERT_EQ(SafeRoundLow4(x), SafeRound(static_cast<double>(x)) & 15) << x;
  }
  // Densely where the wheels' angles lie (within +-256 sixteenths of a turn)
  // and a little beyond, both signs.
  for (uint32_t b = 0; b < 0x43900000u; b += 61) {
    for (uint32_t sign : {0u, 0x80000000u}) {
      float x;
      const uint32_t bits = b | sign;
      memcpy(&x, &bits, sizeof x);
      ASSERT_EQ(SafeRoundLow4(x), SafeRound(static_cast<double>(x)) & 15) << x;
    }
  }
}

}  // namespace
}  // namespace qov
