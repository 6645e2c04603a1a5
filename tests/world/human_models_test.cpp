// The human model file (KWHSYS) and the animation files (KWANIM): files
// written out by hand from the formats' tables; the rigs built from the
// skeletons (paired segments, joints between them); the driver model
// entries and their lookups; the refusal of counts and indices the tables
// do not hold; and the tracks' frames of stored bones.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/data_file.h"
#include "graphics/mesh_object.h"
#include "platform/files.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"
#include "world/anim_track.h"
#include "world/float_vector.h"
#include "world/human_model_system.h"

namespace qov {
namespace {

using testing::Bytes;

constexpr int32_t M = 65536;

// A body model node of no points or triangles with `rows` colour rows (no
// columns), as a placed root writes it (part names from version 249).
Bytes EmptyNode(int rows, int version) {
  Bytes b;
  b.Text("body", 16).U16(0).U16(0).U16(0).U16(0);  // flags, type, levels, groups
  b.U16(0).U16(0).U16(0).U16(0);                    // points, triangles, sub-nodes, hidden
  b.U16(0).U16(0).U16(0).U16(0);                    // angles
  b.I32(0).I32(0).I32(0);                           // position
  b.U16(rows).U16(0);                               // colour table
  b.I32(0).I32(0).I32(0);                           // textures, materials, mappings
  return version >= 249 ? b.Zeros(32 * 8) : b;      // part names
}

struct Segment {
  int32_t flags;
  float half[3];
  float position[3];  // m
  float angles[3];
};
void Put(Bytes& b, const Segment& s) {
  b.I32(s.flags).F32(s.half[0]).F32(s.half[1]).F32(s.half[2]);
  for (float p : s.position) b.I32(static_cast<int32_t>(std::lround(p * M)));
  b.F32(s.angles[0]).F32(s.angles[1]).F32(s.angles[2]).U8(200).U8(100).U8(50).U8(0);
}

struct Joint {
  int32_t type, flags;
  float position[3];
  float angles[3];
  float limits[2];
  int32_t segments[2];
};
void Put(Bytes& b, const Joint& j) {
  b.I32(j.type).I32(j.flags);
  for (float p : j.position) b.I32(static_cast<int32_t>(std::lround(p * M)));
  b.F32(j.angles[0]).F32(j.angles[1]).F32(j.angles[2]).F32(j.limits[0]).F32(j.limits[1]);
  b.I32(j.segments[0]).I32(j.segments[1]);
}

// A track record: `frames` frames of `stored` bones; bone i of frame f has
// a matrix whose first value is 1000 f + i and its position x i metres.
Bytes Track(int frames, int storedField, int storedBones) {
  Bytes b;
  b.I32(5).F32(2.0f).U16(frames).U16(storedField);
  for (int f = 0; f < frames; ++f) {
    b.F32(0.5f * static_cast<float>(f));
    for (int i = 0; i < storedBones; ++i) {
      b.I32(1000 * f + i);
      for (int k = 1; k < 9; ++k) b.I32(k == 4 || k == 8 ? M : 0);
      b.I32(i * M).I32(0).I32(0);
    }
  }
  return b;
}

const Segment HEAD{0, {0.1f, 0.2f, 0.3f}, {0, 0, 1.0f}, {0, 0, 0}};
const Segment ARM{1, {0.05f, 0.05f, 0.2f}, {0.3f, 0.1f, 0.9f}, {0.5f, 0.2f, 0.3f}};
const Joint SHOULDER{0, 1, {0.2f, 0.0f, 1.0f}, {0.1f, 0.2f, 0.3f}, {60.0f, 90.0f}, {0, 1}};

// A skeleton of a head and a pair of arms joined at the shoulders, with
// `tracks` standing tracks and one movement, as version `version` holds
// it.
Bytes Skeleton(int version, int tracks = 1, int segmentsNamedByJoint = 1) {
  Bytes b;
  b.F32(1000.0f).I32(2);
  Put(b, HEAD);
  Put(b, ARM);
  b.I32(1);
  Joint j = SHOULDER;
  j.segments[1] = segmentsNamedByJoint;
  Put(b, j);
  if (version > 120) {
    b.I32(tracks);
    for (int t = 0; t < tracks; ++t) b.Append(Track(1, 3, 3));
    b.I32(1).I32(0).I32(7).Text("wave", 16).Append(Track(2, 3, 3));
  }
  return b;
}

Bytes File(int version, int rows, const Bytes& skeleton, int modelSkeleton = 0) {
  Bytes b;
  b.I32(1).I32(1).I32(modelSkeleton).F32(1.5f).Append(EmptyNode(rows, version));
  b.I32(1).Append(skeleton);
  return Bytes().Append(testing::HeaderBytes("KWHSYS", version, b.data));
}

// Rz(a) x Rx(b) x Ry(c), composed from the three turns.
Matrix3 Rotation(float a, float b, float c) {
  Matrix3 z, x, y;
  z.m[0][0] = std::cos(a), z.m[0][1] = -std::sin(a), z.m[1][0] = std::sin(a), z.m[1][1] = std::cos(a), z.m[2][2] = 1;
  x.m[0][0] = 1, x.m[1][1] = std::cos(b), x.m[1][2] = -std::sin(b), x.m[2][1] = std::sin(b), x.m[2][2] = std::cos(b);
  y.m[0][0] = std::cos(c), y.m[0][2] = std::sin(c), y.m[1][1] = 1, y.m[2][0] = -std::sin(c), y.m[2][2] = std::cos(c);
  return Multiply(z, Multiply(x, y));
}

class HumanModelsTest : public testing::InTempDir {
 protected:
  void TearDown() override { system.FreeAll(); }
  bool Open(const Bytes& bytes) {
    testing::WriteFileBytes("hmn.hmn", bytes.data);
    return system.Open("hmn.hmn");
  }
  HumanModelSystem system;
};

// A paired segment gives two bones, the second at -x with the first and
// third angles negated; a paired joint links each side's bone of the pair
// to the single head bone; each bone is a box of the density.
TEST_F(HumanModelsTest, AFileWrittenByHandBuildsItsRigAndEntries) {
  ASSERT_TRUE(Open(File(250, 3, Skeleton(250))));
  system.Build();
  ASSERT_EQ(system.skeletons.size(), 1u);
  ASSERT_EQ(system.rigs.size(), 1u);
  const SkeletonRig& rig = *system.rigs[0];
  ASSERT_EQ(rig.boneCount, 3);
  ASSERT_EQ(rig.jointCount, 2);
  EXPECT_EQ(system.skeletons[0].segments[1].firstBone, 1);
  const MovableObject& right = rig.bones[1];
  const MovableObject& left = rig.bones[2];
  EXPECT_EQ(right.position.x, static_cast<int32_t>(std::lround(0.3 * M)));
  EXPECT_EQ(left.position.x, -right.position.x);
  EXPECT_EQ(left.position.y, right.position.y);
  const Matrix3 r = Rotation(0.5f, 0.2f, 0.3f), l = Rotation(-0.5f, 0.2f, -0.3f);
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(right.orientation.m[i][k], r.m[i][k], 1e-6f);
      EXPECT_NEAR(left.orientation.m[i][k], l.m[i][k], 1e-6f);
    }
  }
  // The head: 1000 x 8 x 0.1 x 0.2 x 0.3 = 48 kg, its inertia about x
  // m / 3 (hy^2 + hz^2).
  const MovableObject& head = rig.bones[0];
  EXPECT_NEAR(head.mass, 48.0f, 1e-3f);
  EXPECT_NEAR(head.stiffness, 48000.0f, 0.1f);
  EXPECT_NEAR(head.damping, 2400.0f, 0.01f);
  EXPECT_NEAR(head.inertia.m[0][0], 16.0f * (0.04f + 0.09f), 1e-4f);
  EXPECT_NEAR(head.radius, std::sqrt(0.01f + 0.04f + 0.09f), 1e-6f);
  EXPECT_FLOAT_EQ(head.contacts[3].bodyPoint.x, -0.1f);  // (-, -, +)
  EXPECT_FLOAT_EQ(head.contacts[3].bodyPoint.y, -0.2f);
  EXPECT_FLOAT_EQ(head.contacts[3].bodyPoint.z, 0.3f);
  EXPECT_EQ(rig.joints[0].bones[0], &rig.bones[0]);
  EXPECT_EQ(rig.joints[0].bones[1], &rig.bones[1]);
  EXPECT_EQ(rig.joints[1].bones[0], &rig.bones[0]);
  EXPECT_EQ(rig.joints[1].bones[1], &rig.bones[2]);
  // The anchor in the head's (unturned) axes: joint less segment, the x
  // difference negated for the second copy.
  EXPECT_NEAR(rig.joints[0].anchors[0].x, 0.2f, 1e-4f);
  EXPECT_NEAR(rig.joints[1].anchors[0].x, -0.2f, 1e-4f);
  EXPECT_NEAR(rig.joints[0].limits[0], 2.0f * std::sin(30.0f * 3.14159265f / 180.0f), 1e-5f);
  // Three colour rows: three entries of four meshes, chosen by the lookups.
  ASSERT_EQ(system.entries.size(), 3u);
  for (const DriverModelEntry& e : system.entries) {
    EXPECT_EQ(e.skeleton, 0);
    EXPECT_FLOAT_EQ(e.baseSize, 1.5f);
    for (const auto& mesh : e.meshes) EXPECT_NE(mesh, nullptr);
  }
  // The tracks: one standing, one movement of one track.
  EXPECT_EQ(system.skeletons[0].tracks[0].frameCount, 1);
  ASSERT_EQ(system.skeletons[0].moves.size(), 1u);
  EXPECT_STREQ(system.skeletons[0].moves[0].name, "wave");
  EXPECT_EQ(system.skeletons[0].moves[0].value, 7);
}

// A paired segment at the file's lowest x: the mirrored bone cannot take
// its negation, so it stands at the highest x instead.
TEST_F(HumanModelsTest, APairedSegmentAtTheLowestXMirrorsToTheHighest) {
  Bytes skeleton;
  skeleton.F32(1000.0f).I32(1);
  Segment arm = ARM;
  arm.position[0] = -32768.0f;  // -2^31 in 1/65536 m
  Put(skeleton, arm);
  skeleton.I32(0).I32(0).I32(0);  // joints, tracks, moves
  ASSERT_TRUE(Open(File(250, 1, skeleton)));
  system.Build();
  ASSERT_EQ(system.rigs.size(), 1u);
  ASSERT_EQ(system.rigs[0]->boneCount, 2);
  EXPECT_EQ(system.rigs[0]->bones[0].position.x, INT32_MIN);
  EXPECT_EQ(system.rigs[0]->bones[1].position.x, INT32_MAX);
}

TEST_F(HumanModelsTest, TheLookupsFindEntriesBySkeleton) {
  MakeDirectories("data/hmn");
  testing::WriteFileBytes("data/hmn/hmn.hmn", File(250, 3, Skeleton(250)).data);
  EXPECT_EQ(HumanModelSystem::ModelSkeleton(0), 0);
  EXPECT_EQ(HumanModelSystem::SkeletonOf(0), 2);  // not loaded
  ASSERT_EQ(HumanModelSystem::Load(), 1);
  EXPECT_EQ(HumanModelSystem::Load(), 0);  // loaded already
  EXPECT_EQ(HumanModelSystem::ModelSkeleton(0), 0);
  EXPECT_EQ(HumanModelSystem::ModelSkeleton(1), 3);  // none: the entry count
  EXPECT_EQ(HumanModelSystem::LastModelWithSkeleton(0), 2);
  EXPECT_EQ(HumanModelSystem::SkeletonOf(1), 0);
  EXPECT_EQ(HumanModelSystem::SkeletonOf(3), 2);
  EXPECT_EQ(HumanModelSystem::SkeletonOf(-1), 2);
  HumanModelSystem::Free();
  // With a single entry the last-first search never answers entry 0.
  testing::WriteFileBytes("data/hmn/hmn.hmn", File(250, 1, Skeleton(250)).data);
  ASSERT_EQ(HumanModelSystem::Load(), 1);
  EXPECT_EQ(HumanModelSystem::LastModelWithSkeleton(0), 0);
  HumanModelSystem::Free();
  EXPECT_EQ(HumanModelSystem::ModelSkeleton(0), 0);
}

// A version-120 skeleton ends after its joints: no tracks, no movements.
TEST_F(HumanModelsTest, AnOldFileHasSkeletonsWithoutTracks) {
  ASSERT_TRUE(Open(File(120, 1, Skeleton(120))));
  EXPECT_EQ(system.skeletons[0].tracks[0].frameCount, 0);
  EXPECT_TRUE(system.skeletons[0].moves.empty());
}

// Counts and indices from the file are held to the tables: 18 track
// slots, 100 bones, the skeleton's segments, the file's skeletons.
TEST_F(HumanModelsTest, CountsAndIndicesOutsideTheTablesRefuseTheFile) {
  Bytes manySegments;
  manySegments.F32(1000.0f).I32(51);
  for (int i = 0; i < 51; ++i) Put(manySegments, ARM);  // 102 bones
  manySegments.I32(0).I32(0).I32(0);
  Bytes unpaired;
  unpaired.F32(1000.0f).I32(100);
  for (int i = 0; i < 100; ++i) Put(unpaired, HEAD);  // 100 bones: allowed
  unpaired.I32(0).I32(0).I32(0);
  Bytes cut = File(250, 1, Skeleton(250));
  cut.data.pop_back();
  struct Case {
    const char* what;
    Bytes file;
    bool opens;
  } cases[] = {
      {"18 tracks", File(250, 1, Skeleton(250, 18)), true},
      {"19 tracks", File(250, 1, Skeleton(250, 19)), false},
      {"-1 tracks", File(250, 1, Skeleton(250, -1)), false},
      {"102 bones", File(250, 1, manySegments), false},
      {"100 bones", File(250, 1, unpaired), true},
      {"joint names segment 2", File(250, 1, Skeleton(250, 1, 2)), false},
      {"joint names segment -1", File(250, 1, Skeleton(250, 1, -1)), false},
      {"model names skeleton 1", File(250, 1, Skeleton(250), 1), false},
      {"model names skeleton -1", File(250, 1, Skeleton(250), -1), false},
      {"cut short", cut, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Open(c.file), c.opens);
    if (!c.opens) {
      EXPECT_TRUE(system.skeletons.empty());
      EXPECT_TRUE(system.bodyModels.empty());
    }
    system.FreeAll();
  }
}

class AnimationFileTest : public testing::InTempDir {
 protected:
  AnimTrack track;
  int Load(const Bytes& body, int bones) {
    testing::WriteFileBytes("move.ban", testing::HeaderBytes("KWANIM", 250, body.data));
    return track.Load("move.ban", bones);
  }
};

// A track of 20 stored bones read for a 25-bone skeleton: bones 20 to 24
// are the identity at the origin; one of 30 keeps 25 and the next frame's
// time is read from its place; a stored count of 0 means 25.
TEST_F(AnimationFileTest, StoredBonesAreFittedToTheSkeleton) {
  struct Case {
    int field, stored;
  } cases[] = {{20, 20}, {30, 30}, {0, 25}, {25, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ASSERT_EQ(Load(Track(2, c.field, c.stored), 25), 1);
    EXPECT_EQ(track.flags, 5);
    EXPECT_FLOAT_EQ(track.speed, 2.0f);
    ASSERT_EQ(track.frames.size(), 2u);
    EXPECT_FLOAT_EQ(track.frames[1].time, 0.5f);
    for (int f = 0; f < 2; ++f) {
      ASSERT_EQ(track.frames[f].bones.size(), 25u);
      for (int i = 0; i < 25; ++i) {
        const FixedTransform& t = track.frames[f].bones[i];
        if (i < c.stored) {
          EXPECT_EQ(t.matrix.m[0][0], 1000 * f + i);
          EXPECT_EQ(t.position.x, i * M);
        } else {
          EXPECT_EQ(t.matrix.m[0][0], M);
          EXPECT_EQ(t.matrix.m[1][1], M);
          EXPECT_EQ(t.position.x, 0);
        }
      }
    }
  }
}

// Frames that run past the end of the file are refused whole; a missing
// file answers 0 and the stand-in is the rig's rest pose.
TEST_F(AnimationFileTest, ATrackLongerThanItsFileIsRefused) {
  Bytes cut = Track(3, 4, 4);
  for (int i = 0; i < 48; ++i) cut.data.pop_back();
  EXPECT_EQ(Load(cut, 4), 0);
  EXPECT_TRUE(track.frames.empty());
  EXPECT_EQ(track.frameCount, 0);
  EXPECT_EQ(track.Load("absent.ban", 4), 0);
  SkeletonRig rig;
  rig.Allocate(2, 0);
  rig.bones[1].position = {M, 2 * M, 3 * M};
  track.InitSinglePose(rig);
  ASSERT_EQ(track.frames.size(), 1u);
  EXPECT_EQ(track.frames[0].bones[1].position, (FixedVector{M, 2 * M, 3 * M}));
}

// A movement without flag bit 2 has one track and the range 0 to 1; with
// it a second track and its range follow.
TEST_F(AnimationFileTest, AMovementHasOneOrTwoTracks) {
  for (int flags : {0, 4}) {
    SCOPED_TRACE(flags);
    Bytes b;
    b.I32(flags).I32(3).Text("step", 16).Append(Track(1, 2, 2));
    if (flags & 4) b.Append(Track(2, 2, 2)).F32(0.25f).F32(0.75f);
    DataFile file;
    testing::WriteFileBytes("moves", testing::HeaderBytes("KWHSYS", 250, b.data));
    int header = 0, version = 0;
    ASSERT_TRUE(file.Open(nullptr, "moves", "KWHSYS", &header, &version, 250));
    BodyMove move;
    move.Read(file, 2, version);
    EXPECT_FALSE(file.Overrun());
    EXPECT_EQ(file.Remaining(), 0u);
    EXPECT_STREQ(move.name, "step");
    EXPECT_EQ(move.first.frames.size(), 1u);
    EXPECT_EQ(move.second.frames.size(), flags ? 2u : 0u);
    EXPECT_FLOAT_EQ(move.rangeLow, flags ? 0.25f : 0.0f);
    EXPECT_FLOAT_EQ(move.rangeHigh, flags ? 0.75f : 1.0f);
  }
}

}  // namespace
}  // namespace qov
