/*
 * Owns a rig's bones and joints and moves poses between the bones and arrays of 16.16 transforms.
 * Allocate sets the count that the pose loops run over, so the caller's arrays need at least
 * boneCount entries, in bone order. An unallocated rig has a count of 0 and its pose loops do
 * nothing.
 */
#include "world/skeleton_rig.h"

#include "core/safe_round.h"

namespace qov {

MovableObject::MovableObject() {
  InitContacts();
  Init(1, 1, nullptr);
  stiffness = 18000.0f;
  friction = 0.5f;
  damping = 250.0f;
  contacts.resize(MOVABLE_CONTACT_POINTS);
  for (ContactPoint& c : contacts) c.Clear();
}

MovableObject::~MovableObject() { FreeContacts(); }

SkeletonRig::~SkeletonRig() { Free(); }

// A total of zero or less leaves that array null and its count 0.
void SkeletonRig::Allocate(int boneTotal, int jointTotal) {
  Free();
  if (boneTotal > 0) {
    bones = std::make_unique<MovableObject[]>(static_cast<size_t>(boneTotal));
    boneCount = boneTotal;
  }
  if (jointTotal > 0) {
    joints = std::make_unique<SkeletonJoint[]>(static_cast<size_t>(jointTotal));
    jointCount = jointTotal;
  }
}

void SkeletonRig::Free() {
  bones.reset();
  joints.reset();
  boneCount = 0;
  jointCount = 0;
}

void SkeletonRig::GetBoneTransforms(FixedTransform* out) const {
  for (int i = 0; i < boneCount; ++i) {
    bones[static_cast<size_t>(i)].orientation.ToFixed(out[i].matrix);
    out[i].position = bones[static_cast<size_t>(i)].position;
  }
}

BoneFrame SkeletonRig::MakeBoneTransforms() const {
  BoneFrame frame(static_cast<size_t>(boneCount));
  GetBoneTransforms(frame.data());
  return frame;
}

void SkeletonRig::SetBoneTransforms(const FixedTransform* in) {
  for (int i = 0; i < boneCount; ++i) {
    MovableObject& bone = bones[static_cast<size_t>(i)];
    bone.orientation.FromFixed(in[i].matrix);
    bone.position = in[i].position;
  }
}

void SkeletonRig::BlendFrames(const FixedTransform* first, const FixedTransform* second, float f) {
  for (int i = 0; i < boneCount; ++i) {
    Matrix3 a, b;
    a.FromFixed(first[i].matrix);
    b.FromFixed(second[i].matrix);
    MovableObject& bone = bones[static_cast<size_t>(i)];
    // Halfway between no turn and a quarter turn, the columns in the plane of the turn become
    // (0.5, 0.5) and (-0.5, 0.5), of length 0.71 instead of 1.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) bone.orientation.m[r][c] = a.m[r][c] + (b.m[r][c] - a.m[r][c]) * f;
    }
    auto blend = [f](int32_t p, int32_t q) {
      // A float holds whole numbers exactly up to 2^24, which is 256 m in 16.16, so positions
      // farther out come back in coarser steps.
      const float x = static_cast<float>(p), y = static_cast<float>(q);
      return SafeRound(x + (y - x) * f);
    };
    bone.position = {blend(first[i].position.x, second[i].position.x), blend(first[i].position.y, second[i].position.y),
                     blend(first[i].position.z, second[i].position.z)};
  }
}

}  // namespace qov
