/*
 * Checks the projection, the matrix operations and the cached inverse of the world matrix with
 * numbers that can be worked by hand. Points are row vectors, so a translation sits in row 3 and
 * later operations apply after earlier ones.
 */
#include "graphics/transforms.h"

#include <gtest/gtest.h>

#include "graphics/gfx_device.h"
#include "tests/support/recording_device.h"

namespace qov {
namespace {

TEST(TransformsTest, ProjectionFromTheViewWidth) {
  testing::ScopedRecordingDevice device;
  GfxScreenWidth = 800;
  GfxScreenHeight = 600;
  GfxSetViewport(0, 0, 0, 0);
  GfxSetProjection(2.0f, 1.0f, 101.0f);
  // 2 / width 2 = 1, and the height follows the screen: 800 / 600 = 1.3333. Depth is 101 / (101 -
  // 1) = 1.01, with -1 x 1.01 in row 3.
  EXPECT_FLOAT_EQ(ProjectionMatrix.m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(ProjectionMatrix.m[1][1], 1.3333334f);
  EXPECT_FLOAT_EQ(ProjectionMatrix.m[2][2], 1.01f);
  EXPECT_FLOAT_EQ(ProjectionMatrix.m[3][2], -1.01f);
  EXPECT_FLOAT_EQ(ProjectionMatrix.m[2][3], 1.0f);
  EXPECT_EQ(device.api().transforms[2][10], ProjectionMatrix.m[2][2]);
}

TEST(TransformsTest, TranslateScaleAndInvert) {
  Matrix4 m;
  m.Identity().Translate(1, 2, 3);
  EXPECT_EQ(m.m[3][0], 1.0f);
  EXPECT_EQ(m.m[3][1], 2.0f);
  EXPECT_EQ(m.m[3][2], 3.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
  m.Scale(2, 2, 2);
  Vector3 p;
  TransformPoint(p, Vector3{1, 1, 1}, m);
  EXPECT_EQ(p.x, 4.0f);  // (1 + 1) x 2
  EXPECT_EQ(p.z, 8.0f);
  Matrix4 inverse, product;
  inverse.InvertFrom(m);
  m.Multiply(inverse, product);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-6);
  }
}

TEST(TransformsTest, TheSameWorldMatrixIsInvertedOnce) {
  Matrix4 m;
  m.Identity().Translate(5, 0, 0);
  int before = WorldInversions;
  GfxSetWorldMatrix(&m);
  GfxSetWorldMatrix(&m);
  EXPECT_EQ(WorldInversions, before + 1);
  EXPECT_EQ(WorldInverse.m[3][0], -5.0f);
  // Changed in place at the same address, so the check for a repeat has to compare values, not
  // pointers.
  m.m[3][0] = 6;
  GfxSetWorldMatrix(&m);
  EXPECT_EQ(WorldInversions, before + 2);
  // Null stands for the identity.
  GfxSetWorldMatrix(nullptr);
  EXPECT_EQ(WorldInverse.m[3][0], 0.0f);
}

}  // namespace
}  // namespace qov
