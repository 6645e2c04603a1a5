// The drawing halves of the software-lit geometry: vertex colours for the
// camera's light, lit vertex batches and drawable meshes through the world
// batch, and meshes added to mesh groups.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/mesh_object.h"
#include "graphics/vertex_lighting.h"
#include "tests/support/recording_device.h"

namespace qov {
namespace {

constexpr int32_t M = 65536;

class SceneDrawingTest : public ::testing::Test {
 protected:
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  FixedCamera camera;
  ShadingLevels savedShading = Shading;
  WorldSunLight savedSun = WorldSun;

  void SetUp() override {
    ASSERT_EQ(device.createResult, 0);
    BuildSineTables();
    InitIdentityTransform();
    // 10 m above the origin, looking straight down.
    FixedCamera::Init(&camera, {0, 0, 10 * M}, {0, 0, M}, M, 0, {0, 0, M});
    camera.BuildViewMatrix();
    Shading = ShadingLevels();
    Shading.ambient[0] = Shading.ambient[1] = Shading.ambient[2] = 100;
    WorldSun.direction = {0, 0, M};
    WorldSun.colour[0] = WorldSun.colour[1] = WorldSun.colour[2] = 200;
    // The paint light of camera-space normals: along camera y.
    camera.lightDirectionInView = {0, M, 0};
    camera.upInView = {0, M, 0};
    camera.sunRed = camera.sunGreen = camera.sunBlue = 200;
    camera.specularOn = 0;
    GfxBeginScene();
    api.ClearCalls();
  }
  void TearDown() override {
    Shading = savedShading;
    WorldSun = savedSun;
    MaterialDoubleBrightness = 0;
    OrthoZoom = 0;
    CurrentCamera = nullptr;
    DeleteAllMeshGroups();
  }

  const WorldVertex* WorldVertices() {
    return reinterpret_cast<const WorldVertex*>(api.objects.at(WorldBatch.vertices->buffer).data[0].data());
  }
  const uint16_t* WorldIndices() {
    return reinterpret_cast<const uint16_t*>(api.objects.at(WorldBatch.indices->buffer).data[0].data());
  }
};

TEST_F(SceneDrawingTest, VertexColoursForTheCamerasLight) {
  const Colour grey{128, 128, 128, 0};
  struct Case {
    const char* name;
    FixedVector normal;
    Colour colour;
    uint32_t expected;
  } cases[] = {
      // (100 x 128 + 65536 x 128 x 200 >> 16) / 256 = 150
      {"facing the light", {0, M, 0}, grey, 0xFF969696u},
      // Behind the light only the ambient: 100 x 128 / 256 = 50.
      {"light behind", {0, -M, 0}, grey, 0xFF323232u},
      {"a fixed colour as it is", {0, -M, 0}, {10, 20, 30, COLOUR_FIXED}, 0xFF0A141Eu},
  };
  for (const Case& c : cases) EXPECT_EQ(LightVertexColour(c.normal, c.colour), c.expected) << c.name;
  EXPECT_EQ(LightVertexColourBack({0, -M, 0}, grey), 0xFF969696u);
  // The world variant takes the world's sun and world z as up.
  EXPECT_EQ(LightVertexColourWorld({0, 0, M}, grey), 0xFF969696u);
  // Doubled modulation halves every channel: white becomes 127.
  MaterialDoubleBrightness = 1;
  Shading.ambient[0] = Shading.ambient[1] = Shading.ambient[2] = 255;
  EXPECT_EQ(LightVertexColour({0, M, 0}, {255, 255, 255, 0}), 0xFF7F7F7Fu);
}

TEST_F(SceneDrawingTest, PaintLightingShiftsAndHighlights) {
  const Colour grey{128, 128, 128, 0};
  // (100 + 200) x 128 = 38400: >> 8 is 150, >> 10 a quarter of it.
  EXPECT_EQ(LightVertexColourSpecular({0, M, 0}, grey, 0), 0xFF969696u);
  EXPECT_EQ(LightVertexColourSpecular({0, M, 0}, grey, 2), 0xFF252525u);
  EXPECT_EQ(SpecularHighlightColour({0, M, 0}), 0xFF000000u);  // the highlight is off
  camera.specularOn = 1;
  camera.halfDirectionInView = {0, M, 0};
  // The highlight at full strength adds 200 x 256 per channel: white.
  EXPECT_EQ(LightVertexColourSpecular({0, M, 0}, grey, 0), 0xFFFFFFFFu);
  // Below 0.875 of the half direction there is no highlight.
  camera.halfDirectionInView = {0, 0, M};
  EXPECT_EQ(LightVertexColourSpecular({0, M, 0}, grey, 0), 0xFF969696u);
  EXPECT_EQ(LightVertexColourSpecular({0, M, 0}, {1, 2, 3, COLOUR_FIXED}, 2), 0xFF010203u);
}

// Two triangles on the ground, one facing up at the camera and one facing
// down, in one plain range; a second range reflects the sky.
TEST_F(SceneDrawingTest, ALitBatchDrawsWhatFacesTheCameraCornersFirstThirdSecond) {
  LitVertexBatch batch;
  const Colour grey{128, 128, 128, 0};
  for (int i = 0; i < 6; ++i) {
    LitVertex v;
    v.position = {(i % 3) * M, (i / 3) * M, 0};
    v.normal[2] = 1.0f;
    v.u = 0.25f;
    v.v = 0.75f;
    LitVertex::Light(v, grey, {0, 0, M}, 0);
    batch.vertices.push_back(v);
  }
  LitTriangle up, down, sky;
  LitTriangle::Set(up, {0, 0, M}, 0, 1, 2);
  LitTriangle::Set(down, {0, 0, -M}, 0, 2, 1);
  LitTriangle::Set(sky, {0, 0, M}, 3, 4, 5);
  batch.triangles = {up, down, sky};
  MaterialRange plain, reflecting;
  plain.material = DefaultMaterial;
  plain.vertexCount = 3;
  plain.triangleCount = 2;
  reflecting.material = DefaultMaterial;
  reflecting.flags = RANGE_SPECIAL;
  reflecting.vertexCount = 3;
  reflecting.triangleCount = 1;
  batch.ranges = {plain, reflecting};
  batch.Draw();
  ASSERT_EQ(api.draws.size(), 2u);
  EXPECT_EQ(api.draws[0].primitiveCount, 1u);
  EXPECT_EQ(api.draws[1].primitiveCount, 1u);
  // The last draw's buffers: the sky range's vertices and its one triangle.
  const WorldVertex* v = WorldVertices();
  const uint16_t* i = WorldIndices();
  EXPECT_EQ(i[0], 0u);
  EXPECT_EQ(i[1], 2u);
  EXPECT_EQ(i[2], 1u);
  // Half the ambient (50) and half the sun (100) times 128 / 128: 150.
  EXPECT_EQ(v[0].colour, 0xFF969696u);
  // Both reflection factors 0: the middle of the sky picture.
  EXPECT_EQ(v[0].u, 0.5f);
  EXPECT_EQ(v[0].v, 0.5f);
  EXPECT_EQ(v[0].x, 0.0f);
  EXPECT_EQ(v[1].y, 1.0f);
  // Left as the next drawing expects.
  EXPECT_EQ(CurrentBatchMaterial, nullptr);
}

// A mesh of two triangles at 10 m depth in camera axes: one facing the
// camera (normal towards -z), one facing away.
std::unique_ptr<MeshObject> Pair(int32_t depth) {
  auto mesh = std::make_unique<MeshObject>();
  mesh->Reset();
  static Colour grey{128, 128, 128, 0};
  for (int i = 0; i < 3; ++i) {
    MeshVertex v;
    v.position = {(i == 1) * M, (i == 2) * M, 0};
    v.normal = {0, 0, -M};
    v.colour = &grey;
    mesh->vertices.push_back(v);
  }
  MeshTriangle front, back;
  front.vertices[0] = 0, front.vertices[1] = 1, front.vertices[2] = 2;
  front.normal = {0, 0, -M};
  back.vertices[0] = 0, back.vertices[1] = 2, back.vertices[2] = 1;
  back.normal = {0, 0, M};
  mesh->triangles = {front, back};
  MaterialRange range;
  range.material = DefaultMaterial;
  range.vertexCount = 3;
  range.triangleCount = 2;
  mesh->ranges.push_back(range);
  mesh->rest.position = {0, 0, depth};
  mesh->radius = 2 * M;
  return mesh;
}

TEST_F(SceneDrawingTest, AMeshDrawsOnlyItsFrontFacesAndNothingBehindTheCamera) {
  FixedTransform camera;
  camera.matrix.SetScale(M);
  auto mesh = Pair(10 * M);
  mesh->Draw(0, camera);
  ASSERT_EQ(api.draws.size(), 1u);
  EXPECT_EQ(api.draws[0].primitiveCount, 1u);
  EXPECT_EQ(WorldVertices()[0].z, 10.0f);
  // Behind the camera: neither the mesh nor its children.
  api.ClearCalls();
  auto behind = Pair(-10 * M);
  behind->children.push_back(Pair(20 * M));
  behind->Draw(1, camera);
  EXPECT_TRUE(api.draws.empty());
  // In the overhead view every triangle is drawn, 1000 m further off.
  OrthoZoom = M;
  mesh->Draw(0, camera);
  ASSERT_EQ(api.draws.size(), 1u);
  EXPECT_EQ(api.draws[0].primitiveCount, 2u);
  EXPECT_EQ(WorldVertices()[0].z, 1010.0f);
}

TEST_F(SceneDrawingTest, PosedDrawsTakeAtMostAHundredBones) {
  FixedTransform camera;
  camera.matrix.SetScale(M);
  auto mesh = Pair(10 * M);
  std::vector<FixedTransform> bones(101, camera);
  mesh->DrawPosed(camera, bones.data(), 101);
  EXPECT_TRUE(api.draws.empty());
  mesh->DrawPosed(camera, bones.data(), 100);
  ASSERT_EQ(api.draws.size(), 1u);
  EXPECT_EQ(api.draws[0].primitiveCount, 2u);  // no facing test
  // More vertices than the work table holds: not drawn.
  api.ClearCalls();
  mesh->vertices.resize(MESH_MAX_VERTICES + 1, mesh->vertices[0]);
  mesh->Draw(0, camera);
  EXPECT_TRUE(api.draws.empty());
}

TEST_F(SceneDrawingTest, AMeshAddsTheRangesOfItsPassToAGroup) {
  Material* solid = GetMaterial("", 0, 0, 1, 0);
  Material* glass = GetMaterial("", 1, 0, 1, 0);
  auto mesh = Pair(0);
  mesh->triangles[1] = mesh->triangles[0];
  mesh->ranges[0].material = solid;
  mesh->ranges[0].triangleCount = 1;
  MaterialRange alpha;
  alpha.material = glass;
  alpha.flags = RANGE_ALPHA;
  alpha.triangleCount = 1;
  mesh->ranges.push_back(alpha);
  mesh->vertices[1].flags = 1 << 6;  // lighting shift 1
  MeshGroup* g = GetMeshGroup("car");
  g->Begin(1);
  g->SetSubGroup(0, solid, VERTEX_TYPE_OF_MATERIAL);
  MeshObject::BuildRendering(*mesh, *g, 0);  // the solid range
  MeshObject::BuildRendering(*mesh, *g, 1);  // the glass range: not in the group
  EXPECT_EQ(g->End(), 2);
  const MeshSubGroup& s = g->subGroups[0];
  EXPECT_EQ(s.partRanges[0].endIndex, 3u);
  EXPECT_EQ(s.partRanges[0].endVertex, 3u);
  EXPECT_TRUE(s.IsEmpty(1));
  // Vertex 1 (pre-lit layout: position, diffuse, ...): colour halved by its shift.
  uint32_t diffuse;
  memcpy(&diffuse, api.objects.at(s.vertices->buffer).data[0].data() + 28 + 12, 4);
  EXPECT_EQ(diffuse, 0xFF404040u);
}

}  // namespace
}  // namespace qov
