/*
 * Checks mesh trees and point lists: building a tree from a model node, pruning, copying,
 * colouring, measuring and freeing it, and reading counted points from a data file. Most mesh
 * tests start from Rim, a hand-made strip whose numbers are easy to follow through an operation.
 * Lengths are fixed-point integers, and M is the unit the expected values are written in. The
 * operations change the mesh they are given, so each test builds its own.
 */
#include "graphics/mesh_object.h"
#include "graphics/point_list.h"

#include <gtest/gtest.h>

#include "core/data_file.h"
#include "graphics/material_registry.h"
#include "graphics/model_node.h"
#include "graphics/texture_registry.h"
#include "tests/support/model_fixture.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

using testing::M;

class MeshObjectTest : public testing::ModelTest {};

TEST_F(MeshObjectTest, TreeBuildPutsTheMirroredCopyFirstAndRestoresTheNode) {
  ModelNode model = testing::SampleModel();
  model.flags = 0;
  model.hidden = 0;
  // Copied before the build, which mirrors a sub-node in place for a while and must undo it.
  ModelNode stored = model;
  model.ResolveTextures(false, true, 0, 0xFFFFFFFFu);
  MeshObject mesh;
  mesh.Reset();
  std::vector<ModelTransformRecord> placed;
  int32_t radius = model.BuildMesh(mesh, &placed, 0, true, 0, nullptr, M, M, 0xFFFFFFFFu, 0);

  // The type 4 child comes first, then the mirrored copy at -M, then the same sub-node unmirrored
  // at M.
  ASSERT_EQ(mesh.children.size(), 3u);
  EXPECT_EQ(mesh.children[0]->type, 4);
  EXPECT_EQ(mesh.children[1]->type, 10);
  EXPECT_EQ(mesh.children[1]->rest.position.x, -M);
  EXPECT_EQ(mesh.children[2]->rest.position.x, M);
  // Each symmetric triangle yields itself and its mirror image, so 3 become 6.
  EXPECT_EQ(mesh.TriangleCount(), 6);  // three symmetric triangles of level 0
  // One record for the root and one for each child, so the mirrored copy, child 1, is record 2.
  EXPECT_EQ(placed.size(), 4u);
  EXPECT_EQ(placed[2].position.x, -M);
  EXPECT_EQ(mesh.nearLimit, 0);
  EXPECT_EQ(mesh.farLimit, 100 * M);
  // The mirrored sub-node is back as it was stored.
  EXPECT_EQ(model.subNodes[1].position, stored.subNodes[1].position);
  EXPECT_EQ(model.subNodes[1].points[1].position, stored.subNodes[1].points[1].position);
  // The radius reaches the mirror on either side.
  EXPECT_GE(radius, IntLength3D(M, M, M) + mesh.children[2]->radius);
  EXPECT_EQ(radius, mesh.radius);

  // A sub-node with fewer levels keeps its last one for the deeper levels.
  MeshObject far;
  far.Reset();
  model.BuildMesh(far, nullptr, 1, true, 0, nullptr, M, M, 0xFFFFFFFFu, 0);
  EXPECT_EQ(far.TriangleCount(), 2);
  // Level 1 starts at the distance where level 0 ended, so no distance falls between the two.
  EXPECT_EQ(far.nearLimit, 100 * M);
  EXPECT_EQ(far.farLimit, 300 * M);
  EXPECT_EQ(far.children[0]->TriangleCount(), 1);
}

TEST_F(MeshObjectTest, RemoveEmptyChildrenKeepsAxlesAndOrder) {
  MeshObject mesh;
  mesh.Reset();
  // Types 7 and 9 stay though they have no triangles. Of the two 5s only the second is given one,
  // so the first 5 and the 0 are removed.
  for (uint16_t type : {7, 5, 5, 9, 0}) {
    auto child = std::make_unique<MeshObject>();
    child->Reset();
    child->type = type;
    mesh.children.push_back(std::move(child));
  }
  static_cast<MeshObject&>(*mesh.children[2]).triangles.resize(1);
  Object3D::RemoveEmptyChildren(mesh);
  ASSERT_EQ(mesh.children.size(), 3u);
  EXPECT_EQ(mesh.children[0]->type, 7);
  EXPECT_EQ(mesh.children[1]->type, 5);
  EXPECT_EQ(mesh.children[1]->TriangleCount(), 1);
  EXPECT_EQ(mesh.children[2]->type, 9);
}

// A wheel rim: 10 vertices, 8 triangles, one material range.
MeshObject Rim() {
  MeshObject mesh;
  mesh.Reset();
  for (int i = 0; i < 10; ++i) {
    MeshVertex v;
    // All vertices lie on a line parallel to the x axis, so a turn about that axis changes y and z
    // and leaves x alone.
    v.position = {i * 1000, 0, M / 2};
    v.normal = {0, 0, M};
    mesh.vertices.push_back(v);
  }
  for (int i = 0; i < 8; ++i) {
    MeshTriangle t;
    t.vertices[0] = static_cast<uint16_t>(i);
    t.vertices[1] = static_cast<uint16_t>(i + 1);
    t.vertices[2] = static_cast<uint16_t>(i + 2);
    t.normal = {0, 0, M};
    mesh.triangles.push_back(t);
  }
  // The counts have to match the 10 vertices and 8 triangles above, since copying scales them as
  // well.
  mesh.ranges.push_back({0, nullptr, 10, 8});
  return mesh;
}

TEST_F(MeshObjectTest, RotatedCopiesTurnAboutTheAxle) {
  MeshObject mesh = Rim();
  ASSERT_TRUE(MeshObject::MakeRotatedCopies(mesh, 5));
  EXPECT_EQ(mesh.VertexCount(), 50);
  EXPECT_EQ(mesh.TriangleCount(), 40);
  EXPECT_EQ(mesh.ranges[0].vertexCount, 50);
  EXPECT_EQ(mesh.ranges[0].triangleCount, 40);
  // Triangles 24 to 31 are copy 3 (3 * 8 = 24), whose indices must be raised by 3 * 10 to stay
  // within vertices 30 to 39.
  for (int t = 24; t < 32; ++t) {
    for (uint16_t v : mesh.triangles[static_cast<size_t>(t)].vertices) {
      EXPECT_GE(v, 30);
      EXPECT_LE(v, 39);
    }
  }
  // Copy 1 is a fifth of a turn on: z = cos 72 degrees, y = -sin 72 degrees.
  const MeshVertex& v = mesh.vertices[10];
  // The tolerance of 8 units leaves room for fixed-point rounding.
  EXPECT_NEAR(v.position.z, 0.309017 * M / 2, 8);
  EXPECT_NEAR(v.position.y, -0.951057 * M / 2, 8);
  EXPECT_EQ(v.position.x, 0);
  // Triangle 8 is the first of copy 1; its normal has to turn along with the vertices.
  EXPECT_NEAR(mesh.triangles[8].normal.y, -0.951057 * M, 8);
}

TEST_F(MeshObjectTest, RotatedCopiesRefuseWhatTheyCannotHold) {
  MeshObject twoRanges = Rim();
  // A second range is refused even when it is empty.
  twoRanges.ranges.push_back({0, nullptr, 0, 0});
  EXPECT_FALSE(MeshObject::MakeRotatedCopies(twoRanges, 3));
  MeshObject big = Rim();
  EXPECT_FALSE(MeshObject::MakeRotatedCopies(big, 641));
  EXPECT_FALSE(MeshObject::MakeRotatedCopies(big, 0));
  // A refused call leaves the mesh as it was, so the same object can be used for the 640 copies
  // that are accepted.
  EXPECT_EQ(big.VertexCount(), 10);
  EXPECT_TRUE(MeshObject::MakeRotatedCopies(big, 640));
  EXPECT_EQ(big.VertexCount(), 6400);
}

TEST_F(MeshObjectTest, MarkColourIsOrangeOrRedAndRedForChildren) {
  MeshObject mesh = Rim();
  auto child = std::make_unique<MeshObject>(Rim());
  mesh.children.push_back(std::move(child));
  mesh.SetMarkColour(1);
  // Rim sets no colours, so this dereference relies on SetMarkColour having given every vertex
  // one.
  EXPECT_EQ(*mesh.vertices[0].colour, (Colour{255, 160, 60, 0}));
  const auto& first = static_cast<MeshObject&>(*mesh.children[0]);
  EXPECT_EQ(*first.vertices[9].colour, (Colour{255, 0, 0, 0}));
  mesh.SetMarkColour(0);
  EXPECT_EQ(*mesh.vertices[0].colour, (Colour{255, 0, 0, 0}));
}

TEST_F(MeshObjectTest, BoundsAndCoordinateRange) {
  MeshObject mesh = Rim();
  auto child = std::make_unique<MeshObject>();
  child->Reset();
  child->rest.position = {0, 3 * M, 4 * M};
  child->radius = M;
  mesh.children.push_back(std::move(child));
  // The child lies sqrt(3 * 3 + 4 * 4) = 5 M away, and its own radius of M brings the bound to 6
  // M.
  EXPECT_EQ(mesh.ComputeBounds(), 6 * M);
  float low, high;
  mesh.CoordinateRange(low, high);
  EXPECT_FLOAT_EQ(low, 0.0f);
  // The largest x is 9 * 1000, returned as a float after division by 65536.
  EXPECT_FLOAT_EQ(high, 9000.0f / 65536.0f);
  MeshObject empty;
  empty.Reset();
  // Both outputs are written even without vertices, so the values of the previous call do not
  // survive.
  empty.CoordinateRange(low, high);
  EXPECT_EQ(low, 0.0f);
  EXPECT_EQ(high, 0.0f);
  EXPECT_EQ(empty.ComputeBounds(), 0);
}

TEST_F(MeshObjectTest, FreeTreeEmptiesTheWholeTree) {
  MeshObject mesh = Rim();
  mesh.children.push_back(std::make_unique<MeshObject>(Rim()));
  // The root is a local variable: it is emptied, not deleted, and can still be queried.
  Object3D::FreeTree(mesh);
  EXPECT_EQ(mesh.VertexCount(), 0);
  EXPECT_TRUE(mesh.children.empty());
  EXPECT_TRUE(mesh.ranges.empty());
}

class PointListTest : public testing::InTempDir {};

TEST_F(PointListTest, ReadsCountedPairsAndRefusesBadCounts) {
  struct Case {
    const char* what;
    // A 4-byte count, then 8 bytes for each point: two points take 4 + 2 * 8 = 20 bytes. The last
    // case claims three points but carries bytes for only one.
    std::vector<uint8_t> body;
    bool ok;
    int count;
  } cases[] = {
      {"two points", {2, 0, 0, 0, 0, 0, 128, 63, 0, 0, 0, 64, 0, 0, 64, 64, 0, 0, 128, 64}, true, 2},
      {"empty", {0, 0, 0, 0}, true, 0},
      {"negative count", {255, 255, 255, 255}, false, 0},
      {"count past the end", {3, 0, 0, 0, 0, 0, 128, 63, 0, 0, 0, 64}, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<uint8_t> image = testing::HeaderBytes("KWTEST", 1, k.body);
    DataFile file;
    // Fatal, so that a refusal seen below comes from reading the list and not from the header.
    ASSERT_TRUE(file.OpenImage(image.data(), image.size(), "KWTEST", nullptr, nullptr, 1));
    PointList list;
    EXPECT_EQ(list.Read(file), k.ok);
    // A refused list must be left with no points.
    EXPECT_EQ(list.Count(), k.count);
    if (k.count == 2) {
      EXPECT_EQ(list.points[0].x, 1.0f);
      EXPECT_EQ(list.points[1].y, 4.0f);
    }
  }
}

}  // namespace
}  // namespace qov
