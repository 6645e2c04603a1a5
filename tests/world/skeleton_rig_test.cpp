// Bones as movable bodies, and the poses copied in and out of a rig and
// blended between key frames.
#include "world/skeleton_rig.h"

#include <gtest/gtest.h>

namespace qov {
namespace {

constexpr int32_t M = 65536;

FixedTransform Frame(int32_t m00, int32_t m01, int32_t m10, int32_t m11, FixedVector position) {
  FixedTransform t;
  t.matrix.Set(m00, m01, 0, m10, m11, 0, 0, 0, M);
  t.position = position;
  return t;
}

TEST(MovableObject, IsABoneBodyOfEightPointsAndNoHull) {
  MovableObject bone;
  EXPECT_EQ(bone.GetKind(), 2);
  EXPECT_EQ(bone.movable, 1);
  EXPECT_EQ(bone.awake, 1);
  EXPECT_EQ(bone.owner, nullptr);
  EXPECT_EQ(bone.ContactCount(), 8);
  EXPECT_EQ(bone.HullTriangleCount(), 0);
  EXPECT_EQ(bone.stiffness, 18000.0f);
  EXPECT_EQ(bone.friction, 0.5f);
  EXPECT_EQ(bone.damping, 250.0f);
  EXPECT_EQ(bone.mass, 0.0f);
}

TEST(SkeletonRig, PosesGoInAndOutUnchanged) {
  SkeletonRig rig;
  rig.Allocate(2, 1);
  const FixedTransform pose[2] = {Frame(M, 0, 0, M, {M, 2 * M, 3 * M}), Frame(0, -M, M, 0, {-5, 7, 123456789})};
  rig.SetBoneTransforms(pose);
  EXPECT_EQ(rig.bones[1].orientation.m[0][1], -1.0f);
  EXPECT_EQ(rig.bones[1].position.z, 123456789);
  BoneFrame out = rig.MakeBoneTransforms();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], pose[0]);
  EXPECT_EQ(out[1], pose[1]);
}

TEST(SkeletonRig, BlendsBetweenTwoFrames) {
  SkeletonRig rig;
  rig.Allocate(1, 0);
  // Identity and a half turn about z, 1000 m apart.
  const FixedTransform first = Frame(M, 0, 0, M, {0, 0, 0});
  const FixedTransform second = Frame(-M, 0, 0, -M, {1000 * M, -3, 0});
  rig.BlendFrames(&first, &second, 0);
  EXPECT_EQ(rig.MakeBoneTransforms()[0], first);
  rig.BlendFrames(&first, &second, 1);
  FixedTransform end = rig.MakeBoneTransforms()[0];
  EXPECT_EQ(end.matrix, second.matrix);
  // Floats hold 1000 m to 4 units of 1/65536 m.
  EXPECT_NEAR(end.position.x, 1000 * M, 4);
  EXPECT_EQ(end.position.y, -3);
  // Halfway the turned axes cancel: the blend is not a rotation.
  rig.BlendFrames(&first, &second, 0.5f);
  const Matrix3& m = rig.bones[0].orientation;
  EXPECT_EQ(m.m[0][0], 0.0f);
  EXPECT_EQ(m.m[1][1], 0.0f);
  EXPECT_EQ(m.m[2][2], 1.0f);
  EXPECT_EQ(rig.bones[0].position.x, 500 * M);
}

TEST(SkeletonRig, WithoutBonesNothingHappens) {
  SkeletonRig rig;
  EXPECT_TRUE(rig.MakeBoneTransforms().empty());
  rig.SetBoneTransforms(nullptr);
  rig.BlendFrames(nullptr, nullptr, 0.5f);
  rig.GetBoneTransforms(nullptr);
  rig.Allocate(0, 0);
  EXPECT_EQ(rig.boneCount, 0);
  EXPECT_EQ(rig.bones, nullptr);
}

}  // namespace
}  // namespace qov
