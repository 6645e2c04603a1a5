// The float vectors' conversions and products that the car step leans on:
// each must give the bits of the plain scalar rule it stands for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "world/float_vector.h"

namespace qov {
namespace {

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

TEST(FloatVectorTest, FixedOfRoundsHalfToEvenBothWays) {
  constexpr float unit = 1.0f / 65536.0f;
  struct Case {
    float metres;
    int32_t fixed;
  } cases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {1.0f, 65536},
      {-1.0f, -65536},
      {1.5f * unit, 2},
      {2.5f * unit, 2},
      {3.5f * unit, 4},
      {-1.5f * unit, -2},
      {-2.5f * unit, -2},
      {-3.5f * unit, -4},
      {0.49f * unit, 0},
      {-0.51f * unit, -1},
      {2.75f * unit, 3},
      {-2.25f * unit, -2},
      // 2^24 + 2 units: no fraction left in a float.
      {16777218.0f * unit, 16777218},
      // The largest float below 2^31 units, and both saturations.
      {2147483520.0f * unit, 2147483520},
      {-2147483520.0f * unit, -2147483520},
      {40000.0f, INT32_MAX},
      {-40000.0f, INT32_MIN},
      {std::numeric_limits<float>::infinity(), INT32_MAX},
      {-std::numeric_limits<float>::infinity(), INT32_MIN},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::denorm_min(), 0},
  };
  for (const Case& c : cases) {
    // Each case in every lane, beside ordinary neighbours.
    const FixedVector a = FixedOf({c.metres, 1.0f, -2.0f});
    const FixedVector b = FixedOf({0.5f, c.metres, 3.0f});
    const FixedVector d = FixedOf({-0.25f, 0.0f, c.metres});
    EXPECT_EQ(a.x, c.fixed) << c.metres;
    EXPECT_EQ(b.y, c.fixed) << c.metres;
    EXPECT_EQ(d.z, c.fixed) << c.metres;
    EXPECT_EQ(a.y, 65536);
    EXPECT_EQ(a.z, -131072);
    EXPECT_EQ(b.x, 32768);
    EXPECT_EQ(d.x, -16384);
  }
}

// Against the one scalar rule (SafeRound of the exact double), over a
// seeded spread of float bit patterns and of lengths a car meets, halves
// and their neighbours included.
TEST(FloatVectorTest, FixedOfMatchesTheScalarRule) {
  std::mt19937 random(20261219);
  std::vector<float> values;
  for (int i = 0; i < 200000; ++i) values.push_back(FromBits(static_cast<uint32_t>(random())));
  std::uniform_real_distribution<float> metres(-3000.0f, 3000.0f);
  for (int i = 0; i < 200000; ++i) values.push_back(metres(random));
  std::uniform_int_distribution<int32_t> units(-2000000000, 2000000000);
  for (int i = 0; i < 50000; ++i) {
    const float half = (static_cast<float>(units(random) / 256) + 0.5f) / 65536.0f;
    values.push_back(half);
    values.push_back(std::nextafter(half, 0.0f));
    values.push_back(std::nextafter(half, 1e9f));
  }
  for (size_t i = 0; i + 2 < values.size(); i += 3) {
    const FloatVector v{values[i], values[i + 1], values[i + 2]};
    const FixedVector f = FixedOf(v);
    ASSERT_EQ(f.x, FixedOfMetres(v.x)) << v.x;
    ASSERT_EQ(f.y, FixedOfMetres(v.y)) << v.y;
    ASSERT_EQ(f.z, FixedOfMetres(v.z)) << v.z;
  }
}

}  // namespace
}  // namespace qov
