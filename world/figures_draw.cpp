// The people beside the track: standing figures and crowd rows posed from
// the human model set, drawn as skinned bodies by level of detail. Their
// bodies, sizes and poses come from WorldRandom, so every computer of a
// race draws the same people.
#include <algorithm>

#include "core/safe_round.h"
#include "graphics/camera.h"
#include "graphics/mesh_object.h"
#include "world/crowd_start_grid.h"
#include "world/figure_area.h"
#include "world/fixed_ops.h"
#include "world/human_model_system.h"
#include "world/object_draw.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr int32_t FIGURE_RADIUS = 0x20000;  // 2 m
// The generator visits every value once in this many steps.
constexpr int GENERATOR_PERIOD = 65536;

// Advances WorldRandom until `fits` holds for value mod count; false (after
// a whole period) when no value fits.
template <class Fits>
bool DrawUntil(int count, Fits fits, int& chosen) {
  // A count of zero returns here, before the remainder would divide by it; chosen keeps the
  // caller's value whenever nothing fits.
  if (count <= 0) return false;
  for (int n = 0; n < GENERATOR_PERIOD; ++n) {
    const int k = NextWorldRandom() % count;
    if (fits(k)) {
      chosen = k;
      return true;
    }
  }
  return false;
}

bool AnyEntryWith(int32_t flag) {
  for (const DriverModelEntry& e : HumanModels.entries) {
    if (e.flags & flag) return true;
  }
  return false;
}

const Skeleton* SkeletonOf(const DriverModelEntry& entry) {
  if (entry.skeleton < 0 || entry.skeleton >= static_cast<int>(HumanModels.skeletons.size())) return nullptr;
  return &HumanModels.skeletons[static_cast<size_t>(entry.skeleton)];
}

SkeletonRig* RigOf(const DriverModelEntry& entry) {
  if (entry.skeleton < 0 || entry.skeleton >= static_cast<int>(HumanModels.rigs.size())) return nullptr;
  return HumanModels.rigs[static_cast<size_t>(entry.skeleton)].get();
}

// The bone transforms of a key frame, as many as the pose has bones; the
// rig's own pose where the frame holds fewer.
void CopyFrame(BodyPose& pose, const AnimTrack& track, const SkeletonRig* rig) {
  // The rig's transforms go in first so that bones the frame does not cover keep them: with 20
  // bones in pose and rig and 16 in the frame, the last four stay the rig's. pose.boneCount must
  // be set before the call.
  pose.bones = rig ? rig->MakeBoneTransforms() : BoneFrame();
  if (track.frames.empty()) return;
  const BoneFrame& frame = track.frames[0].bones;
  pose.bones.resize(static_cast<size_t>(pose.boneCount));
  const size_t n = std::min(frame.size(), pose.bones.size());
  std::copy(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n), pose.bones.begin());
}

}  // namespace

// The level whose distance is at least (distance x zoom / 2).
void DrawBodyPose(const BodyPose& pose) {
  const FixedCamera* camera = CurrentCamera;
  if (!camera || pose.entry < 0 || pose.entry >= static_cast<int>(HumanModels.entries.size())) return;
  const DriverModelEntry& entry = HumanModels.entries[static_cast<size_t>(pose.entry)];
  if (!entry.node) return;
  // Dividing by 0x20000 takes out the zoom's 16 fraction bits and halves the result: 40 m at a
  // zoom of 0x10000 gives 20 m, still in 16.16. The product needs 64 bits.
  const int64_t r = int64_t{CameraDistance(pose.transform.position)} * camera->zoom / 0x20000;
  const int levels = std::min<int>(entry.node->lodCount, BODY_LEVELS);
  int level = 0;
  while (level < levels && entry.node->lodDistance[level] < r) ++level;
  // Beyond the last level's distance the body is not drawn at all.
  if (level >= levels || !entry.meshes[level]) return;
  FixedTransform place;
  FixedMatrix::Multiply(CameraMatrix, pose.transform.matrix, place.matrix);
  place.position = InCameraAxes(pose.transform.position);
  entry.meshes[level]->DrawPosed(place, pose.bones.data(), static_cast<int>(pose.bones.size()));
}

void PoseBody(BodyPose& pose, int entryIndex, int move) {
  // The pose is emptied first, so a refused index leaves entry at -1, which DrawBodyPose skips.
  pose.entry = -1;
  pose.bones.clear();
  pose.boneCount = 0;
  const HumanModelSystem& set = HumanModels;
  if (!set.loaded || entryIndex < 0 || entryIndex >= static_cast<int>(set.entries.size())) return;
  const DriverModelEntry& entry = set.entries[static_cast<size_t>(entryIndex)];
  pose.entry = entryIndex;
  const Skeleton* skeleton = SkeletonOf(entry);
  const SkeletonRig* rig = RigOf(entry);
  pose.boneCount = skeleton ? skeleton->BoneCount() : 0;
  if (skeleton && move >= 0 && move < static_cast<int>(skeleton->moves.size())) {
    CopyFrame(pose, skeleton->moves[static_cast<size_t>(move)].first, rig);
  } else {
    pose.bones = rig ? rig->MakeBoneTransforms() : BoneFrame();
  }
  // CopyFrame needs the skeleton's count, but the rig's fallback may hold a different number, so
  // the count is set again from the bones really made.
  pose.boneCount = static_cast<int32_t>(pose.bones.size());
}

void FigureObject::BuildPose() {
  FreePose();
  const HumanModelSystem& set = HumanModels;
  // With no entry for figures, DrawUntil would run its whole period and leave entry 0 chosen, so
  // the figure stays without a pose instead.
  if (!set.loaded || !AnyEntryWith(BODY_FIGURE)) return;
  pose = new BodyPose;
  pose->transform.position = {x, y, SafeRound(height * 65536.0)};
  // 10430 is about 65536 / (2 pi). The signed cast comes before the mask so that negative headings
  // wrap: -1 rad gives -10430, which becomes 55106. CheckDrawnObjects bounds the heading so that
  // the product fits 32 bits.
  pose->transform.matrix.SetRotationZ(static_cast<uint32_t>(static_cast<int32_t>(heading * 10430.0f)) & 0xFFFF);
  int entryIndex = 0;
  DrawUntil(static_cast<int>(set.entries.size()),
            [&](int k) { return (set.entries[static_cast<size_t>(k)].flags & BODY_FIGURE) != 0; }, entryIndex);
  const Skeleton* skeleton = SkeletonOf(set.entries[static_cast<size_t>(entryIndex)]);
  int move = -1;
  if (skeleton && !skeleton->moves.empty()) {
    // Only moves with bit 0 of their value set are taken; if there is none, move stays -1 and
    // PoseBody uses the rig's own pose.
    DrawUntil(static_cast<int>(skeleton->moves.size()),
              [&](int k) { return (skeleton->moves[static_cast<size_t>(k)].value & 1) != 0; }, move);
  }
  PoseBody(*pose, entryIndex, move);
}

void FigureObject::FreePose() {
  delete pose;
  pose = nullptr;
}

void FigureObject::Draw() {
  if (!pose) return;
  const int seen = SphereInView(sphereCentre, sphereRadius);
  if (seen == SPHERE_OUTSIDE) return;
  if (seen != 0 && SphereInView(pose->transform.position, FIGURE_RADIUS) == SPHERE_OUTSIDE) return;
  DrawBodyPose(*pose);
}

void CrowdRowObject::BuildFigures(float fill) {
  FreeFigures();
  const HumanModelSystem& set = HumanModels;
  // A 10 m row gets 12 places, 10 / 0.8 rounded down, which are then spread evenly over the whole
  // length, about 0.83 m apart.
  const int places = length > 0.0f ? static_cast<int>(length / 0.8f) : 0;
  const int percent = SafeRound(fill * 100.0);
  if (!set.loaded || places <= 0 || !AnyEntryWith(BODY_CROWD)) return;
  // A trial pass counts the places to be filled so that the list is reserved once. Restoring the
  // generator makes the second pass repeat the same draws, so the two agree.
  const uint16_t kept = WorldRandom;
  int filled = 0;
  for (int i = 0; i < places; ++i) filled += NextWorldRandom() % 100 < percent ? 1 : 0;
  WorldRandom = kept;
  figures.reserve(static_cast<size_t>(filled));

  FixedMatrix turn;
  turn.SetRotationZ(AngleOfRadians(heading));
  for (int i = 0; i < places; ++i) {
    // This draw alone decides whether the place is filled. It is kept because the choices below
    // draw more numbers, and going back to it at the end makes the next place independent of them.
    const uint16_t draw = NextWorldRandom();
    if (draw % 100 >= percent) continue;
    const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(places);
    int entryIndex = 0;
    DrawUntil(static_cast<int>(set.entries.size()),
              [&](int k) { return (set.entries[static_cast<size_t>(k)].flags & BODY_CROWD) != 0; }, entryIndex);
    const DriverModelEntry& entry = set.entries[static_cast<size_t>(entryIndex)];
    const float size = entry.baseSize + static_cast<float>(NextWorldRandom() % 201 - 100) * 0.001f;
    // The row's pose value is interpolated to this place and divided by the size, so a larger body
    // gets a smaller value: 1.5 at size 1.2 gives 1.25.
    const float value = (startPose + (endPose - startPose) * t) / size;
    const Skeleton* skeleton = SkeletonOf(entry);
    SkeletonRig* rig = RigOf(entry);
    int move = -1;
    if (skeleton && !skeleton->moves.empty()) {
      const uint32_t group = static_cast<uint32_t>(poseGroup) & 31;
      // A move must have the bit of this row's pose group. One with two tracks must also hold the
      // value strictly inside its range, which keeps the blend fraction below between 0 and 1.
      DrawUntil(static_cast<int>(skeleton->moves.size()), [&](int k) {
        const BodyMove& m = skeleton->moves[static_cast<size_t>(k)];
        if (((static_cast<uint32_t>(m.value) >> group) & 1) == 0) return false;
        return !(m.flags & MOVE_TWO_TRACKS) || (value > m.rangeLow && value < m.rangeHigh);
      }, move);
    }
    BodyPose* pose = new BodyPose;
    pose->entry = entryIndex;
    pose->boneCount = skeleton ? skeleton->BoneCount() : 0;
    const int32_t scale = SafeRound(size * 65536.0);
    // The size goes into the body's matrix only; the offset below is turned by the unscaled
    // matrix, so size does not shift the place.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) pose->transform.matrix.m[r][c] = FixedMul(turn.m[r][c], scale);
    }
    // Distance from the middle of the row: for 12 places over 10 m it runs from about -4.58 to
    // 4.58 m.
    const float along = (static_cast<float>(i) + 0.5f) * length / static_cast<float>(places) - length / 2;
    FixedVector offset;
    FixedMatrix::Rotate(turn, {SafeRound(along * 65536.0), 0, SafeRound((startHeight + (endHeight - startHeight) * t) * 65536.0)},
                        offset);
    pose->transform.position = FixedVector{x, y, 0} + offset;
    if (move < 0) {
      pose->bones = rig ? rig->MakeBoneTransforms() : BoneFrame();
    } else {
      const BodyMove& m = skeleton->moves[static_cast<size_t>(move)];
      if ((m.flags & MOVE_TWO_TRACKS) && rig && !m.first.frames.empty() && !m.second.frames.empty() &&
          m.rangeHigh > m.rangeLow && static_cast<int>(m.first.frames[0].bones.size()) >= rig->boneCount &&
          static_cast<int>(m.second.frames[0].bones.size()) >= rig->boneCount) {
        // The blend is left in the rig, so MakeBoneTransforms has to follow before the rig is used
        // for another body. A value of 1.5 in a range from 1 to 3 gives a fraction of 0.25.
        rig->BlendFrames(m.first.frames[0].bones.data(), m.second.frames[0].bones.data(),
                         (value - m.rangeLow) / (m.rangeHigh - m.rangeLow));
        pose->bones = rig->MakeBoneTransforms();
      } else {
        CopyFrame(*pose, m.first, rig);
      }
    }
    pose->boneCount = static_cast<int32_t>(pose->bones.size());
    figures.push_back(pose);
    // Every place advances the generator once, whatever it drew.
    WorldRandom = draw;
  }
}

void CrowdRowObject::FreeFigures() {
  for (BodyPose* pose : figures) delete pose;
  figures.clear();
}

void CrowdRowObject::Draw() {
  if (figures.empty()) return;
  const int seen = SphereInView(sphereCentre, sphereRadius);
  if (seen == SPHERE_OUTSIDE) return;
  for (const BodyPose* pose : figures) {
    // A result of 0 for the row's sphere saves testing each figure; otherwise they are tested one
    // by one.
    if (seen != 0 && SphereInView(pose->transform.position, FIGURE_RADIUS) == SPHERE_OUTSIDE) continue;
    DrawBodyPose(*pose);
  }
}

}  // namespace qov
