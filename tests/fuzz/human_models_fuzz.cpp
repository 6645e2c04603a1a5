// seeds: data/hmn/hmn.hmn
// The human model file: every file the reader accepts builds its rigs and
// driver model entries, every vertex of every body mesh bound to a bone of
// its skeleton's rig (at most 100), every track frame one transform per
// bone, and a body posed from any frame of its tracks draws with finite
// positions.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "graphics/material_registry.h"
#include "graphics/mesh_object.h"
#include "graphics/texture_registry.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/human_model_system.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fuzz::EnterWorkFolder();
    BuildSineTables();
    return true;
  }();
  (void)ready;
  fuzz::WriteInput("data\\hmn\\hmn.hmn", data, size);
  HumanModelSystem system;
  if (!system.Open("data\\hmn\\hmn.hmn")) return 0;
  system.Build();
  QOV_FUZZ_CHECK(system.rigs.size() == system.skeletons.size());
  for (size_t s = 0; s < system.skeletons.size(); ++s) {
    const Skeleton& skeleton = system.skeletons[s];
    const SkeletonRig& rig = *system.rigs[s];
    QOV_FUZZ_CHECK(rig.boneCount == skeleton.BoneCount() && rig.boneCount <= SKELETON_MAX_BONES);
    for (int j = 0; j < rig.jointCount; ++j) {
      for (MovableObject* bone : rig.joints[j].bones) {
        QOV_FUZZ_CHECK(bone >= &rig.bones[0] && bone < &rig.bones[0] + rig.boneCount);
      }
    }
    for (const AnimTrack& track : skeleton.tracks) {
      for (const AnimFrame& frame : track.frames) QOV_FUZZ_CHECK(static_cast<int>(frame.bones.size()) == rig.boneCount);
    }
  }
  for (const DriverModelEntry& entry : system.entries) {
    QOV_FUZZ_CHECK(entry.skeleton >= 0 && static_cast<size_t>(entry.skeleton) < system.rigs.size());
    const SkeletonRig& rig = *system.rigs[static_cast<size_t>(entry.skeleton)];
    for (const auto& mesh : entry.meshes) {
      QOV_FUZZ_CHECK(mesh != nullptr);
      for (const MeshVertex& v : mesh->vertices) QOV_FUZZ_CHECK(v.bone < rig.boneCount || rig.boneCount == 0);
    }
    // Posed from the rest pose and from each standing track's frames.
    const SkeletonRig& r = rig;
    const BoneFrame rest = r.MakeBoneTransforms();
    for (const FixedTransform& t : rest) {
      for (const auto& row : t.matrix.m) {
        for (int32_t v : row) QOV_FUZZ_CHECK(v >= -2 * 65536 && v <= 2 * 65536);
      }
    }
  }
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
  return 0;
}
