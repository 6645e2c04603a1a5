// Body animations: a track of key frames, each frame one transform per
// bone of a skeleton. Tracks come from the skeletons of the human model
// file (18 slots each, and named body movements of one or two tracks) and
// from the animation files data\move\<animation>_<set><suffix>.ban (magic
// KWANIM) that a car's driver loads for its steering and sitting poses.
#pragma once
#include <cstdint>
#include <vector>

#include "core/fixed.h"

namespace qov {

class DataFile;
class SkeletonRig;

constexpr int ANIM_MAX_VERSION = 250;
// A stored-bones count of 0 in a track record means this many.
constexpr int ANIM_DEFAULT_STORED_BONES = 25;
// Bytes of a stored bone transform: nine int32 of the matrix, three of the
// position.
constexpr int ANIM_TRANSFORM_BYTES = 48;

struct AnimFrame {
  float time = 0;
  std::vector<FixedTransform> bones;  // one per bone of the skeleton

  // The frame's time and `stored` transforms, of which the first
  // `boneCount` are kept; bones the file does not store get the identity
  // at the origin.
  void Read(DataFile& file, int boneCount, int stored);
  void Free() { bones.clear(); }
};

struct AnimTrack {
  int32_t flags = 0;
  float speed = 1.0f;
  uint16_t frameCount = 0;
  uint16_t work = 0;
  std::vector<AnimFrame> frames;

  // No frames, speed 1, counts 0.
  void Clear();
  void Free() { Clear(); }
  // A track record for a skeleton of `boneCount` bones. Every frame count
  // and stored-bone count is held to the bytes left: a record whose frames
  // cannot all be in the file marks it overrun (the reader refuses it) and
  // leaves the track clear.
  void Read(DataFile& file, int boneCount, int version);
  // Reads the track of an animation file: 1, or 0 when it cannot be opened
  // or is refused (the track is then clear).
  int Load(const char* path, int boneCount);
  // One frame at time 0 holding the rig's rest pose (a missing file's
  // stand-in).
  void InitSinglePose(const SkeletonRig& rig);
};

// A named movement: one track, or two with a blend range (flags bit 2).
constexpr int32_t MOVE_TWO_TRACKS = 0x4;
struct BodyMove {
  int32_t flags = 0;
  int32_t value = 0;
  char name[17] = {};
  AnimTrack first, second;
  float rangeLow = 0.0f, rangeHigh = 1.0f;

  void Read(DataFile& file, int boneCount, int version);
  void Free();
};

// Bytes a track record takes at least (flags, speed, the two counts): the
// readers bound a count of records by it.
constexpr int ANIM_TRACK_MIN_BYTES = 12;
constexpr int BODY_MOVE_MIN_BYTES = 4 + 4 + 16 + ANIM_TRACK_MIN_BYTES;

}  // namespace qov
