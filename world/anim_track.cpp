/*
 * Reads key-frame tracks from a data file into one transform per bone and frame, or makes a
 * one-frame track from a rig's pose. Load opens a file and hands it to AnimTrack::Read, which
 * checks the record's size before AnimFrame::Read fills each frame; BodyMove::Read takes the same
 * path for one or two tracks. A failed read is passed on through the file's overrun state.
 */
#include "world/anim_track.h"

#include "core/data_file.h"
#include "world/skeleton_rig.h"

namespace qov {

namespace {

constexpr char MAGIC[] = "KWANIM";

FixedTransform IdentityAtOrigin() {
  FixedTransform t;
  t.matrix.SetScale(FIXED_ONE);
  return t;
}

}  // namespace

void AnimFrame::Read(DataFile& file, int boneCount, int stored) {
  time = file.ReadFloat();
  bones.assign(static_cast<size_t>(boneCount), IdentityAtOrigin());
  for (int i = 0; i < stored; ++i) {
    FixedTransform t;
    FixedTransform::Read(t, file);
    // Bones beyond the skeleton's are read past so the next frame starts
    // in its place.
    if (i < boneCount) bones[static_cast<size_t>(i)] = t;
  }
}

void AnimTrack::Clear() {
  flags = 0;
  speed = 1.0f;
  frameCount = 0;
  work = 0;
  frames.clear();
}

void AnimTrack::Read(DataFile& file, int boneCount, int /*version*/) {
  Clear();
  flags = file.ReadInt();
  speed = file.ReadFloat();
  // The mask gives 0 to 65535 even if the short comes back negative.
  const int count = file.ReadShort() & 0xFFFF;
  int stored = file.ReadShort() & 0xFFFF;
  if (stored == 0) stored = ANIM_DEFAULT_STORED_BONES;
  work = 0;
  if (file.Overrun()) return;
  // Every frame must be in the file before any is made: a count from a
  // broken file could ask for millions of transforms.
  const uint64_t frameBytes = 4 + uint64_t{static_cast<uint32_t>(stored)} * ANIM_TRANSFORM_BYTES;
  if (frameBytes * static_cast<uint64_t>(count) > file.Remaining()) {
    file.SetOverrun();
    return;
  }
  frameCount = static_cast<uint16_t>(count);
  frames.resize(static_cast<size_t>(count));
  for (AnimFrame& f : frames) f.Read(file, boneCount, stored);
  if (file.Overrun()) Clear();
}

int AnimTrack::Load(const char* path, int boneCount) {
  Clear();
  DataFile file;
  int header = 0, version = 0;
  if (!file.Open(nullptr, path, MAGIC, &header, &version, ANIM_MAX_VERSION)) return 0;
  file.RefuseNonFiniteFloats();
  Read(file, boneCount, version);
  if (file.Overrun()) {
    // Read can stop early with flags and speed already set, so they are reset here.
    Clear();
    return 0;
  }
  return 1;
}

void AnimTrack::InitSinglePose(const SkeletonRig& rig) {
  Clear();
  AnimFrame frame;
  frame.time = 0;
  frame.bones = rig.MakeBoneTransforms();
  frames.push_back(std::move(frame));
  frameCount = 1;
}

void BodyMove::Read(DataFile& file, int boneCount, int version) {
  // Emptying first keeps a one-track move from inheriting the second track and range of an earlier
  // read.
  Free();
  flags = file.ReadInt();
  value = file.ReadInt();
  file.ReadBytes(name, 16);
  name[16] = 0;
  first.Read(file, boneCount, version);
  if (flags & MOVE_TWO_TRACKS) {
    second.Read(file, boneCount, version);
    rangeLow = file.ReadFloat();
    rangeHigh = file.ReadFloat();
  }
}

void BodyMove::Free() {
  first.Free();
  second.Free();
  rangeLow = 0.0f;
  rangeHigh = 1.0f;
}

}  // namespace qov
