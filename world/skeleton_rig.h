// Skeleton rigs: the runtime pose of a driver body, a standing figure or a
// crowd member, as one movable body per bone whose orientation and position
// carry the pose. The human model code builds them and gives the bones
// their points and masses; the poses are copied in and out as key frames
// of 16.16 bone transforms and blended between two frames.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/fixed.h"
#include "world/physics_object.h"

namespace qov {

constexpr int MOVABLE_CONTACT_POINTS = 8;

// A ready-made body of eight contact points and no hull: a bone.
class MovableObject : public PhysicsObject {
 public:
  MovableObject();
  ~MovableObject() override;
  int GetKind() const override { return BODY_MOVABLE; }

  float halfSize[3] = {0, 0, 0};  // m, half sides of the bone's box (set by the human model code)
  float extraValue = 0;           // kept for the human model code
};

// A joint between two bones, as the human model code keeps it.
struct SkeletonJoint {
  int32_t type = 0;
  MovableObject* bones[2] = {nullptr, nullptr};
  FloatVector anchors[2];   // m, in each bone's axes
  Matrix3 frame;
  float limits[2] = {0, 0};
  float state[3] = {0, 0, 0};
};

// A key frame of a pose: one transform per bone.
using BoneFrame = std::vector<FixedTransform>;

class SkeletonRig {
 public:
  SkeletonRig() = default;
  ~SkeletonRig();
  SkeletonRig(const SkeletonRig&) = delete;
  SkeletonRig& operator=(const SkeletonRig&) = delete;

  // Bones and joints for the builder to fill (any held before are freed).
  void Allocate(int bones, int joints);
  void Free();

  void GetBoneTransforms(FixedTransform* out) const;
  // A new key frame of the current pose (the rest pose when called first).
  BoneFrame MakeBoneTransforms() const;
  void SetBoneTransforms(const FixedTransform* in);
  // Each orientation value and position component first + (second - first)
  // x f, worked in floats; the matrices are neither re-orthogonalised nor
  // normalised, so a blend between rotations far apart shrinks the bone.
  void BlendFrames(const FixedTransform* first, const FixedTransform* second, float f);

  int32_t boneCount = 0;
  int32_t jointCount = 0;
  std::unique_ptr<MovableObject[]> bones;
  std::unique_ptr<SkeletonJoint[]> joints;
  int32_t words[2] = {0, 0};  // kept for the human model code
};

}  // namespace qov
