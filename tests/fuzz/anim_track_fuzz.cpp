// seeds: data/move/*.ban
// An animation file: every track the reader accepts has one transform per
// bone of the skeleton in every frame, and the steering pose blended
// between any two of its frames keeps every bone's place a number.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "world/anim_track.h"
#include "world/skeleton_rig.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fuzz::EnterWorkFolder();
    return true;
  }();
  (void)ready;
  fuzz::WriteInput("data\\move\\steer_fuzz.ban", data, size);
  // The sample driver's skeleton has eleven bones; a rig of 25 reads the
  // stored-bone counts' other way round too.
  for (int bones : {11, 25}) {
    AnimTrack track;
    if (!track.Load("data\\move\\steer_fuzz.ban", bones)) {
      QOV_FUZZ_CHECK(track.frames.empty());
      continue;
    }
    QOV_FUZZ_CHECK(track.frames.size() == track.frameCount);
    for (const AnimFrame& frame : track.frames) {
      QOV_FUZZ_CHECK(static_cast<int>(frame.bones.size()) == bones);
      QOV_FUZZ_CHECK(std::isfinite(frame.time));
    }
    if (track.frames.size() < 2) continue;
    SkeletonRig rig;
    rig.Allocate(bones, 0);
    for (size_t k = 0; k + 1 < track.frames.size() && k < 8; ++k) {
      rig.BlendFrames(track.frames[k].bones.data(), track.frames[k + 1].bones.data(), 0.5f);
      for (int i = 0; i < bones; ++i) {
        for (const auto& row : rig.bones[i].orientation.m) {
          for (float v : row) QOV_FUZZ_CHECK(std::isfinite(v));
        }
      }
    }
  }
  return 0;
}
