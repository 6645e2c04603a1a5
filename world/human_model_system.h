// The jointed bodies: the drivers in the cars and the people beside the
// track. One file, data\hmn\hmn.hmn (magic KWHSYS), holds every body model
// (a model node whose points are bound to body segments; each row of its
// colour table a colour variant) and every skeleton (segments as boxes,
// joints between them, the standing animation tracks and the named body
// movements). It is read once at start-up; per skeleton a rig of movable
// bones holds poses, and per body model and colour variant four meshes
// (levels of detail 0 to 3) are bound to the bones. A BodyPose carries the
// bone transforms of one posed body for drawing.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/fixed.h"
#include "graphics/mesh_builder.h"
#include "graphics/model_node.h"
#include "world/anim_track.h"
#include "world/skeleton_rig.h"

namespace qov {

class DataFile;
class MeshObject;

constexpr int HUMAN_MAX_VERSION = 250;
// A skeleton holds this many standing tracks.
constexpr int SKELETON_TRACK_SLOTS = 18;
// The most bones a posed body draws with (paired segments count twice).
constexpr int SKELETON_MAX_BONES = 100;
constexpr int BODY_LEVELS = 4;
// Version from which a skeleton carries its tracks and movements.
constexpr int HUMAN_TRACKS_VERSION = 121;

constexpr int32_t SEGMENT_PAIRED = 0x1;  // segment and joint flags: a left and a right copy
// Body model flags: the skeleton lookups may choose the model; it stands
// in the crowd rows; it stands as a figure beside the track.
constexpr int32_t BODY_DRIVER_CHOICE = 0x1;
constexpr int32_t BODY_CROWD = 0x2;
constexpr int32_t BODY_FIGURE = 0x4;

struct BodySegment {
  int32_t flags = 0;
  float half[3] = {0, 0, 0};     // m
  FixedVector position;          // 16.16
  float angles[3] = {0, 0, 0};   // rad: a, b, c
  Colour colour;
  int32_t firstBone = 0;         // in the rig, set when it is built
};

struct BodyJoint {
  int32_t type = 0;
  int32_t flags = 0;
  FixedVector position;          // 16.16
  float angles[3] = {0, 0, 0};   // rad
  float limits[2] = {0, 0};      // degrees
  int32_t segments[2] = {0, 0};
};

struct Skeleton {
  float density = 1000.0f;
  std::vector<BodySegment> segments;
  std::vector<BodyJoint> joints;
  AnimTrack tracks[SKELETON_TRACK_SLOTS];
  std::vector<BodyMove> moves;

  // Bones of the rig: every segment once, paired ones twice.
  int BoneCount() const;
  // The bones and joints of a rig in their rest pose.
  void BuildRig(SkeletonRig& rig);
  // The segments' flags and first bones as a mesh build binds them.
  std::vector<BoneSegment> Binding() const;
};

struct BodyModel {
  int32_t flags = 0;
  int32_t skeleton = 0;
  float baseSize = 1.0f;  // kept with the model: the scale its poses vary about
  ModelNode node;
};

// One per body model and colour row, in body-model order then row order.
struct DriverModelEntry {
  int32_t flags = 0;
  int32_t skeleton = 0;
  float baseSize = 1.0f;
  const ModelNode* node = nullptr;
  std::unique_ptr<MeshObject> meshes[BODY_LEVELS];  // in the bones' axes
};

class HumanModelSystem {
 public:
  // At start-up: reads data\hmn\hmn.hmn once and builds it. 1, or 0 when
  // it was loaded already or the file cannot be read or is refused.
  static int Load();
  // At shutdown.
  static void Free();
  // The first driver model entry marked for choosing with that skeleton
  // (the entry count when none); 0 while nothing is loaded.
  static int ModelSkeleton(int skeleton);
  // The last such entry from the end down to entry 1; 0 when none.
  static int LastModelWithSkeleton(int skeleton);
  // The skeleton of entry n; 2 when not loaded or n is out of range.
  static int SkeletonOf(int n);

  // Reads a file into `system`: false when it cannot be opened or its
  // contents are refused (an index or count outside its tables, a
  // skeleton of more than 100 bones, more than 18 tracks, a cut file).
  bool Open(const char* path);
  bool Read(DataFile& file, int version);
  // The rigs and the driver model entries.
  void Build();
  // After a display change.
  void Rebuild();
  void FreeRuntime();
  void FreeAll();

  int32_t loaded = 0;
  std::vector<Skeleton> skeletons;
  std::vector<std::unique_ptr<SkeletonRig>> rigs;  // one per skeleton
  std::vector<BodyModel> bodyModels;
  std::vector<DriverModelEntry> entries;
};

extern HumanModelSystem HumanModels;

// One posed body: where it stands, its bone transforms and the driver
// model entry it is drawn with.
struct BodyPose {
  FixedTransform transform;
  int32_t boneCount = 0;
  std::vector<FixedTransform> bones;
  int32_t entry = -1;

  BodyPose() { transform.matrix.SetScale(FIXED_ONE); }
};

// The pose of driver model entry `entry` in body movement `move` of its
// skeleton (its first frame), or the skeleton's rest pose when the move is
// -1 or not there; no bones when nothing is loaded or the entry is not.
void PoseBody(BodyPose& pose, int entry, int move);
// Draws a posed body for the current camera at the level of detail its
// distance asks for (none beyond the last).
void DrawBodyPose(const BodyPose& pose);

}  // namespace qov
