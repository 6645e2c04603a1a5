// The driver in a car: its body entry, its pose from the steering
// animation of the car's animation set, and its helmet pictures. Made when
// the car is first drawn with the human model system loaded.
#pragma once
#include <cstdint>

#include "world/anim_track.h"
#include "world/human_model_system.h"

namespace qov {

struct CarDriver {
  BodyPose pose;
  AnimTrack steer;        // the set's "steer" animation, or the rest pose
  int32_t skeleton = 0;
  int32_t ready = 0;      // the animation is loaded for the current set
};

// The animation file of a set: "data\move\<animation>_<set><suffix>.ban",
// the suffix "_F" for a body of the second skeleton.
void DriverAnimationPath(char* out, int size, const char* animation, const char* set, int skeleton);

}  // namespace qov
