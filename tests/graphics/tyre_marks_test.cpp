// Smoke and skid marks: the particles' life, drift, fade and squares on
// the recording device; the marks' rung counter, the ring's recycling and
// its owner check, the fading of a full ring and the stretch of path they
// are drawn along.
#include "graphics/tyre_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/config.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "tests/support/recording_device.h"
#include "world/world.h"

namespace qov {
namespace {

constexpr int32_t M = 65536;
const uint8_t WHITE[4] = {255, 255, 255, 255};

FixedVector At(float x, float y, float z) {
  return {static_cast<int32_t>(std::lround(x * M)), static_cast<int32_t>(std::lround(y * M)),
          static_cast<int32_t>(std::lround(z * M))};
}

class TyreMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(device.createResult, 0);
    ClearSmoke();
    ClearSkidMarks();
    for (SkidRung& r : SkidMarks.rungs) r = SkidRung();
    savedLod = SmokeLod;
    SmokeLod = 1.0f;
    CurrentWorld = nullptr;
    // The camera at the origin looking along +y: camera axes right = x,
    // up = z, depth = y.
    FixedCamera::Init(&camera, {0, 0, 0}, {0, -M, 0}, M, 0, {0, 0, M});
    CameraMatrix.Set(M, 0, 0, 0, 0, M, 0, M, 0);
    GfxBeginScene();
  }
  void TearDown() override {
    SmokeLod = savedLod;
    ClearSmoke();
    ClearSkidMarks();
    CurrentCamera = nullptr;
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
  }

  // The world batch's vertices and the triangles of its last draw.
  std::vector<WorldVertex> DrawnVertices() {
    const auto& bytes = device.api().objects.at(WorldBatch.vertices->buffer).data[0];
    const auto* v = reinterpret_cast<const WorldVertex*>(bytes.data());
    const RecordingGfxApi::Draw& d = device.api().draws.back();
    return std::vector<WorldVertex>(v + d.minIndex, v + d.minIndex + d.vertexCount);
  }

  testing::ScopedRecordingDevice device;
  FixedCamera camera;
  float savedLod = 1.0f;
};

// A particle's fade g = (1 - age / life)^2 in 16.16 dies below 1025: life
// 100 ms lives at 80 ms (g 2621) and dies in the step to 90 ms (g 655).
TEST_F(TyreMarksTest, SmokeLivesOutItsLifeInRaceSteps) {
  AddSmoke(At(0, 5, 0), At(0, 0, 1), M / 10, M / 2, WHITE, 100);
  for (int step = 0; step < 8; ++step) UpdateSmoke({});
  ASSERT_EQ(Smoke.count, 1);
  EXPECT_EQ(Smoke.particles[0].age, 80);
  UpdateSmoke({});
  EXPECT_EQ(Smoke.count, 0);
  // Without wind the first step rises 655/65536 s x 1 m/s, slowed by the
  // fade: (1 - 10/100)^2 of it.
  AddSmoke(At(0, 5, 0), At(0, 0, 1), M / 10, M / 2, WHITE, 100);
  UpdateSmoke({});
  const int64_t g = ((65536 - (10 << 16) / 100) * int64_t{65536 - (10 << 16) / 100}) >> 16;
  EXPECT_EQ(Smoke.particles[0].position.z, (((g * M) >> 16) * 655) >> 16);
}

// A puff of no life would divide its age by zero: it is refused, as is
// the 1025th puff of a full pool.
TEST_F(TyreMarksTest, SmokeOfNoLifeAndBeyondThePoolIsRefused) {
  AddSmoke(At(0, 5, 0), {}, M, M, WHITE, 0);
  AddSmoke(At(0, 5, 0), {}, M, M, WHITE, -10);
  EXPECT_EQ(Smoke.count, 0);
  for (int i = 0; i < SMOKE_PARTICLES + 1; ++i) AddSmoke(At(0, 5, 0), {}, M, M, WHITE, 1000);
  EXPECT_EQ(Smoke.count, SMOKE_PARTICLES);
}

// k = 255 - 96 at full detail; nearer than 1 m a puff is not drawn, from
// 1 to 2 m it fades in, and the vertex alpha is a x (1 - t) x alpha / 256.
TEST_F(TyreMarksTest, SmokeFadesInNearTheCameraAndOutWithAge) {
  struct Case {
    float depth;
    int age, life;
    int expectedAlpha;  // -1: not drawn
  } cases[] = {{0.5f, 0, 1000, -1}, {1.0f, 0, 1000, -1}, {1.5f, 0, 1000, (((159 * 32768) >> 16) * 255) >> 8},
               {3.0f, 0, 1000, (159 * 255) >> 8}, {3.0f, 500, 1000, (((159 * 32768) >> 16) * 255) >> 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    ClearSmoke();
    AddSmoke(At(0, c.depth, 0), {}, M / 4, M * 3 / 4, WHITE, c.life);
    Smoke.particles[0].age = c.age;
    const size_t before = device.api().draws.size();
    DrawSmoke();
    if (c.expectedAlpha < 0) {
      EXPECT_EQ(device.api().draws.size(), before);
      continue;
    }
    ASSERT_EQ(device.api().draws.size(), before + 1);
    const std::vector<WorldVertex> v = DrawnVertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(static_cast<int>(v[0].colour >> 24), c.expectedAlpha);
    // The square's half side grows from the start radius to the end
    // radius over the life: 0.25 m, and 0.5 m at half of it.
    const float r = c.age == 0 ? 0.25f : 0.5f;
    EXPECT_NEAR(v[0].x, -r, 1e-4f);
    EXPECT_NEAR(v[3].x, r, 1e-4f);
    EXPECT_NEAR(v[0].z, c.depth, 1e-4f);
    // Blended without depth writes.
    EXPECT_EQ(device.api().draws.back().alphaBlend, 1u);
  }
}

// A mark keeps its first three rungs, then moves its newest one with the
// wheel for seven calls (counters 3 to 8, then 1) before it leaves the
// next fixed rung: one every eight calls. The first rung of a mark has
// intensity 0, so the mark fades in from its start.
TEST_F(TyreMarksTest, TheRungCounterLeavesAFixedRungEveryEightCalls) {
  const int rungs[20] = {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4};
  const int counters[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3};
  int previous = -1;
  const int owner = 0;
  for (int call = 0; call < 20; ++call) {
    SCOPED_TRACE(call);
    previous = AddSkidMark(At(0, call, 0), At(0.2f, call, 0), 0.5f, previous, 7, &owner);
    EXPECT_EQ(previous, rungs[call]);
    EXPECT_EQ(SkidMarks.rungs[previous].counter, counters[call]);
  }
  EXPECT_EQ(SkidMarks.rungs[0].intensity, 0);
  EXPECT_EQ(SkidMarks.rungs[1].intensity, 128);  // round(0.5 x 255)
  EXPECT_EQ(SkidMarks.rungs[1].previous, 0);
  EXPECT_EQ(SkidMarks.rungs[0].next, 1);
  EXPECT_EQ(SkidMarks.write, 5);
}

// A wheel that comes back to its rung after the ring has given it to
// another wheel starts a mark of its own: it neither links into nor fades
// the other wheel's mark.
TEST_F(TyreMarksTest, ARecycledRungBelongsToItsNewWheel) {
  const int a = 0, b = 0;
  const int kept = AddSkidMark(At(0, 0, 0), At(1, 0, 0), 1.0f, -1, 1, &a);
  ASSERT_EQ(kept, 0);
  // Wheel b fills the ring once round: its last rung is rung 0 again.
  int bPrevious = -1;
  for (int i = 0; i < SKID_RUNGS; ++i) {
    bPrevious = AddSkidMark(At(5, i, 0), At(6, i, 0), 1.0f, i % 3 == 0 ? -1 : bPrevious, 2, &b);
  }
  ASSERT_EQ(SkidMarks.write, 1);
  const SkidRung held = SkidMarks.rungs[0];
  ASSERT_EQ(held.owner, &b);
  EndSkidMark(kept, &a);
  EXPECT_EQ(SkidMarks.rungs[0].intensity, held.intensity);
  const int next = AddSkidMark(At(0, 1, 0), At(1, 1, 0), 1.0f, kept, 1, &a);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(SkidMarks.rungs[next].previous, -1);
  EXPECT_EQ(SkidMarks.rungs[next].intensity, 0);
  EXPECT_EQ(SkidMarks.rungs[0].next, held.next);
  EXPECT_EQ(SkidMarks.rungs[0].a, held.a);
}

// A full ring fades its oldest 512 rungs in: the oldest drawn has alpha 0,
// the k-th oldest k/512 of its intensity, from the 513th on the full
// intensity. Only the oldest are drawn here (their stretch of path).
TEST_F(TyreMarksTest, AFullRingFadesItsOldestRungsIn) {
  const int owner = 0;
  int previous = -1;
  for (int i = 0; i < SKID_RUNGS; ++i) {
    // Marks of three rungs: a fresh start, then two full rungs.
    previous = AddSkidMark(At(0, i * 0.1f, 0), At(0.3f, i * 0.1f, 0), 1.0f, i % 3 == 0 ? -1 : previous,
                           i < 600 ? 100 : 200, &owner);
  }
  ASSERT_TRUE(SkidMarks.wrapped);
  ASSERT_EQ(SkidMarks.write, 0);
  DrawSkidMarks(100, 101);
  const std::vector<WorldVertex> v = DrawnVertices();
  ASSERT_EQ(v.size(), 1200u);
  for (int k : {1, 2, 256, 511, 512, 520, 599}) {
    SCOPED_TRACE(k);
    const int intensity = k % 3 == 0 ? 0 : 255;
    const int expected = k < 512 ? static_cast<int>(std::lround(intensity * (k / 512.0))) : intensity;
    EXPECT_NEAR(static_cast<int>(v[2 * k].colour >> 24), expected, 1);
    EXPECT_EQ(v[2 * k].colour & 0xFFFFFFu, 0u);
  }
  EXPECT_EQ(v[0].colour >> 24, 0u);
  // A mark's rungs make strips: two triangles a rung after the first.
  EXPECT_EQ(device.api().draws.back().primitiveCount, 2u * 400);
}

// A stretch from node 500 to node 20 runs round the end of the path. A
// rung drawn after one that was not has the earlier one's edge added
// again, so the strip between them still shows.
TEST_F(TyreMarksTest, TheStretchOfPathChoosesTheRungsDrawn) {
  const int owner = 0;
  struct Case {
    int first, end;
    int vertices, triangles;
    bool notDrawn[3];  // rungs at nodes 600, 10, 100
  } cases[] = {{500, 20, 4, 2, {false, false, true}},
               {0, 0, 6, 4, {false, false, false}},
               {50, 150, 4, 2, {true, false, false}},
               {700, 800, 0, 0, {true, true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    ClearSkidMarks();
    int previous = -1;
    for (int node : {600, 10, 100}) previous = AddSkidMark(At(0, node, 0), At(1, node, 0), 1.0f, previous, node, &owner);
    const size_t before = device.api().draws.size();
    DrawSkidMarks(c.first, c.end);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(SkidMarks.rungs[r].batch == 255, c.notDrawn[r]) << r;
    if (c.vertices == 0) {
      EXPECT_EQ(device.api().draws.size(), before);
      continue;
    }
    ASSERT_EQ(device.api().draws.size(), before + 1);
    EXPECT_EQ(static_cast<int>(DrawnVertices().size()), c.vertices);
    EXPECT_EQ(static_cast<int>(device.api().draws.back().primitiveCount), c.triangles);
  }
}

}  // namespace
}  // namespace qov
