// The world's lighting and its draw pass on the recording device: what a
// light scheme gives the camera and a lit vertex, which objects a draw
// takes, and the order and blending of its passes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/maths.h"
#include "graphics/camera.h"
#include "graphics/colours.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/render_states.h"
#include "graphics/sort_tree.h"
#include "graphics/texture_registry.h"
#include "tests/support/recording_device.h"
#include "tests/world/world_fixture.h"
#include "world/layout_object.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_scene.h"

namespace qov::testing {
namespace {

constexpr float PI = 3.14159265f;

LightScheme Scheme(Colour ambient, float ambientLevel, Colour sun, float sunLevel, float heading, float pitch) {
  LightScheme s;
  s.ambientColour = ambient;
  s.ambientLevel = ambientLevel;
  s.sunColour = sun;
  s.sunLevel = sunLevel;
  s.sunHeading = heading;
  s.sunPitch = pitch;
  s.secondColour = {90, 110, 140, 0};
  s.lightValue = 1.0f;
  return s;
}

int Red(uint32_t c) { return (c >> 16) & 255; }
int Green(uint32_t c) { return (c >> 8) & 255; }
int Blue(uint32_t c) { return c & 255; }

class WorldLightingTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    MaterialDoubleBrightness = 0;
    FixedCamera::Init(&DefaultCamera, {0, 0, 0}, {0, -65536, 0}, 65536, 0, {0, 0, 65536});
    WorldMaterial first;
    first.materialColour = {128, 128, 128, 0};
    world.materials.entries.push_back(first);
    CurrentWorld = &world;
  }
  void TearDown() override {
    CurrentWorld = nullptr;
    CurrentCamera = nullptr;
    WorldTest::TearDown();
  }
  TrackWorld world;
};

// A vertex of colour (200, 100, 50) lit under each scheme, worked by hand:
// base light = (m (sun x 255 / 200) + z (ambient x m) / 65536) / 256 with
// the first material's m = 128; the vertex lighting's ambient is base x
// 255 / 200 and its sky rise sun x 255 / 200 less that; a lit vertex gets
// half of ambient and sky rise by its tilt, plus half the sun where it
// faces it, times its colour / 128.
TEST_F(WorldLightingTest, AKnownVertexUnderEachScheme) {
  struct Case {
    const char* name;
    LightScheme scheme;
    FixedVector direction;  // the sun's, 16.16
    int base;
    FixedVector normal;
    int red, green, blue;
  } cases[] = {
      // Sun overhead: base (128 x 255 + 65536 x 12800 / 65536) / 256 = 177,
      // ambient 225, rise 30; an upward face: (225 + 30) / 2 + 200 / 2 = 227.
      {"noon", Scheme({100, 100, 100, 0}, 1, {200, 200, 200, 0}, 1, 0, PI / 2), {0, 0, 65536}, 177, {0, 0, 65536},
       255, 177, 88},
      // Sun on the horizon to the north: base 128 x 255 / 256 = 127, ambient
      // 161, rise 94; an upward face gets no sun: (161 + 94) / 2 = 127.
      {"horizon", Scheme({100, 100, 100, 0}, 1, {200, 200, 200, 0}, 1, 0, 0), {0, 65536, 0}, 127, {0, 0, 65536},
       198, 99, 49},
      // The same sun on a face turned to it: (161 + 47) / 2 + 100 = 204.
      {"facing", Scheme({100, 100, 100, 0}, 1, {200, 200, 200, 0}, 1, 0, 0), {0, 65536, 0}, 127, {0, 65536, 0},
       255, 159, 79},
      // Levels halve the light: ambient 50, sun 100; the sun to the west
      // (heading pi / 2) at 30 degrees: z = 32768, base (128 x 127 + 32768
      // x 6400 / 65536) / 256 = 76, ambient 96, rise 31; an upward face
      // (96 + 31) / 2 + (32768 x 100 >> 17) = 63 + 25 = 88.
      {"dusk", Scheme({100, 100, 100, 0}, 0.5f, {200, 200, 200, 0}, 0.5f, PI / 2, PI / 6), {-56756, 0, 32768}, 76,
       {0, 0, 65536}, 137, 68, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.lightSchemes = {c.scheme};
    world.lightSchemeCount = 1;
    world.lightSchemeIndex = 0;
    world.ApplyLightScheme(0);
    const FixedCamera& camera = *CurrentCamera;
    EXPECT_NEAR(camera.lightDirection.x, c.direction.x, 2);
    EXPECT_NEAR(camera.lightDirection.y, c.direction.y, 2);
    EXPECT_NEAR(camera.lightDirection.z, c.direction.z, 2);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(camera.lightingWords[3 + k], c.base) << "base light " << k;
    PrepareVertexLighting();
    LitVertex v;
    LitVertex::Light(v, Colour{200, 100, 50, 0}, c.normal, 0);
    EXPECT_EQ(Red(v.colour), c.red);
    EXPECT_EQ(Green(v.colour), c.green);
    EXPECT_EQ(Blue(v.colour), c.blue);
  }
}

TEST_F(WorldLightingTest, AWorldWithoutSchemesLeavesTheCameraAsItWas) {
  DefaultCamera.ambientColour = {1, 2, 3, 0};
  DefaultCamera.lightDirection = {0, 0, 65536};
  world.ApplyLightScheme(0);
  EXPECT_EQ(DefaultCamera.ambientColour, (Colour{1, 2, 3, 0}));
  EXPECT_EQ(DefaultCamera.lightDirection, (FixedVector{0, 0, 65536}));
}

// The draw pass: three layout objects in front of the camera, each with a
// lit mesh of one triangle in a colour of its own: one solid, two
// transparent (sorted), and one of another configuration.
class WorldDrawTest : public WorldTest {
 protected:
  ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  TrackWorld world;

  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_EQ(device.createResult, 0);
    FixedCamera::Init(&DefaultCamera, {0, 0, 0}, {0, -65536, 0}, 65536, 0, {0, 0, 65536});
    DefaultCamera.BuildViewMatrix();
    CurrentWorld = &world;
    world.configIndex = 1;
    world.configs.resize(1);
    world.configCount = 1;
    Add(10, 0xFF0000FFu, false, 0xFFFF);
    Add(40, 0xFF00FF00u, true, 0xFFFF);
    Add(20, 0xFFFF0000u, true, 0xFFFF);
    Add(15, 0xFFFFFFFFu, false, 1 << 3);
    GfxBeginScene();
    api.ClearCalls();
  }
  void TearDown() override {
    CurrentWorld = nullptr;
    CurrentCamera = nullptr;
    RenderSortTree.Reset();
    world.FreeContents();
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
    WorldTest::TearDown();
  }

  void Add(float distance, uint32_t colour, bool sorted, uint16_t configMask) {
    auto* o = new LayoutObject(0, static_cast<int32_t>(distance * 65536));
    o->sphereCentre = {0, o->y, 0};
    o->sphereRadius = 65536;
    o->configMask = configMask;
    o->levelCount = 1;
    o->levels[0].levelDistance = 0x40000000;
    o->sortedAlpha = sorted ? 1 : 0;
    auto* mesh = new LitVertexBatch;
    for (FixedVector p : {FixedVector{-65536, o->y, 0}, FixedVector{65536, o->y, 0}, FixedVector{0, o->y, 65536}}) {
      LitVertex v;
      v.position = p;
      v.colour = colour;
      mesh->vertices.push_back(v);
    }
    LitTriangle t;
    t.vertices[0] = 0;
    t.vertices[1] = 1;
    t.vertices[2] = 2;
    t.normal = {0, -65536, 0};  // towards the camera
    mesh->triangles.push_back(t);
    MaterialRange r;
    // Each object's own picture tells its draws apart.
    char name[16];
    snprintf(name, sizeof name, "OBJECT%08X", colour);
    r.material = CreateMaterial(CreateTexture(name, 8, 8, FMT_A8R8G8B8, false, 1, false), 0, 0, 1, 0);
    r.vertexCount = 3;
    r.triangleCount = 1;
    mesh->ranges.push_back(r);
    o->litMesh = mesh;
    world.objects[world.objectCount++] = o;
  }

  // Which object each draw is (by the colour it was made with, through its
  // picture), and its blending.
  struct Drawn {
    uint32_t colour;
    uint32_t alphaBlend;
  };
  std::vector<Drawn> Draws() {
    std::vector<Drawn> out;
    for (const RecordingGfxApi::Draw& d : api.draws) {
      uint32_t colour = 0;
      for (uint32_t c : {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}) {
        char name[16];
        snprintf(name, sizeof name, "OBJECT%08X", c);
        Texture* t = FindTexture(name);
        if (t && t->picture == d.texture0) colour = c;
      }
      out.push_back({colour, d.alphaBlend});
    }
    return out;
  }
};

TEST_F(WorldDrawTest, SolidFirstThenTheSortedObjectsFarToNearWithBlending) {
  RenderSortTree.Reset();
  world.Draw(nullptr, 0, 32, 0, 0);
  const std::vector<Drawn> d = Draws();
  ASSERT_EQ(d.size(), 3u) << "the object of configuration 3 is not drawn";
  EXPECT_EQ(d[0].colour, 0xFF0000FFu);
  EXPECT_EQ(d[0].alphaBlend, 0u);
  EXPECT_EQ(d[1].colour, 0xFF00FF00u) << "40 m before 20 m";
  EXPECT_EQ(d[1].alphaBlend, 1u);
  EXPECT_EQ(d[2].colour, 0xFFFF0000u);
  EXPECT_EQ(d[2].alphaBlend, 1u);
  EXPECT_EQ(GfxGetRenderState(RS_ALPHABLENDENABLE), 0u) << "normal blending after the sorted pass";
}

TEST_F(WorldDrawTest, AVisibilityTableChoosesTheObjects) {
  struct Case {
    std::vector<uint8_t> table;
    int bit;
    std::vector<uint32_t> colours;
  } cases[] = {
      {{0x01, 0x00, 0x00, 0x01}, 0, {0xFF0000FFu}},
      {{0x02, 0x02, 0x02, 0x02}, 1, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u}},
      {{0x02, 0x02, 0x02, 0x02}, 0, {}},
      {{0x00, 0x04, 0x00, 0x04}, 2, {0xFF00FF00u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    api.ClearCalls();
    RenderSortTree.Reset();
    world.Draw(c.table.data(), c.bit, 32, 0, 0);
    const std::vector<Drawn> d = Draws();
    ASSERT_EQ(d.size(), c.colours.size());
    for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i].colour, c.colours[i]);
  }
}

TEST_F(WorldDrawTest, WithoutAConfigurationBothDirectionsAreDrawn) {
  world.objects[0]->directionMask = 2;  // reverse only
  world.reversed = 0;
  RenderSortTree.Reset();
  world.Draw(nullptr, 0, 32, 0, 0);
  EXPECT_EQ(Draws().size(), 2u) << "forwards: the reverse-only object is left out";
  world.configIndex = 0;
  world.objects[3]->configMask = 1;  // configuration 0
  api.ClearCalls();
  RenderSortTree.Reset();
  world.Draw(nullptr, 0, 32, 0, 0);
  EXPECT_EQ(Draws().size(), 4u) << "no configuration: every direction";
}

TEST_F(WorldDrawTest, AFullSortTreeIsReportedAndTheRestIsNotDrawn) {
  RenderSortTree.Reset();
  for (int i = 0; i < SORT_TREE_NODES + 3; ++i) {
    world.AddSortedMesh(static_cast<MeshWorldObject*>(world.objects[1]), i);
  }
  EXPECT_EQ(RenderSortTree.count, SORT_TREE_NODES);
  world.Draw(nullptr, 0, 32, 0, 0);
  EXPECT_TRUE(Shown("MAX ALPHA OBS"));
}

TEST_F(WorldDrawTest, AnObjectPastItsLastLevelDrawsNothing) {
  auto* o = static_cast<MeshWorldObject*>(world.objects[0]);
  o->ReleaseLitMesh();
  o->levels[0].levelDistance = 2 * 65536;  // 9 m away, 4.5 m of detail: beyond it
  RenderSortTree.Reset();
  world.Draw(nullptr, 0, 32, 0, 0);
  for (const Drawn& d : Draws()) EXPECT_NE(d.colour, 0xFF0000FFu);
  ASSERT_NE(o->litMesh, nullptr) << "an empty mesh stands for the distance";
  EXPECT_NE(o->litMesh->Kind(), LitVertexBatch::KIND);
}

}  // namespace
}  // namespace qov::testing
