/*
 * Checks how a tree of model nodes is flattened into one pre-lit batch of vertices in world space.
 * FillLitBatch walks a node and its sub-nodes, places their points and groups the triangles into
 * ranges by material. The colour stored in a vertex comes from the ambient level, the sun, the
 * palette colour and two brightness settings. These lights are globals, so the fixture sets known
 * values before a test and restores them afterwards.
 */
#include <gtest/gtest.h>

#include "graphics/material_registry.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/model_node.h"
#include "graphics/texture_registry.h"
#include "tests/support/model_fixture.h"

namespace qov {
namespace {

using testing::M;

class LitBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSineTables();
    ReleaseAllMaterials(true);
    ReleaseAllTextures(true);
    saved = Shading;
    savedSun = WorldSun;
    // Ambient 100 and sun 200 count by half, so a surface facing the sun gets 50 + 100 = 150 and
    // one facing away gets 50. The expected colours below follow from these two sums.
    Shading.ambient[0] = Shading.ambient[1] = Shading.ambient[2] = 100;
    WorldSun.direction = {0, 0, M};
    WorldSun.colour[0] = WorldSun.colour[1] = WorldSun.colour[2] = 200;
  }
  void TearDown() override {
    Shading = saved;
    WorldSun = savedSun;
    // The lighting cases leave this at the value of their last row, so it is cleared for later
    // tests.
    MaterialDoubleBrightness = 0;
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
  }
  ShadingLevels saved;
  WorldSunLight savedSun;
};

// One triangle of its own points in a new material named `texture`.
void AddPiece(ModelNode& node, const char* texture, int32_t x) {
  // A triangle reaches its material through a chain of indices: its colour names a mapping, and
  // the mapping names the material. The links are therefore added from the texture upwards.
  int material = testing::AddMaterial(node, texture, testing::AddTexture(node, texture));
  int mapping = testing::AddMapping(node, MAPPING_X_Z, material, material);
  int colour = testing::AddColour(node, texture, 128, 128, 128, static_cast<uint16_t>(mapping));
  int a = testing::AddPoint(node, x, 0, 0), b = testing::AddPoint(node, x + M, 0, 0);
  int c = testing::AddPoint(node, x, M, 0);
  testing::AddTriangle(node, a, b, c).colour = static_cast<uint8_t>(colour);
}

TEST_F(LitBatchTest, SubNodesMergeIntoTheRangesOfTheirMaterials) {
  ModelNode root = testing::BareNode("root");
  testing::ClearPalette(root);
  AddPiece(root, "paint", 0);
  AddPiece(root, "leaf", 2 * M);
  ModelNode branch = testing::BareNode("branch");
  testing::ClearPalette(branch);
  AddPiece(branch, "bark", 0);
  AddPiece(branch, "paint", 4 * M);
  // The root is placed at x = 10 M and the branch's paint starts at x = 4 M, so its first point
  // lands at (14 M, 5 M, 0).
  branch.position = {0, 5 * M, 0};
  root.subNodes.push_back(branch);

  FixedTransform placed;
  placed.matrix.SetScale(M);
  placed.position = {10 * M, 0, 0};
  FixedMatrix turn;
  turn.SetScale(M);
  root.ResolveTextures(true, false, 0, 0xFFFFFFFFu);
  LitVertexBatch batch;
  root.FillLitBatch(batch, placed, turn, 0, 0);

  ASSERT_EQ(batch.ranges.size(), 3u);
  // Paint holds one triangle of the root and one of the branch, 6 vertices in all; leaf and bark
  // have 3 each, which makes the 12 vertices and 4 triangles below.
  EXPECT_EQ(batch.ranges[0].material->texture->name, std::string("paint"));
  EXPECT_EQ(batch.ranges[0].vertexCount, 6);
  EXPECT_EQ(batch.ranges[0].triangleCount, 2);
  EXPECT_EQ(batch.ranges[1].material->texture->name, std::string("leaf"));
  EXPECT_EQ(batch.ranges[2].material->texture->name, std::string("bark"));
  ASSERT_EQ(batch.vertices.size(), 12u);
  ASSERT_EQ(batch.triangles.size(), 4u);
  // Every triangle uses the vertices of its own range.
  int vertexStart = 0, triangle = 0;
  // Ranges lie back to back in the order of the list, so the start of a range is the sum of the
  // vertex counts before it.
  for (const MaterialRange& r : batch.ranges) {
    for (int t = 0; t < r.triangleCount; ++t, ++triangle) {
      for (int32_t v : batch.triangles[static_cast<size_t>(triangle)].vertices) {
        EXPECT_GE(v, vertexStart);
        EXPECT_LT(v, vertexStart + r.vertexCount);
      }
    }
    vertexStart += r.vertexCount;
  }
  // The branch's paint sits after the root's, moved into world space.
  EXPECT_EQ(batch.vertices[0].position.x, 10 * M);
  bool branchPaint = false;
  for (int v = 3; v < 6; ++v) branchPaint |= batch.vertices[static_cast<size_t>(v)].position == FixedVector{14 * M, 5 * M, 0};
  EXPECT_TRUE(branchPaint);
  // Pre-lit: ambient 100 / 2 plus the sun overhead (200 / 2) on grey 128.
  EXPECT_EQ(batch.vertices[0].colour, 0xFF969696u);
  EXPECT_EQ(batch.vertices[0].normal[2], 1.0f);
}

TEST_F(LitBatchTest, SymmetricSubNodeAddsItsMirroredCopy) {
  ModelNode root = testing::BareNode("root");
  ModelNode side = testing::BareNode("side");
  side.flags = NODE_SYMMETRIC;
  // The node's points span x = 2 M to 3 M, so its mirrored copy spans -2 M to -3 M and supplies
  // the three vertices left of zero.
  side.position = {2 * M, 0, 0};
  int a = testing::AddPoint(side, 0, 0, 0), b = testing::AddPoint(side, M, 0, 0), c = testing::AddPoint(side, 0, M, 0);
  testing::AddTriangle(side, a, b, c);
  root.subNodes.push_back(side);
  FixedTransform placed;
  placed.matrix.SetScale(M);
  FixedMatrix turn;
  turn.SetScale(M);
  LitVertexBatch batch;
  root.FillLitBatch(batch, placed, turn, 0, 0);
  ASSERT_EQ(batch.vertices.size(), 6u);
  int left = 0;
  for (const LitVertex& v : batch.vertices) left += v.position.x < 0;
  EXPECT_EQ(left, 3);
  // Adding the mirrored copy must leave the node's own position as it was.
  EXPECT_EQ(root.subNodes[0].position.x, 2 * M);
  // Levels the root does not have give nothing.
  LitVertexBatch none;
  root.FillLitBatch(none, placed, turn, 1, 0);
  EXPECT_TRUE(none.vertices.empty());
}

TEST_F(LitBatchTest, VertexLightingByTheSun) {
  // Green 64 facing the sun gives 150 * 64 / 128 = 75 (0x4B), and halved 37 (0x25), rounded down.
  // Full white would reach 298 and is held at 255.
  struct Case {
    const char* what;
    Colour colour;
    FixedVector normal;
    int shift;
    int doubled;
    uint32_t expected;
  } cases[] = {
      {"facing the sun", {128, 64, 0, 0}, {0, 0, M}, 0, 0, 0xFF964B00u},
      {"facing away: ambient only", {128, 64, 0, 0}, {0, 0, -M}, 0, 0, 0xFF321900u},
      {"lighting shift 1 halves", {128, 64, 0, 0}, {0, 0, M}, 1, 0, 0xFF4B2500u},
      {"double brightness halves", {128, 64, 0, 0}, {0, 0, M}, 0, 1, 0xFF4B2500u},
      {"bright colours stop at 255", {255, 255, 255, 0}, {0, 0, M}, 0, 0, 0xFFFFFFFFu},
      {"fixed colour is never lit", {10, 20, 30, COLOUR_FIXED}, {0, 0, -M}, 3, 1, 0xFF0A141Eu},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MaterialDoubleBrightness = k.doubled;
    LitVertex v;
    LitVertex::Light(v, k.colour, k.normal, k.shift);
    EXPECT_EQ(v.colour, k.expected);
  }
}

TEST_F(LitBatchTest, UpNormalColoursLightAsIfFacingUp) {
  Colour grey{128, 128, 128, 0x04};
  MeshVertex vertex;
  vertex.colour = &grey;
  // This normal is at right angles to the sun, so without the flag the ambient 50 (0x32) is left.
  // With it the vertex is lit, and its normal stored, as if it pointed up.
  vertex.normal = {M, 0, 0};
  FixedTransform placed;
  placed.matrix.SetScale(M);
  LitVertex out;
  MeshBuilder::LightVertex(placed, placed.matrix, vertex, out);
  EXPECT_EQ(out.normal[2], 1.0f);
  EXPECT_EQ(out.colour, 0xFF969696u);
  // The vertex holds a pointer to this colour, so clearing the flag here changes the next call.
  grey.flags = 0;
  MeshBuilder::LightVertex(placed, placed.matrix, vertex, out);
  EXPECT_EQ(out.normal[0], 1.0f);
  EXPECT_EQ(out.colour, 0xFF323232u);
}

}  // namespace
}  // namespace qov
