// Drawing the world objects on the recording device: what each draw sends
// (vertices, texture coordinates, triangles and states) for objects whose
// geometry follows by hand from their records, and what the map of the
// sample track looks like.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/config.h"
#include "core/core.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_object.h"
#include "graphics/render_states.h"
#include "graphics/vertex_buffers.h"
#include "tests/support/recording_device.h"
#include "tests/support/world_race_stand_in.h"
#include "tests/world/sample_world.h"
#include "tests/world/world_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/content/world_writer.h"
#include "tools/content/track_builder.h"
#include "world/attach_point.h"
#include "world/crowd_start_grid.h"
#include "world/float_vector.h"
#include "world/layout_object.h"
#include "world/model_instance.h"
#include "world/physics_object.h"
#include "world/figure_area.h"
#include "world/flag_object.h"
#include "world/human_model_system.h"
#include "world/path_draw.h"
#include "world/track_world.h"
#include "world/tree_object.h"
#include "world/world.h"

namespace qov {
namespace {

using testing::M;

struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(Vertex) == sizeof(WorldVertex));

struct ScreenPoint {
  float x, y;
  uint32_t colour;
};

// The vertices a draw used, in the order its indices first name them,
// and its triangles by those numbers.
struct DrawnMesh {
  std::vector<Vertex> vertices;
  std::vector<std::array<int, 3>> triangles;
};

DrawnMesh MeshOf(const RecordingGfxApi::Draw& d) {
  DrawnMesh out;
  const size_t count = d.vertexData.size() / sizeof(Vertex);
  std::vector<Vertex> all(count);
  if (count) std::memcpy(all.data(), d.vertexData.data(), count * sizeof(Vertex));
  std::vector<int> number(count, -1);
  for (size_t t = 0; t + 2 < d.indexData.size(); t += 3) {
    std::array<int, 3> tri{};
    for (int k = 0; k < 3; ++k) {
      const uint16_t i = d.indexData[t + static_cast<size_t>(k)];
      if (i >= count) return {};
      if (number[i] < 0) {
        number[i] = static_cast<int>(out.vertices.size());
        out.vertices.push_back(all[i]);
      }
      tri[static_cast<size_t>(k)] = number[i];
    }
    out.triangles.push_back(tri);
  }
  return out;
}

// Every test draws for a camera at the origin that looks along +y with z
// up: camera axes x right (world x), y up (world z), z depth (world y).
class ObjectDrawingTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    device = std::make_unique<testing::ScopedRecordingDevice>(true, [](RecordingGfxApi& api) { api.keepDrawData = true; });
    ASSERT_EQ(device->createResult, 0);
    GfxScreenWidth = 640;
    GfxScreenHeight = 480;
    kept = {NoFlags, NoTrees, UseTrackLod, LodScale};
    NoFlags = NoTrees = 0;
    UseTrackLod = 0;
    LodScale = 1.0f;
    FixedCamera::Init(&camera, {0, 0, 0}, {0, -M, 0}, M, 0, {0, 0, M});
    camera.BuildViewMatrix();
    GfxBeginScene();
    UseWorldRaceStandIn(&race);
    world = std::make_unique<TrackWorld>();
    WorldMaterial cloth;
    cloth.textureBytes[0] = cloth.textureBytes[1] = 64;
    world->materials.entries.push_back(cloth);
    CurrentWorld = world.get();
    TreeObject::InitSharedShape();
    api().draws.clear();
  }
  void TearDown() override {
    NoFlags = kept.flags;
    NoTrees = kept.trees;
    UseTrackLod = kept.lod;
    LodScale = kept.scale;
    HumanModels.FreeAll();
    CurrentWorld = nullptr;
    world.reset();
    CurrentCamera = nullptr;
    device.reset();
    WorldTest::TearDown();
  }
  RecordingGfxApi& api() { return device->api(); }

  struct Kept {
    int flags, trees, lod;
    float scale;
  } kept{};
  std::unique_ptr<testing::ScopedRecordingDevice> device;
  FixedCamera camera;
  WorldRaceStandIn race;
  std::unique_ptr<TrackWorld> world;
};

std::unique_ptr<FlagObject> MakeFlag(double x, double y) {
  auto flag = std::make_unique<FlagObject>(static_cast<int32_t>(x * M), static_cast<int32_t>(y * M));
  flag->top = 3.0f;
  flag->clothWidth = 2.0f;
  flag->clothHeight = 1.5f;
  flag->Build();
  return flag;
}

TEST_F(ObjectDrawingTest, FlagAtRestIsTwoFacedGridOfItsResetShape) {
  race.wind = 1;
  auto flag = MakeFlag(10, 20);
  for (int back = 0; back < 2; ++back) {
    flag->flagFlags = back;
    api().draws.clear();
    flag->Draw();
    ASSERT_EQ(api().draws.size(), 1u);
    const DrawnMesh mesh = MeshOf(api().draws[0]);
    // 12 cells, two triangles a side; every grid point once per side.
    ASSERT_EQ(mesh.triangles.size(), 48u);
    ASSERT_EQ(mesh.vertices.size(), 40u);
    // Columns 0.5 m apart from the pole at x 10, rows 0.5 m apart from the
    // top at 3 m; u a quarter per column, v a third per row; the back's u
    // mirrored unless flag bit 0.
    int matched = 0;
    for (const Vertex& v : mesh.vertices) {
      const float j = (v.x - 10.0f) / 0.5f, i = (3.0f - v.z) / 0.5f;
      EXPECT_NEAR(v.y, 20.0f, 1e-4f);
      EXPECT_NEAR(j, std::round(j), 1e-3f);
      EXPECT_NEAR(i, std::round(i), 1e-3f);
      EXPECT_NEAR(v.v, std::round(i) / 3.0f, 1e-5f);
      const float front = std::round(j) / 4.0f, mirrored = 1.0f - front;
      EXPECT_TRUE(std::fabs(v.u - front) < 1e-5f || std::fabs(v.u - (back ? front : mirrored)) < 1e-5f);
      if (std::fabs(v.u - mirrored) < 1e-5f && std::fabs(front - mirrored) > 1e-3f) ++matched;
    }
    EXPECT_EQ(matched, back ? 0 : 16) << "back u, flag bit " << back;
  }
  // Each front triangle has a back twin over the same corners, wound the
  // other way.
  const DrawnMesh mesh = MeshOf(api().draws[0]);
  auto same = [&](int a, int b) {
    const Vertex &p = mesh.vertices[static_cast<size_t>(a)], &q = mesh.vertices[static_cast<size_t>(b)];
    return p.x == q.x && p.y == q.y && p.z == q.z;
  };
  for (size_t t = 0; t < mesh.triangles.size(); t += 4) {
    const auto& f = mesh.triangles[t];
    const auto& b = mesh.triangles[t + 2];
    EXPECT_TRUE(same(f[0], b[0]) && same(f[1], b[2]) && same(f[2], b[1])) << t;
  }
}

TEST_F(ObjectDrawingTest, FlagStepsOnlyWhenDrawnInWindAndCatchesUpAtMostFourSteps) {
  auto flag = MakeFlag(10, 20);
  const FlagObject rest = *flag;
  world->windX = 6.0f;
  world->windY = 6.0f;
  // No wind in the race: not drawn, not stepped.
  race.wind = 0;
  race.step = 10;
  flag->Draw();
  EXPECT_TRUE(api().draws.empty());
  EXPECT_EQ(flag->gridPoints[7].position, rest.gridPoints[7].position);

  struct Case {
    int32_t step;
    int steps;
  } cases[] = {{2, 2}, {10, 4}, {300, 4}, {256, 0}};
  race.wind = 1;
  for (const Case& c : cases) {
    flag = MakeFlag(10, 20);
    FlagObject expected = *flag;
    for (int s = 0; s < c.steps; ++s) expected.StepCloth();
    race.step = c.step;
    flag->Draw();
    EXPECT_EQ(flag->lastStep, static_cast<uint8_t>(c.step)) << c.step;
    for (int k = 0; k < FLAG_ROWS * FLAG_COLUMNS; ++k) {
      EXPECT_EQ(flag->gridPoints[k].position, expected.gridPoints[k].position) << c.step << " point " << k;
    }
  }
  // The pole column never moves; the free edge swings in the wind.
  flag = MakeFlag(10, 20);
  for (int s = 0; s < 200; ++s) flag->StepCloth();
  for (int i = 0; i < FLAG_ROWS; ++i) {
    EXPECT_EQ(flag->gridPoints[i * FLAG_COLUMNS].position, rest.gridPoints[i * FLAG_COLUMNS].position) << i;
  }
  EXPECT_NE(flag->gridPoints[FLAG_COLUMNS - 1].position, rest.gridPoints[FLAG_COLUMNS - 1].position);
  for (const ClothPoint& p : flag->gridPoints) {
    EXPECT_TRUE(std::isfinite(p.velocity[0]) && std::isfinite(p.velocity[1]) && std::isfinite(p.velocity[2]));
  }
}

TEST_F(ObjectDrawingTest, FlagOutOfViewOrSwitchedOffDrawsNothing) {
  race.wind = 1;
  race.step = 3;
  auto behind = MakeFlag(0, -30);
  behind->Draw();
  EXPECT_EQ(behind->lastStep, 0);  // not stepped either
  auto ahead = MakeFlag(0, 30);
  NoFlags = 2;
  ahead->Draw();
  EXPECT_TRUE(api().draws.empty());
}

std::unique_ptr<TreeObject> MakeTree(double y, int leaves) {
  auto tree = std::make_unique<TreeObject>(0, static_cast<int32_t>(y * M));
  tree->seed = 7;
  tree->leafCount = leaves;
  tree->trunkLength = 2.5f;
  tree->trunkRadius = 0.5f;
  tree->leafSize = 2.5f;
  tree->secondLeafSize = 2.0f;
  tree->Build();
  return tree;
}

TEST_F(ObjectDrawingTest, TreeTrunkFacesTheCameraAndEachClusterIsTwoQuads) {
  auto tree = MakeTree(20, 2);
  TreeObject::PrepareView();
  tree->Draw();
  ASSERT_EQ(api().draws.size(), 2u);  // the wood, then the leaves
  const RecordingGfxApi::Draw& wood = api().draws[0];
  // Drawn in the camera's axes: no view transform.
  EXPECT_FLOAT_EQ(wood.view[0], 1.0f);
  EXPECT_FLOAT_EQ(wood.view[12] + wood.view[13] + wood.view[14], 0.0f);
  const DrawnMesh trunk = MeshOf(wood);
  // The trunk quad: the base 20 m ahead at height 0 and the top 2.5 m up,
  // each half a metre to either side; then one triangle to each leaf node.
  ASSERT_EQ(trunk.triangles.size(), 4u);
  ASSERT_EQ(trunk.vertices.size(), 6u);
  const float corners[4][3] = {{-0.5f, 0, 20}, {-0.5f, 2.5f, 20}, {0.5f, 2.5f, 20}, {0.5f, 0, 20}};
  for (const auto& c : corners) {
    const bool found = std::any_of(trunk.vertices.begin(), trunk.vertices.end(), [&](const Vertex& v) {
      return std::fabs(v.x - c[0]) < 1e-3f && std::fabs(v.y - c[1]) < 1e-3f && std::fabs(v.z - c[2]) < 1e-3f;
    });
    EXPECT_TRUE(found) << c[0] << " " << c[1];
  }
  const DrawnMesh leaves = MeshOf(api().draws[1]);
  EXPECT_EQ(leaves.triangles.size(), 8u);
  EXPECT_EQ(leaves.vertices.size(), 16u);
}

// The height of each leaf quad of a draw (the cluster's size s1): of the
// three distances from a quad's first corner (its width 2 s2, its height
// and its diagonal) the middle one, as these trees are taller than wide.
std::vector<float> ClusterHeights(const DrawnMesh& leaves) {
  std::vector<float> out;
  for (size_t q = 0; q + 3 < leaves.vertices.size(); q += 4) {
    const Vertex& a = leaves.vertices[q];
    float d[3];
    for (int k = 1; k <= 3; ++k) {
      const Vertex& b = leaves.vertices[q + static_cast<size_t>(k)];
      d[k - 1] = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    }
    std::sort(d, d + 3);
    out.push_back(d[1]);
  }
  return out;
}

TEST_F(ObjectDrawingTest, FarTreeDrawsFewerLargerClusters) {
  UseTrackLod = 1;
  // 32 clusters up to the detail distance of 50 m; at twice it a quarter
  // of them, each two levels' worth (1.2599 squared) larger.
  auto near = MakeTree(20, 32);
  near->detailDistance = 50.0f;
  auto far = MakeTree(100, 32);
  far->detailDistance = 50.0f;
  TreeObject::PrepareView();
  near->Draw();
  ASSERT_EQ(api().draws.size(), 2u);
  std::vector<float> heights = ClusterHeights(MeshOf(api().draws[1]));
  ASSERT_EQ(heights.size(), 64u);
  for (float h : heights) EXPECT_NEAR(h, 2.5f, 1e-3f);
  api().draws.clear();
  far->Draw();
  ASSERT_EQ(api().draws.size(), 2u);
  heights = ClusterHeights(MeshOf(api().draws[1]));
  ASSERT_EQ(heights.size(), 16u);
  for (float h : heights) EXPECT_NEAR(h, 2.5f * 1.2599f * 1.2599f, 1e-3f);
}

TEST_F(ObjectDrawingTest, SharedSphereStaysAtRestWithoutWindAndSwingsBackAfterAGust) {
  TreeShapePoint& p = TreeShape[8][5];
  const FixedVector rest = p.rest;
  for (int i = 0; i < 50; ++i) TreeObject::SwayOnce(0, 0);
  EXPECT_EQ(p.current, rest);
  for (int i = 0; i < 100; ++i) TreeObject::SwayOnce(10.0f, 0);
  const int32_t pushed = IntLength3D(p.current.x - rest.x, p.current.y - rest.y, p.current.z - rest.z);
  EXPECT_GT(pushed, 0);
  for (int i = 0; i < 3000; ++i) TreeObject::SwayOnce(0, 0);
  EXPECT_LT(IntLength3D(p.current.x - rest.x, p.current.y - rest.y, p.current.z - rest.z), pushed / 10);
}

// One body on one skeleton without movements, marked for `flags`.
void LoadOneBody(int32_t flags, float baseSize) {
  HumanModels.FreeAll();
  HumanModels.skeletons.resize(1);
  HumanModels.rigs.push_back(std::make_unique<SkeletonRig>());
  DriverModelEntry entry;
  entry.flags = flags;
  entry.baseSize = baseSize;
  HumanModels.entries.push_back(std::move(entry));
  HumanModels.loaded = 1;
}

TEST_F(ObjectDrawingTest, CrowdRowPlacesEveryEightyCentimetres) {
  LoadOneBody(0x2, 1.0f);
  struct Case {
    float heading;
    float along[2];  // world direction of the row
  } cases[] = {{0.0f, {1, 0}}, {1.5707964f, {0, 1}}};
  for (const Case& c : cases) {
    CrowdRowObject row(10 * M, 20 * M);
    row.heading = c.heading;
    row.length = 8.0f;
    row.startHeight = 0.0f;
    row.endHeight = 2.0f;
    row.Build();
    WorldRandom = 1234;
    row.BuildFigures(1.0f);
    ASSERT_EQ(row.figures.size(), 10u);
    // Ten places, one draw each.
    uint16_t g = 1234;
    for (int i = 0; i < 10; ++i) g = static_cast<uint16_t>(g * 5u + 1u);
    EXPECT_EQ(WorldRandom, g);
    for (int i = 0; i < 10; ++i) {
      const BodyPose& pose = *row.figures[static_cast<size_t>(i)];
      const double offset = (i + 0.5) * 0.8 - 4.0;
      EXPECT_NEAR(pose.transform.position.x / double(M), 10 + offset * c.along[0], 1e-3) << i;
      EXPECT_NEAR(pose.transform.position.y / double(M), 20 + offset * c.along[1], 1e-3) << i;
      EXPECT_NEAR(pose.transform.position.z / double(M), 2.0 * (i + 0.5) / 10, 1e-3) << i;
      // Sizes within a tenth of the body's own.
      const double size = std::hypot(pose.transform.matrix.m[0][0], pose.transform.matrix.m[1][0]) / M;
      EXPECT_GE(size, 0.9 - 1e-4);
      EXPECT_LE(size, 1.1 + 1e-4);
      EXPECT_EQ(pose.entry, 0);
    }
  }
  // The same generator value gives the same figures; no fill, none; a row
  // shorter than a place, none.
  CrowdRowObject row(0, 0);
  row.length = 8.0f;
  row.Build();
  WorldRandom = 99;
  row.BuildFigures(0.5f);
  std::vector<FixedTransform> first;
  for (const BodyPose* p : row.figures) first.push_back(p->transform);
  WorldRandom = 99;
  row.BuildFigures(0.5f);
  ASSERT_EQ(row.figures.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(row.figures[i]->transform, first[i]);
  row.BuildFigures(0.0f);
  EXPECT_TRUE(row.figures.empty());
  row.length = 0.7f;
  row.BuildFigures(1.0f);
  EXPECT_TRUE(row.figures.empty());
}

TEST_F(ObjectDrawingTest, PeopleNeedABodyMarkedForThem) {
  // A driver body only: no crowd and no figure, and the generator is left
  // as it was.
  LoadOneBody(0x1, 1.0f);
  CrowdRowObject row(0, 0);
  row.Build();
  FigureObject figure(5 * M, 6 * M);
  figure.height = 1.5f;
  figure.Build();
  WorldRandom = 77;
  row.BuildFigures(1.0f);
  figure.BuildPose();
  EXPECT_TRUE(row.figures.empty());
  EXPECT_EQ(figure.pose, nullptr);
  EXPECT_EQ(WorldRandom, 77);
  figure.Draw();
  EXPECT_TRUE(api().draws.empty());

  LoadOneBody(0x4, 1.0f);
  figure.heading = 1.5707964f;
  figure.BuildPose();
  ASSERT_NE(figure.pose, nullptr);
  EXPECT_EQ(figure.pose->transform.position, (FixedVector{5 * M, 6 * M, 98304}));
  // A quarter turn (16383 of 65536 from 1.5707964 x 10430, truncated).
  FixedMatrix quarter;
  quarter.SetRotationZ(16383);
  EXPECT_EQ(figure.pose->transform.matrix.m[0][0], quarter.m[0][0]);
  EXPECT_EQ(figure.pose->transform.matrix.m[1][0], quarter.m[1][0]);
  figure.FreePose();
  EXPECT_EQ(figure.pose, nullptr);
}

// A fence profile 20 m ahead across the view: two panels facing the
// front (towards -y, where the camera stands) and one facing the back.
std::unique_ptr<AttachPointObject> MakeFence(TrackWorld& world) {
  auto fence = std::make_unique<AttachPointObject>(0, 20 * M);
  fence->flags = ATTACH_TEXTURED;
  fence->material = 0;
  const double corners[4][2] = {{-1, 0}, {1, 0}, {1, 2}, {-1, 2}};
  for (const auto& c : corners) {
    AttachPoint p;
    p.offset = static_cast<int32_t>(c[0] * M);
    p.height = static_cast<int32_t>(c[1] * M);
    fence->points.push_back(p);
  }
  fence->panels = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}, {{0, 3, 2}, 0}};
  CurrentWorld = &world;
  fence->Build();
  return fence;
}

TEST_F(ObjectDrawingTest, PanelsFacingTheCamerasSideAreDrawnCornersReversed) {
  auto fence = MakeFence(*world);
  EXPECT_EQ(fence->flags & (ATTACH_FRONT_PANEL | ATTACH_BACK_PANEL), ATTACH_FRONT_PANEL | ATTACH_BACK_PANEL);
  fence->Draw();
  ASSERT_EQ(api().draws.size(), 1u);
  const DrawnMesh front = MeshOf(api().draws[0]);
  ASSERT_EQ(front.triangles.size(), 2u);
  // In the camera's axes: offset across, height up, 20 m deep; the first
  // panel's corners 2, 1, 0, with u across the box and v down it.
  const float expected[3][5] = {{1, 2, 20, 1, 0}, {1, 0, 20, 1, 1}, {-1, 0, 20, 0, 1}};
  for (int k = 0; k < 3; ++k) {
    const Vertex& v = front.vertices[static_cast<size_t>(front.triangles[0][static_cast<size_t>(k)])];
    EXPECT_NEAR(v.x, expected[k][0], 1e-4f) << k;
    EXPECT_NEAR(v.y, expected[k][1], 1e-4f) << k;
    EXPECT_NEAR(v.z, expected[k][2], 1e-4f) << k;
    EXPECT_NEAR(v.u, expected[k][3], 1e-4f) << k;
    EXPECT_NEAR(v.v, expected[k][4], 1e-4f) << k;
  }
  // From behind (40 m along +y, looking back) only the back panel.
  FixedCamera back;
  FixedCamera::Init(&back, {0, 40 * M, 0}, {0, M, 0}, M, 0, {0, 0, M});
  back.BuildViewMatrix();
  api().draws.clear();
  fence->Draw();
  ASSERT_EQ(api().draws.size(), 1u);
  EXPECT_EQ(MeshOf(api().draws[0]).triangles.size(), 1u);
  CurrentCamera = &camera;
  camera.BuildViewMatrix();
  // Out of view: nothing.
  fence->x = 0;
  fence->y = -20 * M;
  fence->Build();
  api().draws.clear();
  fence->Draw();
  EXPECT_TRUE(api().draws.empty());
}

TEST_F(ObjectDrawingTest, PlacedModelBuildsItsMeshOnceAndShapesAreNotDrawn) {
  world->models.resize(2);
  world->models[0].kind = WORLD_MODEL_OBJECT;
  world->models[0].node = content::MakeBoxModel("box", 1, 1, 1, {"wood"});
  world->models[1].kind = WORLD_MODEL_SHAPE;
  world->modelCount = 2;
  ModelInstanceObject none(0, 20 * M);
  none.Build();
  none.Draw();
  EXPECT_EQ(none.builtMesh, nullptr);
  EXPECT_EQ(none.sphereRadius, 0);
  ModelInstanceObject box(0, 20 * M);
  box.modelIndex = 0;
  box.Build();
  box.Draw();
  ASSERT_NE(box.builtMesh, nullptr);
  EXPECT_FALSE(api().draws.empty());
  MeshObject* built = box.builtMesh;
  box.Draw();
  EXPECT_EQ(box.builtMesh, built);
  box.Destroy();
  EXPECT_EQ(box.builtMesh, nullptr);
  ModelInstanceObject shape(0, 20 * M);
  shape.modelIndex = 1;
  shape.sphereCentre = {0, 20 * M, 0};
  shape.sphereRadius = M;
  api().draws.clear();
  shape.Draw();
  EXPECT_EQ(shape.builtMesh, nullptr);
  EXPECT_TRUE(api().draws.empty());
}

TEST_F(ObjectDrawingTest, KnockedObjectIsDrawnAtItsBodysPlace) {
  world->models.resize(1);
  world->models[0].kind = WORLD_MODEL_OBJECT;
  world->models[0].node = content::MakeBoxModel("box", 1, 1, 1, {"wood"});
  world->modelCount = 1;
  LayoutObject cone(0, 0);
  cone.modelIndex = 0;
  PhysicsObject body;
  body.position = {0, 20 * M, 0};
  body.orientation = IdentityMatrix3();
  cone.DrawWithBody();  // no body yet: nothing
  EXPECT_TRUE(api().draws.empty());
  cone.body = &body;
  cone.DrawWithBody();
  EXPECT_FALSE(api().draws.empty());
  ASSERT_NE(world->models[0].renderable, nullptr);
  // Behind the camera the renderable's own view test drops it.
  body.position = {0, -20 * M, 0};
  api().draws.clear();
  cone.DrawWithBody();
  EXPECT_TRUE(api().draws.empty());
  cone.body = nullptr;
  cone.modelIndex = -1;
}

class SampleMapTest : public testing::SampleWorldTest {
 protected:
  void SetUp() override {
    SampleWorldTest::SetUp();
    device = std::make_unique<testing::ScopedRecordingDevice>(true, [](RecordingGfxApi& api) { api.keepDrawData = true; });
    ASSERT_EQ(device->createResult, 0);
    GfxScreenWidth = 640;
    GfxScreenHeight = 480;
    GfxBeginScene();
  }
  void TearDown() override {
    SetPathMapCarLister(nullptr);
    CurrentWorld = nullptr;
    device.reset();
    SampleWorldTest::TearDown();
  }
  std::unique_ptr<testing::ScopedRecordingDevice> device;
};

std::vector<ScreenPoint> ScreenPointsOf(const RecordingGfxApi::Draw& d, std::vector<int>* order = nullptr) {
  // Screen vertices: x, y, z, rhw (pixels), colour, u, v.
  struct Raw {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
  };
  std::vector<ScreenPoint> out;
  const size_t count = d.vertexData.size() / sizeof(Raw);
  std::vector<Raw> raw(count);
  if (count) std::memcpy(raw.data(), d.vertexData.data(), count * sizeof(Raw));
  std::vector<int> number(count, -1);
  for (uint16_t i : d.indexData) {
    if (i >= count || number[i] >= 0) continue;
    number[i] = static_cast<int>(out.size());
    // Back to screen units.
    out.push_back({raw[i].x / 320.0f - 1.0f, raw[i].y / 240.0f - 1.0f, raw[i].colour});
    if (order) order->push_back(i);
  }
  return out;
}

int sampleCars = 0;
int TwoCars(PathMapCar* out, int max) {
  if (max < 2 || !CurrentWorld) return 0;
  const TrackPath& path = *CurrentWorld->currentPath;
  out[0] = {&sampleCars, path.nodes[0].position, false, 0, false};
  out[1] = {nullptr, path.nodes[static_cast<size_t>(path.nodeCount / 2)].position, true, 1, false};
  return 2;
}

TEST_F(SampleMapTest, MapOfTheSampleTrack) {
  TrackWorld world;
  Load(world);
  const TrackPath& path = *world.currentPath;
  ASSERT_GT(path.nodeCount, 10);
  ASSERT_GE(path.finishNode, 0);
  FixedVector start;
  float heading = 0;
  world.GetStartPosition(start, heading, 0, false, nullptr);
  Matrix3 view;
  view.m[0][0] = std::cos(heading);
  view.m[0][1] = -std::sin(heading);
  view.m[1][0] = std::sin(heading);
  view.m[1][1] = std::cos(heading);
  view.m[2][2] = 1;
  SetPathMapCarLister(TwoCars);
  device->api().draws.clear();
  path.DrawMap(view, -0.9f, -0.2f, 0.3f, 0x80ffffff, 1, &sampleCars, 2);
  ASSERT_EQ(device->api().draws.size(), 1u);
  const RecordingGfxApi::Draw& d = device->api().draws[0];
  EXPECT_EQ(d.zEnable, 0u);  // drawn over everything
  const std::vector<ScreenPoint> points = ScreenPointsOf(d);
  // Two points per node, two triangles per step of the closed loop, then
  // two car squares.
  ASSERT_EQ(points.size(), static_cast<size_t>(2 * path.nodeCount + 8));
  EXPECT_EQ(d.primitiveCount, static_cast<uint32_t>(2 * path.nodeCount + 4));
  // The square of half-size 0.3 from (-0.9, -0.2): 0.6 wide, 0.8 high on a
  // 4:3 screen. The road limits lie inside the path's circle.
  for (int i = 0; i < 2 * path.nodeCount; ++i) {
    EXPECT_GE(points[static_cast<size_t>(i)].x, -0.9f - 1e-3f);
    EXPECT_LE(points[static_cast<size_t>(i)].x, -0.3f + 1e-3f);
    EXPECT_GE(points[static_cast<size_t>(i)].y, -0.2f - 1e-3f);
    EXPECT_LE(points[static_cast<size_t>(i)].y, 0.6f + 1e-3f);
  }
  // The finish node stands out; the others keep the node colour.
  EXPECT_EQ(points[static_cast<size_t>(2 * path.finishNode)].colour, MAP_FINISH_NODE);
  const int other = (path.finishNode + 3) % path.nodeCount;
  const bool split = other == path.splitNodes[0] || other == path.splitNodes[1] || other == path.splitNodes[2];
  EXPECT_EQ(points[static_cast<size_t>(2 * other)].colour, split ? MAP_SPLIT_NODE : 0x80ffffffu);
  // The start's heading points up the map: the path's centre line moves
  // up (towards -y) from the finish node onwards.
  const auto mid = [&](int node) {
    const ScreenPoint &a = points[static_cast<size_t>(2 * node)], &b = points[static_cast<size_t>(2 * node + 1)];
    return ScreenPoint{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
  };
  const ScreenPoint from = mid(path.finishNode), to = mid((path.finishNode + 2) % path.nodeCount);
  EXPECT_LT(to.y, from.y);
  EXPECT_LT(std::fabs(to.x - from.x), from.y - to.y);
  // The AI car in second place among two leaders, then the own car last
  // in green; with one leader the AI car is behind.
  EXPECT_EQ(points[points.size() - 8].colour, MAP_AI);
  EXPECT_EQ(points.back().colour, MAP_OWN_CAR);
  device->api().draws.clear();
  path.DrawMap(view, -0.9f, -0.2f, 0.3f, 0x80ffffff, 1, &sampleCars, 1);
  ASSERT_EQ(device->api().draws.size(), 1u);
  const std::vector<ScreenPoint> again = ScreenPointsOf(device->api().draws[0]);
  EXPECT_EQ(again[again.size() - 8].colour, MAP_AI_BEHIND);
  // Every other node: half the road's points, without the finish colour.
  device->api().draws.clear();
  SetPathMapCarLister(nullptr);
  path.DrawMap(view, -0.9f, -0.2f, 0.3f, 0x80ffffff, 2, nullptr, 0);
  ASSERT_EQ(device->api().draws.size(), 1u);
  const std::vector<ScreenPoint> sparse = ScreenPointsOf(device->api().draws[0]);
  EXPECT_EQ(sparse.size(), static_cast<size_t>(2 * ((path.nodeCount + 1) / 2)));
  for (const ScreenPoint& p : sparse) EXPECT_EQ(p.colour, 0x80ffffffu);
}

TEST_F(SampleMapTest, SampleTrackRubberStrip) {
  TrackWorld world;
  Load(world);
  const TrackPath& path = *world.currentPath;
  device->api().draws.clear();
  path.DrawStrip(3, 8);
  ASSERT_EQ(device->api().draws.size(), 1u);
  const RecordingGfxApi::Draw& d = device->api().draws[0];
  // Nodes 3 to 7: three points each, four triangles between neighbours,
  // blended over the road without writing depth.
  EXPECT_EQ(d.primitiveCount, 16u);
  EXPECT_EQ(d.alphaBlend, 1u);
  EXPECT_EQ(d.zWrite, 0u);
  const DrawnMesh mesh = MeshOf(d);
  ASSERT_EQ(mesh.vertices.size(), 15u);
  const CrossPoint& left = path.nodes[3].crossPoints[0];
  EXPECT_FLOAT_EQ(mesh.vertices[1].x, left.point.x / 65536.0f);
  EXPECT_FLOAT_EQ(mesh.vertices[1].u, 0.0f);
  EXPECT_FLOAT_EQ(mesh.vertices[0].u, 0.5f);
  EXPECT_EQ(mesh.vertices[0].colour, static_cast<uint32_t>(path.nodes[3].crossPoints[1].shade));
  // Normal blending and depth writes come back.
  EXPECT_EQ(GfxGetRenderState(RS_ZWRITEENABLE), 1u);
}

// The sample's people: its body is marked for the crowds and the figures,
// so every grandstand row and marshal gets a posed body, and those in view
// of a camera by the grandstands are drawn.
TEST_F(SampleMapTest, SampleGrandstandsAndMarshalsArePeopled) {
  ASSERT_EQ(HumanModelSystem::Load(), 1);
  TrackWorld world;
  Load(world);
  WorldRandom = 4321;
  int rows = 0, people = 0, figures = 0;
  for (int i = 0; i < world.objectCount; ++i) {
    WorldObject* o = world.objects[i];
    if (o->GetType() == WOT_CROWD_ROW) {
      auto* row = static_cast<CrowdRowObject*>(o);
      row->BuildFigures(world.crowdDensity);
      ++rows;
      people += static_cast<int>(row->figures.size());
      for (const BodyPose* pose : row->figures) EXPECT_EQ(pose->boneCount, static_cast<int>(pose->bones.size()));
    }
    if (o->GetType() == WOT_FIGURE) {
      auto* figure = static_cast<FigureObject*>(o);
      figure->BuildPose();
      ASSERT_NE(figure->pose, nullptr);
      ++figures;
    }
  }
  ASSERT_GT(rows, 0);
  ASSERT_GT(figures, 0);
  // 75 places of 60 m rows, filled with the world's crowd density.
  EXPECT_GT(people, rows * 75 * world.crowdDensity * 0.8);
  EXPECT_LT(people, rows * 75 * world.crowdDensity * 1.2);
  // 15 m in front of the first grandstand, looking at it.
  FixedCamera camera;
  FixedCamera::Init(&camera, {-10 * M, 230 * M, 2 * M}, {M, 0, 0}, M, 0, {0, 0, M});
  camera.BuildViewMatrix();
  device->api().draws.clear();
  for (int i = 0; i < world.objectCount; ++i) {
    if (world.objects[i]->GetType() == WOT_CROWD_ROW) world.objects[i]->Draw();
  }
  EXPECT_GT(device->api().draws.size(), 10u);
  for (int i = 0; i < world.objectCount; ++i) {
    WorldObject* o = world.objects[i];
    if (o->GetType() == WOT_CROWD_ROW) static_cast<CrowdRowObject*>(o)->FreeFigures();
    if (o->GetType() == WOT_FIGURE) static_cast<FigureObject*>(o)->FreePose();
  }
  CurrentCamera = nullptr;
  HumanModelSystem::Free();
}

class DrawnObjectLimitsTest : public testing::WorldTest {};

// What the drawing indexes with or sizes a crowd by is refused at load
// with the loader's message, not met at the first frame.
TEST_F(DrawnObjectLimitsTest, ValuesOutsideTheDrawingsTablesAreRefused) {
  using testing::FloatBytes;
  using testing::Int32Bytes;
  using testing::Join;
  TrackWorld in;
  testing::BuildTestWorld(in);
  content::WorldFileOptions options;
  options.separateLighting = false;
  testing::WriteTestWorld(in, options);
  const std::vector<uint8_t> good = testing::ReadFileBytes("data/wld/DQ9.wld");
  // The test world's tree: leaf kind 2, leaf ring 4, trunk length 3 ...
  // spread 4, seed 1234, 16 leaves; its crowd row: flags 5, pose group 2,
  // heading 0.1, length 12.
  const std::vector<uint8_t> treeHead = Join({Int32Bytes(2), Int32Bytes(4), FloatBytes(3)});
  const std::vector<uint8_t> treeLeaves = Join({Int32Bytes(4), Int32Bytes(1234), Int32Bytes(16)});
  const std::vector<uint8_t> crowdHead = Join({Int32Bytes(5), Int32Bytes(2), FloatBytes(0.1f), FloatBytes(12)});
  // The figure: flags 3, heading 0.7, height 1.5.
  const std::vector<uint8_t> figureRecord = Join({Int32Bytes(3), FloatBytes(0.7f), FloatBytes(1.5f)});
  struct Case {
    const char* message;
    const std::vector<uint8_t>* pattern;
    size_t offset;
    std::vector<uint8_t> value;
  } cases[] = {
      {"tree leaf kind", &treeHead, 0, Int32Bytes(4)},
      {"tree leaf kind", &treeHead, 0, Int32Bytes(-1)},
      {"tree leaf ring", &treeHead, 4, Int32Bytes(16)},
      {"tree leaf count", &treeLeaves, 8, Int32Bytes(0)},
      {"tree leaf count", &treeLeaves, 8, Int32Bytes(257)},
      {"crowd row pose group", &crowdHead, 4, Int32Bytes(32)},
      {"crowd row length", &crowdHead, 12, FloatBytes(1e6f)},
      {"crowd row length", &crowdHead, 12, FloatBytes(-1.0f)},
      {"figure heading", &figureRecord, 4, FloatBytes(3e9f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<uint8_t> bytes = good;
    testing::PatchOnce(bytes, *c.pattern, c.offset, c.value);
    testing::WriteFileBytes("data/wld/DQ9.wld", bytes);
    ClearMessages();
    TrackWorld out;
    EXPECT_EQ(testing::LoadWorld(out, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_FAILED);
    EXPECT_TRUE(Shown(std::string("WLD : BAD FILE : ") + c.message)) << (Messages().empty() ? "" : Messages().back());
  }
  // The edges of the tables load: leaf kind 3, ring 15 and 256 leaves.
  std::vector<uint8_t> bytes = good;
  testing::PatchOnce(bytes, treeHead, 0, Join({Int32Bytes(3), Int32Bytes(15)}));
  testing::PatchOnce(bytes, treeLeaves, 8, Int32Bytes(256));
  testing::WriteFileBytes("data/wld/DQ9.wld", bytes);
  TrackWorld out;
  EXPECT_EQ(testing::LoadWorld(out, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_DONE);
}

}  // namespace
}  // namespace qov
