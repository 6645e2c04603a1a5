#include "core/fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/rounding.h"

namespace qov {
namespace {

class FixedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    BuildSineTables();
    InitIdentityTransform();
  }
};

TEST(RoundingTest, HalvesGoToEven) {
  struct Row {
    double in;
    int32_t out;
  } rows[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3},
              {-2.5001, -3}, {1000.0 / 3.0, 333}, {5000.0 / 8.0, 625}, {5000.0 / 16.0, 312}};
  for (const Row& r : rows) EXPECT_EQ(Rounded(r.in), r.out) << r.in;
}

TEST_F(FixedTest, SineTableEntries) {
  struct Row {
    int index;
    int32_t sine, cosine;
  } rows[] = {{0, 0, 65536}, {16384, 65536, 0}, {32768, 0, -65536}, {49152, -65536, 0}, {8192, 46341, 46341}};
  for (const Row& r : rows) {
    EXPECT_EQ(SinTable[r.index], r.sine) << r.index;
    EXPECT_EQ(CosTable[r.index], r.cosine) << r.index;
  }
  for (int i = 0; i < 65536; i += 97) {
    double expected = std::sin(i * 2.0 * M_PI / 65536.0) * 65536.0;
    EXPECT_LE(std::abs(SinTable[i] - expected), 1.0) << i;
  }
}

TEST_F(FixedTest, DegreeTable) {
  EXPECT_EQ(DegreeTable[0][0], 65536);
  EXPECT_EQ(DegreeTable[0][1], 0);
  EXPECT_EQ(DegreeTable[90][0], 0);  // s = 90: cos(-90) = 0, sin(-90) = -1
  EXPECT_EQ(DegreeTable[90][1], -65536);
  EXPECT_EQ(DegreeTable[static_cast<uint8_t>(-90)][1], 65536);
  EXPECT_EQ(DegreeTable[static_cast<uint8_t>(-30)][1], 32768);
  EXPECT_EQ(DegreeTable[91][0], 0);
  EXPECT_EQ(DegreeTable[160][0], 0);  // -96 degrees: out of range
  EXPECT_NE(DegreeTable[200][0], 0);  // -56 degrees is in range
}

TEST_F(FixedTest, Products) {
  EXPECT_EQ(FixedMul(2147483647, 65536), 2147483647);
  EXPECT_EQ(FixedMul(-65536, 32768), -32768);
  EXPECT_EQ(FixedMul(-1, 1), -1);  // arithmetic shift rounds toward minus infinity
  EXPECT_EQ(FixedDot3(65536, 3 << 16, 65536, 4 << 16, 65536, -1 << 16), 6 << 16);
}

TEST_F(FixedTest, Normalise) {
  FixedVector zero{0, 0, 0};
  EXPECT_EQ(FixedVector::Normalise(zero), 0);
  EXPECT_EQ(zero, (FixedVector{0, 0, 0}));

  FixedVector v{3 << 16, 4 << 16, 0};
  EXPECT_EQ(FixedVector::Normalise(v), 1);
  EXPECT_EQ(v, (FixedVector{39321, 52428, 0}));

  FixedVector out;
  FixedVector::NormaliseTo({100, 0, 0}, out);
  EXPECT_EQ(out, (FixedVector{0, 0, 65536}));
  FixedVector::NormaliseTo({65536, 0, 0}, out);
  EXPECT_EQ(out, (FixedVector{65536, 0, 0}));
  FixedVector::NormaliseTo({-655360, 0, 0}, out);
  EXPECT_EQ(out, (FixedVector{-65536, 0, 0}));
}

TEST_F(FixedTest, LengthsAndCross) {
  EXPECT_EQ(IntLength2D(3, 4), 5);
  EXPECT_EQ(IntLength3D(2, 3, 6), 7);
  EXPECT_EQ(IntLength3D(65536 * 100, 0, 0), 6553600);

  FixedVector n;
  FixedCrossNormal({5 << 16, 0, 0}, {0, 2 << 16, 0}, n);
  EXPECT_EQ(n, (FixedVector{0, 0, 65536}));
  FixedCrossNormal({5 << 16, 0, 0}, {7 << 16, 0, 0}, n);
  EXPECT_EQ(n, (FixedVector{0, 0, 0}));

  EXPECT_FLOAT_EQ(FixedDistance({0, 0, 0}, {3 << 16, 0, 4 << 16}), 5.0f);
  float max = 1.0f;
  KeepMaxSquaredLength(max, {2 << 16, 0, 0});
  EXPECT_FLOAT_EQ(max, 4.0f);
  KeepMaxSquaredLength(max, {1 << 16, 0, 0});
  EXPECT_FLOAT_EQ(max, 4.0f);
}

TEST_F(FixedTest, Rotations) {
  FixedMatrix z;
  z.SetRotationZ(16384);  // a quarter turn takes x to y
  FixedVector out;
  FixedMatrix::Rotate(z, {65536, 0, 0}, out);
  EXPECT_EQ(out, (FixedVector{0, 65536, 0}));

  FixedMatrix x;
  x.SetRotationX(16384);  // takes y to z
  FixedMatrix::Rotate(x, {0, 65536, 0}, out);
  EXPECT_EQ(out, (FixedVector{0, 0, 65536}));

  FixedMatrix y;
  y.SetRotationY(16384);  // takes z to x
  FixedMatrix::Rotate(y, {0, 0, 65536}, out);
  EXPECT_EQ(out, (FixedVector{65536, 0, 0}));

  // The written-out forms equal the products they stand for.
  for (uint32_t a : {0u, 1000u, 20000u, 50000u}) {
    for (uint32_t b : {0u, 7000u, 33000u}) {
      FixedMatrix ra, rb, product, direct;
      ra.SetRotationX(a);
      rb.SetRotationY(b);
      FixedMatrix::Multiply(ra, rb, product);
      direct.SetRotationXY(a, b);
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(direct.m[i][j], product.m[i][j], 1);
      }
    }
  }
}

// The written-out form is kept over the product: each element is one fixed
// multiplication, negated after its shift, so the negative products round
// towards zero where the product's single shift would round them down.
// Every computer of a race builds its models' rotations this way. The table
// values: sin and cos of 45 degrees 46340.95 -> 46341; of 5461/65536 of a
// turn 32766.19 -> 32766 and 56756.89 -> 56757; of 43690/65536 -56753.75
// -> -56754 and -32771.63 -> -32772; of 60000/65536 -33173.45 -> -33173 and
// 56519.82 -> 56520.
TEST_F(FixedTest, RotationXYGolden) {
  struct Case {
    uint32_t a, b;
    int32_t rows[3][3];
  } cases[] = {
      // 46341 x 32766 / 65536 = 23169.1, 46341 x 56757 / 65536 = 40133.3.
      {8192, 5461, {{56757, 0, 32766}, {23169, 46341, -40133}, {-23169, 46341, 40133}}},
      // -56754 x 56520 / 65536 = -48946.4, -32772 x -33173 / 65536 = 16588.7.
      {43690, 60000, {{56520, 0, -33173}, {28727, -32772, 48947}, {-16588, -56754, -28264}}},
  };
  for (const Case& c : cases) {
    FixedMatrix m;
    m.SetRotationXY(c.a, c.b);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_EQ(m.m[i][j], c.rows[i][j]) << c.a << " " << c.b << " row " << i << " column " << j;
    }
  }
}

TEST_F(FixedTest, ScaleOneLeavesMatrix) {
  FixedMatrix m, one, out;
  m.SetRotationZYX(12345, 2345, 40000);
  one.SetScale(65536);
  FixedMatrix::Multiply(m, one, out);
  EXPECT_EQ(out, m);
  FixedMatrix::Multiply(one, m, out);
  EXPECT_EQ(out, m);
}

TEST_F(FixedTest, ApplyInverseUndoesApply) {
  FixedTransform t;
  t.matrix.SetRotationZYX(9000, 3000, 61000);
  t.position = {100 << 16, -250 << 16, 7 << 16};
  const FixedVector points[] = {{0, 0, 0}, {65536, 0, 0}, {-1234567, 7654321, 100}, {500 << 16, 500 << 16, -3 << 16}};
  for (const FixedVector& p : points) {
    FixedVector world, back;
    FixedTransform::Apply(t, p, world);
    FixedTransform::ApplyInverse(t, world, back);
    // The table matrix is a rotation to about 1e-5, so the error grows with
    // the distance from the origin.
    double slack = 8 + (std::abs(world.x - t.position.x) + std::abs(world.y - t.position.y) +
                        std::abs(world.z - t.position.z)) / 16384.0;
    EXPECT_NEAR(back.x, p.x, slack);
    EXPECT_NEAR(back.y, p.y, slack);
    EXPECT_NEAR(back.z, p.z, slack);
  }
}

TEST_F(FixedTest, CombineAppliesSecondFirst) {
  FixedTransform a, b, ab;
  a.matrix.SetRotationZ(16384);
  a.position = {10 << 16, 0, 0};
  b.matrix = IdentityTransform.matrix;
  b.position = {0, 0, 5 << 16};
  FixedTransform::Combine(a, b, ab);
  FixedVector direct, twoSteps, mid;
  FixedTransform::Apply(ab, {65536, 0, 0}, direct);
  FixedTransform::Apply(b, {65536, 0, 0}, mid);
  FixedTransform::Apply(a, mid, twoSteps);
  EXPECT_EQ(direct, twoSteps);
  EXPECT_EQ(direct, (FixedVector{10 << 16, 65536, 5 << 16}));
}

TEST_F(FixedTest, IdentityTransform) {
  FixedMatrix expected;
  expected.SetScale(65536);
  EXPECT_EQ(IdentityTransform.matrix, expected);
  EXPECT_EQ(IdentityTransform.position, (FixedVector{0, 0, 0}));
  EXPECT_EQ(UnitAxisY, (FixedVector{0, 65536, 0}));
}

TEST_F(FixedTest, Matrix3Conversions) {
  Matrix3 r;
  r.SetAxisRotation(0.0f, 0.0f, 1.0f, static_cast<float>(M_PI / 2));
  FixedMatrix f;
  r.ToFixed(f);
  FixedMatrix z;
  z.SetRotationZ(16384);
  EXPECT_EQ(f, z);
  Matrix3 back;
  back.FromFixed(f);
  EXPECT_FLOAT_EQ(back.m[1][0], 1.0f);
  EXPECT_FLOAT_EQ(back.m[0][1], -1.0f);
}

// A rotation from its cosine and sine: about a tilted unit axis k =
// (0.6, 0, 0.8) with cos 0.6 and sin 0.8, the axis stays and (0, 1, 0)
// turns to v cos + (k x v) sin = (-0.64, 0.6, 0.48); from the angle's own
// std::cos and std::sin it gives the angle form's bits.
TEST_F(FixedTest, AxisRotationFromCosineAndSine) {
  Matrix3 r;
  r.SetAxisRotationCosSin(0.6f, 0.0f, 0.8f, 0.6f, 0.8f);
  const float axis[3] = {0.6f, 0.0f, 0.8f}, side[3] = {0.0f, 1.0f, 0.0f}, turned[3] = {-0.64f, 0.6f, 0.48f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(r.m[i][0] * axis[0] + r.m[i][1] * axis[1] + r.m[i][2] * axis[2], axis[i], 1e-6) << i;
    EXPECT_NEAR(r.m[i][0] * side[0] + r.m[i][1] * side[1] + r.m[i][2] * side[2], turned[i], 1e-6) << i;
  }
  for (float angle : {-2.5f, -0.3f, 0.0f, 1e-4f, 0.7f, 3.1f}) {
    Matrix3 a, b;
    a.SetAxisRotation(0.48f, -0.6f, 0.64f, angle);
    b.SetAxisRotationCosSin(0.48f, -0.6f, 0.64f, std::cos(angle), std::sin(angle));
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_EQ(a.m[i][j], b.m[i][j]) << angle << " " << i << j;
    }
  }
}

}  // namespace
}  // namespace qov
