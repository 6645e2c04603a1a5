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
#include "world/physics_object.h"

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

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// The same bits, or both not a number (which NaN comes out of two may
// depend on the order the compiler gives a product's operands).
void ExpectSameFloat(float got, float want, const char* what, int i) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << " case " << i;
  } else {
    EXPECT_EQ(Bits(got), Bits(want)) << what << " case " << i << ": " << got << " against " << want;
  }
}

TEST(FloatVectorTest, RotateLanesTurnsAsRotate) {
  // A quarter turn about z, worked by hand: (1, 2, 3) goes to (-2, 1, 3).
  Matrix3 quarter;
  quarter.m[0][1] = -1.0f;
  quarter.m[1][0] = 1.0f;
  quarter.m[2][2] = 1.0f;
  const FloatVector turned = RotateLanes(quarter)({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(turned, FloatVector(-2.0f, 1.0f, 3.0f));
  // Sums that round: each lane must add its three products in the scalar
  // order, ((m0 x + m1 y) + m2 z). By hand: (1e8 + 1) - 1e8 = 0 (1e8 + 1
  // rounds to 1e8), (-1e8 + 1e8) + 1 = 1 and (1 - 1e8) + 1e8 = 0; summed
  // from the right the second row would give 0.
  Matrix3 order;
  order.m[0][0] = order.m[1][1] = order.m[2][2] = 1e8f;
  order.m[0][1] = order.m[1][2] = order.m[2][0] = 1.0f;
  order.m[0][2] = order.m[1][0] = order.m[2][1] = -1e8f;
  EXPECT_EQ(RotateLanes(order)({1.0f, 1.0f, 1.0f}), Rotate(order, {1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(RotateLanes(order)({1.0f, 1.0f, 1.0f}), FloatVector(0.0f, 1.0f, 0.0f));
  // Orientations and vectors of every kind: raw bit patterns (infinities,
  // NaN, -0, denormals) and car-sized values.
  std::mt19937 random(1219);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), metres(-50.0f, 50.0f);
  for (int i = 0; i < 20000; ++i) {
    Matrix3 m;
    FloatVector v;
    const bool raw = i % 4 == 0;
    for (auto& row : m.m) {
      for (float& e : row) e = raw ? FromBits(static_cast<uint32_t>(random())) : unit(random);
    }
    v = raw ? FloatVector{FromBits(static_cast<uint32_t>(random())), -0.0f, FromBits(static_cast<uint32_t>(random()))}
            : FloatVector{metres(random), metres(random), metres(random)};
    const RotateLanes lanes(m);
    const FloatVector got = lanes(v), want = Rotate(m, v);
    ExpectSameFloat(got.x, want.x, "x", i);
    ExpectSameFloat(got.y, want.y, "y", i);
    ExpectSameFloat(got.z, want.z, "z", i);
    // The same lanes serve the next vector.
    const FloatVector again = lanes(FloatVector{v.z, v.x, v.y}), wantAgain = Rotate(m, {v.z, v.x, v.y});
    ExpectSameFloat(again.x, wantAgain.x, "second x", i);
    ExpectSameFloat(again.z, wantAgain.z, "second z", i);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(FloatVectorTest, BlendContactSurfaceGivesTheScalarBitsAndKeepsItsNeighbours) {
  // By hand: a quarter of the way from (1, 2, 3) to (3, 6, -1) is
  // (1.5, 3, 2); the grip from 1 to 0.5 is 0.875.
  ContactPoint c;
  c.prevSurfacePoint = {1.0f, 2.0f, 3.0f};
  c.surfacePoint = {3.0f, 6.0f, -1.0f};
  c.prevNormal = {0.0f, 0.0f, 1.0f};
  c.normal = {0.0f, 1.0f, 0.0f};
  c.prevGrip = 1.0f;
  c.grip = 0.5f;
  BlendContactSurface(c, 0.75f, 0.25f);
  EXPECT_EQ(c.stepSurfacePoint, FloatVector(1.5f, 3.0f, 2.0f));
  EXPECT_EQ(c.stepNormal, FloatVector(0.0f, 0.25f, 0.75f));
  EXPECT_EQ(c.stepGrip, 0.875f);
  // Every sub-step's weights on scattered surfaces: the scalar form's bits,
  // and nothing written past the blended vectors (the grip after the point,
  // the record's inputs).
  std::mt19937 random(20261219);
  std::uniform_real_distribution<float> metres(-30.0f, 30.0f), unit(-1.0f, 1.0f);
  for (int i = 0; i < 2000; ++i) {
    ContactPoint p;
    p.prevSurfacePoint = {metres(random), metres(random), metres(random)};
    p.surfacePoint = {metres(random), metres(random), metres(random)};
    p.prevNormal = {unit(random), unit(random), unit(random)};
    p.normal = {unit(random), unit(random), unit(random)};
    p.prevGrip = unit(random);
    p.grip = unit(random);
    const ContactPoint before = p;
    const float s = static_cast<float>(i % 20) * 0.05f, r = 1.0f - s;
    BlendContactSurface(p, r, s);
    const FloatVector point = before.prevSurfacePoint * r + before.surfacePoint * s;
    const FloatVector normal = before.prevNormal * r + before.normal * s;
    ASSERT_EQ(Bits(p.stepSurfacePoint.x), Bits(point.x)) << i;
    ASSERT_EQ(Bits(p.stepSurfacePoint.y), Bits(point.y)) << i;
    ASSERT_EQ(Bits(p.stepSurfacePoint.z), Bits(point.z)) << i;
    ASSERT_EQ(Bits(p.stepNormal.x), Bits(normal.x)) << i;
    ASSERT_EQ(Bits(p.stepNormal.y), Bits(normal.y)) << i;
    ASSERT_EQ(Bits(p.stepNormal.z), Bits(normal.z)) << i;
    ASSERT_EQ(Bits(p.stepGrip), Bits(r * before.prevGrip + s * before.grip)) << i;
    ASSERT_EQ(p.prevGrip, before.prevGrip) << i;
    ASSERT_EQ(p.grip, before.grip) << i;
    ASSERT_EQ(p.prevSurfacePoint, before.prevSurfacePoint) << i;
    ASSERT_EQ(p.surfacePoint, before.surfacePoint) << i;
    ASSERT_EQ(p.prevNormal, before.prevNormal) << i;
    ASSERT_EQ(p.normal, before.normal) << i;
  }
}

}  // namespace
}  // namespace qov
