/*
 * Tests the two shapes made from a ModelNode's points and triangles: the collision body, taken
 * from the lowest level of detail within size limits, and the triangle mesh with its mirrored
 * copies. Nodes are built by hand in fixed point, where M is 1.0, and the order in which points
 * are added decides the vertex numbers expected later. Symmetric points and triangles count twice
 * in both shapes. The last test needs no node and checks plane normals alone.
 */
#include "graphics/shape_mesh.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/model_node.h"
#include "tests/support/model_fixture.h"

namespace qov {
namespace {

using testing::M;

// Two levels of detail; the lowest holds `symmetricPoints` mirrored points
// and `plainPoints` on one side, `symmetricTriangles` mirrored triangles and
// `plainTriangles` others over them. Level 0 is much finer and never counts.
ModelNode HullModel(int symmetricPoints, int plainPoints, int symmetricTriangles, int plainTriangles) {
  ModelNode node = testing::BareNode();
  node.lodCount = 2;
  // Level 0 alone would give 80 points and 76 triangles once mirrored, over both limits, so an OK
  // status shows that it was not counted.
  for (int i = 0; i < 40; ++i) testing::AddPoint(node, M + i, i * M / 8, M, POINT_SYMMETRIC);
  for (int i = 0; i < 38; ++i) {
    testing::AddTriangle(node, static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2),
                         TRIANGLE_SYMMETRIC);
  }
  // Triangles name points by their place in the whole node, so the lowest level's numbers start
  // after the 40 points of level 0.
  const int first = static_cast<int>(node.points.size());
  int total = symmetricPoints + plainPoints;
  for (int i = 0; i < total; ++i) {
    // Points around a loop, so that every triangle has an area.
    int32_t y = (i % 6) * M / 2, z = (i / 6) * M / 2 + (i % 2) * M / 4;
    // x stays above zero, which keeps a symmetric point apart from its mirror image.
    testing::AddPoint(node, M / 2 + i * 1000, y, z, i < symmetricPoints ? POINT_SYMMETRIC : 0);
  }
  // Wraps round the loop: with 12 points, triangle 20 takes 20 % 12 = 8, then 9, then 27 % 12 = 3,
  // which are points 48, 49 and 43. A total of 0 must come with no triangles, or the remainder
  // would divide by zero.
  auto point = [&](int k) { return static_cast<uint16_t>(first + k % total); };
  for (int i = 0; i < symmetricTriangles + plainTriangles; ++i) {
    ModelTriangle& t = testing::AddTriangle(node, point(i), point(i + 1), point(i + 7),
                                            i < symmetricTriangles ? TRIANGLE_SYMMETRIC : 0);
    t.lod = 1;
  }
  return node;
}

TEST(PhysicsShapeTest, LimitsOfTheLowestLevel) {
  // The limits hold after mirroring: 12 symmetric points make 24 and a plain one is the 25th; 21
  // symmetric triangles make 42 and a plain one is the 43rd.
  struct Case {
    const char* what;
    int symmetricPoints, plainPoints, symmetricTriangles, plainTriangles;
    const char* status;
  } cases[] = {
      {"24 points, 42 triangles", 12, 0, 21, 0, ": OK"},
      {"25 points", 12, 1, 21, 0, ": No physics - More than 24 vertices in lowest LOD"},
      {"43 triangles", 12, 0, 21, 1, ": No physics - More than 42 triangles in lowest LOD"},
      {"nothing in the lowest level", 0, 0, 0, 0, ": No physics - No points in lowest LOD"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ModelNode node = HullModel(k.symmetricPoints, k.plainPoints, k.symmetricTriangles, k.plainTriangles);
    CollisionShape body;
    body.points.push_back({9.0f, 9.0f, 9.0f});
    std::string status = node.BuildPhysicsShape(body, 1.0f, 0xFFFFFFFFu);
    EXPECT_EQ(status, k.status);
    if (status == ": OK") {
      // The point put in beforehand is gone: an accepted shape replaces the body's points instead
      // of adding to them.
      EXPECT_EQ(body.points.size(), 24u);
      EXPECT_EQ(body.triangles.size(), 42u);
      for (const CollisionTriangle& t : body.triangles) {
        for (int32_t p : t.points) EXPECT_LT(static_cast<size_t>(p), body.points.size());
      }
    } else {
      // A refused shape leaves the body as it was.
      ASSERT_EQ(body.points.size(), 1u);
      EXPECT_EQ(body.points[0][0], 9.0f);
    }
    EXPECT_EQ(node.lastMesh, nullptr);
  }
  ModelNode none = testing::BareNode();
  none.lodCount = 0;
  CollisionShape body;
  EXPECT_STREQ(none.BuildPhysicsShape(body, 1.0f, 0xFFFFFFFFu), ": No physics - No points in lowest LOD");
}

TEST(PhysicsShapeTest, BodyPointsAreScaledAndNormalsAreNot) {
  ModelNode node = testing::BareNode();
  int a = testing::AddPoint(node, M, 0, 0);
  int b = testing::AddPoint(node, M, 2 * M, 0);
  int c = testing::AddPoint(node, M, 0, M);
  testing::AddTriangle(node, a, b, c);
  CollisionShape body;
  ASSERT_STREQ(node.BuildPhysicsShape(body, 2.0f, 0xFFFFFFFFu), ": OK");
  ASSERT_EQ(body.points.size(), 3u);
  EXPECT_EQ(body.points[1], (std::array<float, 3>{2.0f, 4.0f, 0.0f}));
  // The edges (0, 2, 0) and (0, 0, 1) have the cross product (2, 0, 0), which is brought to length
  // 1; the scale of 2 does not show in it.
  EXPECT_EQ(body.triangles[0].normal, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(body.triangles[0].points, (std::array<int32_t, 3>{0, 1, 2}));
  // Parts outside the mask give no shape.
  CollisionShape other;
  EXPECT_STREQ(node.BuildPhysicsShape(other, 1.0f, 0xFFFFFFFEu), ": No physics - No points in lowest LOD");
}

TEST(ShapeMeshTest, SymmetricPointsGiveTwoVerticesEvenWhenOneSideIsUsed) {
  InitTextColours();
  ModelNode node = testing::BareNode();
  int a = testing::AddPoint(node, M, 0, 0, POINT_SYMMETRIC);
  int b = testing::AddPoint(node, M, M, 0, POINT_SYMMETRIC);
  int c = testing::AddPoint(node, 0, 0, M, POINT_ON_MIRROR_PLANE);
  int unused = testing::AddPoint(node, 5 * M, 0, 0, POINT_SYMMETRIC);
  (void)unused;
  testing::AddTriangle(node, a, b, c);
  testing::AddTriangle(node, a, static_cast<uint16_t>(b | POINT_MIRROR_BIT), static_cast<uint16_t>(c | POINT_MIRROR_BIT),
                       TRIANGLE_SYMMETRIC)
      .part = 2;
  ShapeMesh shape;
  shape.Reset();
  node.BuildShapeMesh(shape, nullptr, 0, 0, nullptr, 0xFFFFFFFFu, 1u << 2);
  // a takes vertices 0 and 1, b takes 2 and 3, and c on the mirror plane takes only 4; the unused
  // point gets none.
  ASSERT_EQ(shape.VertexCount(), 5);
  EXPECT_EQ(shape.vertices[1].position, (FixedVector{-M, 0, 0}));
  EXPECT_EQ(shape.vertices[4].position, (FixedVector{0, 0, M}));
  ASSERT_EQ(shape.TriangleCount(), 3);
  // The edges (0, 1, 0) and (-1, 0, 1) give (1, 0, 1), and 65536 / sqrt(2) rounds to 46341.
  EXPECT_EQ(shape.triangles[0].normal, (FixedVector{46341, 0, 46341}));
  // Bit 15 takes the mirror vertex of a symmetric point, the point's own
  // vertex otherwise; the mirrored copy takes mirror vertices in reverse.
  EXPECT_EQ(shape.triangles[1].vertices[0], 0);
  EXPECT_EQ(shape.triangles[1].vertices[1], 3);
  EXPECT_EQ(shape.triangles[1].vertices[2], 4);
  // Mirroring turns the winding round, so the reversed order keeps the copy's front on the
  // outside.
  EXPECT_EQ(shape.triangles[2].vertices[0], 4);
  EXPECT_EQ(shape.triangles[2].vertices[1], 3);
  EXPECT_EQ(shape.triangles[2].vertices[2], 1);
  EXPECT_EQ(shape.triangles[0].flags, 0);
  // Part 2 is bit 2 of the last argument, 1u << 2; triangle 0 is in another part and stays
  // unflagged.
  EXPECT_EQ(shape.triangles[1].flags, TRIANGLE_IN_FLAG_MASK);
  EXPECT_EQ(shape.triangles[2].part, 2);
  const FixedVector *p, *q, *r;
  EXPECT_EQ(shape.GetTriangle(0, p, q, r), 0);
  ASSERT_EQ(shape.GetTriangle(1, p, q, r), 1);
  EXPECT_EQ(*q, (FixedVector{-M, M, 0}));
  shape.SetMarkColour(1);
  EXPECT_EQ(*shape.triangles[2].colour, (Colour{255, 160, 60, 0}));
}

TEST(ShapeMeshTest, TrianglePlaneNormal) {
  ShapeMesh shape;
  shape.Reset();
  shape.vertices.resize(4);
  shape.vertices[0].position = {0, 0, 0};
  shape.vertices[1].position = {M, 0, 0};
  shape.vertices[2].position = {0, M, 0};
  shape.vertices[3].position = {2 * M, 0, 0};
  ShapeTriangle t;
  MakeTrianglePlane(t, shape, 0, 1, 2, nullptr, 0, 0);
  EXPECT_EQ(t.normal, (FixedVector{0, 0, M}));
  MakeTrianglePlane(t, shape, 0, 2, 1, nullptr, 0, 0);
  EXPECT_EQ(t.normal, (FixedVector{0, 0, -M}));
  // Edges on one line have a zero cross product, so there is no length to divide by and the normal
  // stays zero.
  MakeTrianglePlane(t, shape, 0, 1, 3, nullptr, 0, 0);  // all on one line
  EXPECT_EQ(t.normal, (FixedVector{0, 0, 0}));
}

}  // namespace
}  // namespace qov
