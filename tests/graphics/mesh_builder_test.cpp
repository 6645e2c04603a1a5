/*
 * Checks how a model node becomes a mesh of shared vertices, triangles and material ranges.
 * Textures are resolved first, then BuildMesh picks the triangles of the wanted level and parts,
 * mirrors the symmetric ones, merges or splits corners into vertices, maps their texture
 * coordinates and sorts the result into ranges. The tests build small nodes by hand and compare
 * positions, normals, counts and range flags. Several also build a node more than once, because a
 * build must leave the node's mappings as it found them.
 */
#include "graphics/mesh_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

#include "graphics/material_registry.h"
#include "graphics/mesh_object.h"
#include "graphics/model_node.h"
#include "graphics/texture_registry.h"
#include "tests/support/model_fixture.h"

namespace qov {
namespace {

using testing::M;

class MeshBuilderTest : public testing::ModelTest {
 protected:
  // Level `lod` of the node alone (no sub-nodes), all parts.
  static MeshObject Build(ModelNode& node, int lod = 0) {
    // Textures must be resolved before the mesh is built, since the ranges depend on them. Tests
    // that need a skeleton, a part mask or a scale repeat these steps with their own arguments.
    node.ResolveTextures(false, false, 0, 0xFFFFFFFFu);
    MeshObject mesh;
    mesh.Reset();
    // The null pointer for the skeleton leaves positions in model space, the two scales of M
    // change nothing, and the mask with its bits all set lets the parts through.
    node.BuildMesh(mesh, nullptr, lod, false, 0, nullptr, M, M, 0xFFFFFFFFu, 0);
    return mesh;
  }
};

using Position = std::tuple<int32_t, int32_t, int32_t>;
Position At(const MeshObject& mesh, int triangle, int corner) {
  // Corners are looked up through the triangle's vertex indices, so the result does not depend on
  // how vertices are shared or ordered.
  const FixedVector& p = mesh.vertices[mesh.triangles[static_cast<size_t>(triangle)].vertices[corner]].position;
  return {p.x, p.y, p.z};
}

TEST_F(MeshBuilderTest, SymmetricTriangleIsBuiltOnBothSidesFacingOut) {
  ModelNode node = testing::BareNode();
  // The points lie clear of the plane x = 0, so no corner can be shared between the sides: 3
  // corners twice make 6 vertices.
  int a = testing::AddPoint(node, M, 0, 0, POINT_SYMMETRIC);
  int b = testing::AddPoint(node, 2 * M, 0, 0, POINT_SYMMETRIC);
  int c = testing::AddPoint(node, M, M, 0, POINT_SYMMETRIC);
  testing::AddTriangle(node, a, b, c, TRIANGLE_SYMMETRIC);
  MeshObject mesh = Build(node);
  ASSERT_EQ(mesh.VertexCount(), 6);
  ASSERT_EQ(mesh.TriangleCount(), 2);
  // The corners are listed last first; the mirrored copy takes them in the
  // other order, so that after the x negation it still faces the same way.
  EXPECT_EQ(At(mesh, 0, 0), Position(M, M, 0));
  EXPECT_EQ(At(mesh, 0, 1), Position(2 * M, 0, 0));
  EXPECT_EQ(At(mesh, 0, 2), Position(M, 0, 0));
  EXPECT_EQ(At(mesh, 1, 0), Position(-M, 0, 0));
  EXPECT_EQ(At(mesh, 1, 1), Position(-2 * M, 0, 0));
  EXPECT_EQ(At(mesh, 1, 2), Position(-M, M, 0));
  for (const MeshTriangle& t : mesh.triangles) EXPECT_EQ(t.normal, (FixedVector{0, 0, M}));
  for (const MeshVertex& v : mesh.vertices) {
    EXPECT_EQ(v.normal, (FixedVector{0, 0, M}));
    // Vertices left of the plane carry the mirror flag and those on the right do not.
    EXPECT_EQ(v.flags & VERTEX_MIRROR_IMAGE, v.position.x < 0 ? 1 : 0);
  }
}

TEST_F(MeshBuilderTest, PointOnTheMirrorPlaneIsOneSharedVertex) {
  ModelNode node = testing::BareNode();
  // Two corners lie on the plane and are flagged so. They serve both sides, which leaves 2 shared
  // vertices plus b and its mirror image: 4 instead of 6.
  int a = testing::AddPoint(node, 0, 0, 0, POINT_ON_MIRROR_PLANE);
  int b = testing::AddPoint(node, M, 0, 0, POINT_SYMMETRIC);
  int c = testing::AddPoint(node, 0, M, 0, POINT_ON_MIRROR_PLANE);
  testing::AddTriangle(node, a, b, c, TRIANGLE_SYMMETRIC);
  MeshObject mesh = Build(node);
  ASSERT_EQ(mesh.TriangleCount(), 2);
  EXPECT_EQ(mesh.VertexCount(), 4);
  // Sets of vertex indices are compared, not positions: two vertices at the same place would not
  // count as shared.
  std::set<uint16_t> first(mesh.triangles[0].vertices, mesh.triangles[0].vertices + 3);
  std::set<uint16_t> second(mesh.triangles[1].vertices, mesh.triangles[1].vertices + 3);
  int shared = 0;
  for (uint16_t v : first) shared += static_cast<int>(second.count(v));
  EXPECT_EQ(shared, 2);
}

TEST_F(MeshBuilderTest, ColourSplitVerticesCarryTheFirstNormal) {
  ModelNode node = testing::BareNode();
  int red = testing::AddColour(node, "red", 255, 0, 0, 0);
  int p = testing::AddPoint(node, 0, 0, 0);
  int q = testing::AddPoint(node, M, 0, 0);
  int r = testing::AddPoint(node, 0, M, 0);
  int s = testing::AddPoint(node, 0, 0, M);
  testing::AddTriangle(node, p, q, r);                // facing +z, colour 0
  // This triangle shares p and r with the first one but has another colour, so these two points
  // need a second vertex each: 4 points + 2 = 6 vertices.
  testing::AddTriangle(node, p, s, r).colour = static_cast<uint8_t>(red);  // facing +x
  MeshObject mesh = Build(node);
  ASSERT_EQ(mesh.VertexCount(), 6);
  int atOrigin = 0;
  for (const MeshVertex& v : mesh.vertices) {
    if (!(v.position == FixedVector{0, 0, 0})) continue;
    ++atOrigin;
    // Both vertices at the origin must carry +z, the normal of the triangle that came first,
    // although the second triangle faces along x. The split is for the colour and leaves the
    // shading joined.
    EXPECT_EQ(v.normal, (FixedVector{0, 0, M}));
  }
  EXPECT_EQ(atOrigin, 2);
}

TEST_F(MeshBuilderTest, LightTrianglesLeaveNoTraceOnceAHeavyOneTouches) {
  // The "up" triangle faces +z, the "side" one +x; both meet at the origin.
  struct Case {
    const char* what;
    // upFirst decides which triangle is added first. A weight of 0 is a light triangle and 1 a
    // heavy one, so the first two rows try both orders of the same pair.
    bool upFirst;
    uint8_t upWeight, sideWeight;
    bool pureUp;
  } cases[] = {
      {"light first", false, 1, 0, true},
      {"heavy first", true, 1, 0, true},
      {"both heavy", false, 1, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ModelNode node = testing::BareNode();
    int p = testing::AddPoint(node, 0, 0, 0);
    int q = testing::AddPoint(node, M, 0, 0);
    int r = testing::AddPoint(node, 0, M, 0);
    int s = testing::AddPoint(node, 0, 0, M);
    for (int i = 0; i < 2; ++i) {
      // For i = 0 this is upFirst and for i = 1 its opposite, so one triangle of each kind is
      // added whatever the order.
      bool up = (i == 0) == k.upFirst;
      ModelTriangle& t = up ? testing::AddTriangle(node, p, q, r) : testing::AddTriangle(node, p, r, s);
      t.weight = up ? k.upWeight : k.sideWeight;
    }
    MeshObject mesh = Build(node);
    int seen = 0;
    for (const MeshVertex& v : mesh.vertices) {
      if (!(v.position == FixedVector{0, 0, 0})) continue;
      ++seen;
      if (k.pureUp) {
        EXPECT_EQ(v.normal, (FixedVector{0, 0, M}));
      } else {
        // Two equal weights average +z and +x to a direction at 45 degrees; 46341 is 65536 divided
        // by the square root of 2.
        EXPECT_NEAR(v.normal.x, 46341, 2);
        EXPECT_NEAR(v.normal.z, 46341, 2);
      }
    }
    // Both triangles have the same colour, so they meet in one vertex; without this count the loop
    // could pass by finding none.
    EXPECT_EQ(seen, 1);
  }
}

TEST_F(MeshBuilderTest, TrianglesBeyondTheWorkCapacityAreDropped) {
  struct Case {
    const char* what;
    bool symmetric, sharedPoints;
    int triangles;
    int expectVertices, expectTriangles;
  } cases[] = {
      {"separate triangles", false, false, 2200, 6396, 2132},
      {"separate symmetric pairs", true, false, 1100, 6396, 2132},
      {"shared points", false, true, 7000, 3, 6399},
      {"shared symmetric pairs", true, true, 3500, 6, 6400},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ModelNode node = testing::BareNode();
    uint8_t pointFlags = k.symmetric ? POINT_SYMMETRIC : 0;
    for (int i = 0; i < k.triangles; ++i) {
      if (i == 0 || !k.sharedPoints) {
        // Steps of 16 with the middle point 8 further on keep the positions distinct, and starting
        // at M keeps them off the mirror plane.
        int32_t x = M + i * 16;
        testing::AddPoint(node, x, 0, 0, pointFlags);
        testing::AddPoint(node, x + 8, M, 0, pointFlags);
        testing::AddPoint(node, x, 0, M, pointFlags);
      }
      // The largest index, 3 * 2199 + 2 = 6599, still fits the 16-bit point index.
      uint16_t base = k.sharedPoints ? 0 : static_cast<uint16_t>(3 * i);
      testing::AddTriangle(node, base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                           k.symmetric ? TRIANGLE_SYMMETRIC : 0);
    }
    MeshObject mesh = Build(node);
    EXPECT_EQ(mesh.VertexCount(), k.expectVertices);
    EXPECT_EQ(mesh.TriangleCount(), k.expectTriangles);
  }
}

TEST_F(MeshBuilderTest, BoundVerticesAreStoredInTheirBonesAxes) {
  ModelNode node = testing::BareNode();
  int head = testing::AddPoint(node, 0, 0, 3 * M / 2);
  // A point's segment number picks the entry in the table of segments below, and that entry leads
  // to the bone or pair of bones.
  node.points[static_cast<size_t>(head)].segment = 0;
  int arm = testing::AddPoint(node, 3 * M / 2, 0, M, POINT_SYMMETRIC);
  node.points[static_cast<size_t>(arm)].segment = 1;
  int hand = testing::AddPoint(node, 3 * M / 2, M, M, POINT_SYMMETRIC);
  node.points[static_cast<size_t>(hand)].segment = 1;
  testing::AddTriangle(node, head, arm, hand, TRIANGLE_SYMMETRIC);

  BoneSegment segments[2] = {{0, 0}, {1, 1}};  // the second is a left and right pair
  FixedTransform bones[3];
  bones[0].matrix.SetScale(M);
  bones[0].position = {0, 0, M};
  // The arm lies M / 2 along x from this bone. Undoing the quarter turn makes that (0, -M / 2, 0),
  // the value expected below. An unturned bone would not show whether the rotation is undone.
  bones[1].matrix.SetRotationZ(16384);  // a quarter turn
  bones[1].position = {M, 0, M};
  // The left bone is placed at the mirrored x but is not turned, so the two sides must come out
  // with different local positions.
  bones[2].matrix.SetScale(M);
  bones[2].position = {-M, 0, M};
  MeshSkeleton skeleton{segments, 2, bones, 3};

  node.ResolveTextures(false, false, 0, 0xFFFFFFFFu);
  MeshObject mesh;
  mesh.Reset();
  // The skeleton is passed where Build passes null; this makes the builder store positions and
  // normals relative to the bones.
  node.BuildMesh(mesh, nullptr, 0, false, 0, &skeleton, M, M, 0xFFFFFFFFu, 0);
  // The head lies on the plane but is not flagged so: one vertex per side.
  ASSERT_EQ(mesh.VertexCount(), 6);
  struct Expect {
    FixedVector model;
    int bone;
    FixedVector local;
  } rows[] = {
      {{0, 0, 3 * M / 2}, 0, {0, 0, M / 2}},
      {{3 * M / 2, 0, M}, 1, {0, -M / 2, 0}},
      {{-3 * M / 2, 0, M}, 2, {-M / 2, 0, 0}},
      {{3 * M / 2, M, M}, 1, {M, -M / 2, 0}},
      {{-3 * M / 2, M, M}, 2, {-M / 2, M, 0}},
  };
  for (const Expect& e : rows) {
    SCOPED_TRACE(::testing::Message() << e.model.x << "," << e.model.y << "," << e.model.z);
    bool found = false;
    for (const MeshVertex& v : mesh.vertices) {
      FixedVector back;
      // Vertices are found by turning them back into model space, because their order in the mesh
      // is not part of what is checked.
      FixedTransform::Apply(bones[v.bone], v.position, back);
      if (!(back == e.model)) continue;
      found = true;
      EXPECT_EQ(v.bone, e.bone);
      EXPECT_EQ(v.position, e.local);
    }
    // Without this, a vertex missing from the mesh would pass unnoticed.
    EXPECT_TRUE(found);
  }
  // Normals are kept in the bone's axes too: turned back, each is its face's
  // model-space normal (every vertex here belongs to one face).
  for (const MeshTriangle& t : mesh.triangles) {
    for (uint16_t index : t.vertices) {
      const MeshVertex& v = mesh.vertices[index];
      FixedVector n;
      // A normal is a direction, so it is turned by the bone's matrix without adding the bone's
      // position. The tolerance of 3 allows for fixed-point rounding.
      FixedMatrix::Rotate(bones[v.bone].matrix, v.normal, n);
      EXPECT_NEAR(n.x, t.normal.x, 3);
      EXPECT_NEAR(n.y, t.normal.y, 3);
      EXPECT_NEAR(n.z, t.normal.z, 3);
    }
  }
}

// A symmetric triangle across the mirror plane whose mapping sends mirrored
// vertices to another material: its corners fall into two materials.
ModelNode SplitMaterialNode() {
  ModelNode node = testing::BareNode();
  int other = testing::AddMaterial(node, "other", testing::AddTexture(node, "other"));
  // The second material entry serves vertices on the mirrored side. The mirrored copy of the level
  // 0 triangle has one corner on the plane and two beyond it, so its corners ask for different
  // materials.
  node.mappings[0].type = MAPPING_Y_Z;
  node.mappings[0].material[1] = other;
  int a = testing::AddPoint(node, 0, 0, 0, POINT_ON_MIRROR_PLANE);
  int b = testing::AddPoint(node, M, 0, 0, POINT_SYMMETRIC);
  int c = testing::AddPoint(node, M, M, 0, POINT_SYMMETRIC);
  testing::AddTriangle(node, a, b, c, TRIANGLE_SYMMETRIC);
  // Level 1: the same shape away from the plane, so no triangle is split.
  int d = testing::AddPoint(node, M, 0, M, POINT_SYMMETRIC);
  int e = testing::AddPoint(node, 2 * M, 0, M, POINT_SYMMETRIC);
  int f = testing::AddPoint(node, M, M, M, POINT_SYMMETRIC);
  // Giving this triangle level 1 keeps the two shapes apart, so a test can build the split one
  // first and then see whether it affected the other.
  testing::AddTriangle(node, d, e, f, TRIANGLE_SYMMETRIC).lod = 1;
  node.lodCount = 2;
  return node;
}

TEST_F(MeshBuilderTest, SplitTriangleEndsInOneRangeAndLeavesTheNodeAlone) {
  ModelNode node = SplitMaterialNode();
  MeshObject split = Build(node, 0);
  // A triangle can belong to one range only, so the conflict is settled by putting both triangles
  // in the same range.
  ASSERT_EQ(split.ranges.size(), 1u);
  EXPECT_EQ(split.TriangleCount(), 2);
  EXPECT_EQ(split.ranges[0].triangleCount, 2);
  // Material 1 is the one added as "other". Settling the split must not be written into the node's
  // mapping, or later builds would lose it.
  EXPECT_EQ(node.mappings[0].material[1], 1);

  // The level built next still sends its mirrored side to the other
  // material, exactly as on a node that never met the split.
  MeshObject after = Build(node, 1);
  ModelNode fresh = SplitMaterialNode();
  MeshObject alone = Build(fresh, 1);
  ASSERT_EQ(after.ranges.size(), 2u);
  ASSERT_EQ(alone.ranges.size(), 2u);
  EXPECT_NE(after.ranges[0].material, after.ranges[1].material);

  // Building the split level again after the other level must give the same vertices, which shows
  // that no working state is carried from one build to the next.
  MeshObject again = Build(node, 0);
  ASSERT_EQ(again.VertexCount(), split.VertexCount());
  for (size_t i = 0; i < split.vertices.size(); ++i) {
    EXPECT_EQ(again.vertices[i].position, split.vertices[i].position);
    EXPECT_EQ(again.vertices[i].normal, split.vertices[i].normal);
    EXPECT_EQ(again.vertices[i].u, split.vertices[i].u);
  }
}

TEST_F(MeshBuilderTest, MappingServesBothSidesWhenItsRangeIsOnOneSide) {
  struct Case {
    int32_t u0, u1;
    bool sameU;
    float right;
  } cases[] = {
      {M / 5, 4 * M / 5, true, 0.5f},     // 0.2 m .. 0.8 m
      {0, 4 * M / 5, true, 0.625f},       // one end at zero
      {-M / 5, 4 * M / 5, false, 0.7f},   // across the plane: the mirrored side is mapped as it lies
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.u0);
    ModelNode node = testing::BareNode();
    node.mappings[0].u0 = k.u0;
    node.mappings[0].u1 = k.u1;
    int a = testing::AddPoint(node, M / 2, 0, 0, POINT_SYMMETRIC);
    int b = testing::AddPoint(node, M / 2, M, 0, POINT_SYMMETRIC);
    int c = testing::AddPoint(node, M / 2, 0, M, POINT_SYMMETRIC);
    testing::AddTriangle(node, a, b, c, TRIANGLE_SYMMETRIC);
    MeshObject mesh = Build(node);
    ASSERT_EQ(mesh.VertexCount(), 6);
    float right = 0, left = 0;
    // The three vertices of a side have the same x and so the same u; keeping the last one seen is
    // enough.
    for (const MeshVertex& v : mesh.vertices) (v.position.x > 0 ? right : left) = v.u;
    EXPECT_NEAR(right, k.right, 1e-4);
    if (k.sameU) {
      EXPECT_FLOAT_EQ(left, right);
    } else {
      EXPECT_NE(left, right);
    }
    // The mapping's work field must be back at 0 after the build, since the node can be built
    // again.
    EXPECT_EQ(node.mappings[0].work, 0);
  }
}

TEST_F(MeshBuilderTest, TextureCoordinatesFollowRotationAndOrientation) {
  struct Case {
    int8_t rotation;
    uint8_t orientation;
    float u, v;
  } cases[] = {
      {0, 0, 0.75f, 0.75f},   // x = 0.75 m, z = 0.25 m on a 1 m square
      {0, 2, 0.25f, 0.25f},   // half turn
      {0, 5, 0.75f, 0.75f},   // swapped axes
      {0, 6, 0.75f, 0.25f},   // flipped up-down
      {90, 0, 0.25f, 0.75f},  // turned a quarter about the square's centre
  };
  for (const Case& k : cases) {
    // Both fields are 8-bit types, which a stream would print as characters, so they are widened
    // to int.
    SCOPED_TRACE(::testing::Message() << int{k.rotation} << " " << int{k.orientation});
    ModelNode node = testing::BareNode();
    node.mappings[0].rotation = k.rotation;
    node.materials[0].orientation = k.orientation;
    MeshVertex v;
    TextureMapping::Apply(v, {3 * M / 4, 0, M / 4}, node.mappings[0], node.materials[0]);
    EXPECT_NEAR(v.u, k.u, 1e-4);
    EXPECT_NEAR(v.v, k.v, 1e-4);
  }
}

TEST_F(MeshBuilderTest, AlphaTexturesMakeAlphaRangesFromTheFirstOne) {
  ModelNode node = testing::BareNode();
  // The first two names make alpha ranges. The third sets the mesh's alphaTest instead, and its
  // range keeps the alpha flag clear.
  const char* names[] = {"glassALP24", "smokealpha", "fenceATEST", "paint2"};
  int x = 0;
  for (const char* name : names) {
    int material = testing::AddMaterial(node, name, testing::AddTexture(node, name));
    int mapping = testing::AddMapping(node, MAPPING_X_Z, material, material);
    int colour = testing::AddColour(node, name, 1, 1, 1, static_cast<uint16_t>(mapping));
    // Steps of 4 keep the triangles apart, so no vertex is shared between materials and the range
    // counts add up to the mesh's totals.
    x += 4;
    int a = testing::AddPoint(node, x * M, 0, 0);
    int b = testing::AddPoint(node, x * M, M, 0);
    int c = testing::AddPoint(node, x * M, 0, M);
    testing::AddTriangle(node, a, b, c).colour = static_cast<uint8_t>(colour);
  }
  int a = testing::AddPoint(node, 0, 0, 0), b = testing::AddPoint(node, 0, M, 0), c = testing::AddPoint(node, 0, 0, M);
  // Added last, yet its range comes first: ranges follow the order of the materials and not that
  // of the triangles. This is why the first alpha range is number 1.
  testing::AddTriangle(node, a, b, c);  // the first material, solid
  MeshObject mesh = Build(node);
  ASSERT_EQ(mesh.ranges.size(), 5u);
  EXPECT_EQ(mesh.firstAlphaRange, 1);
  const uint8_t alpha[] = {0, RANGE_ALPHA, RANGE_ALPHA, 0, 0};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(mesh.ranges[i].flags & RANGE_ALPHA, alpha[i]) << i;
  EXPECT_EQ(mesh.alphaTest, 1);
  int vertices = 0, triangles = 0;
  for (const MaterialRange& r : mesh.ranges) vertices += r.vertexCount, triangles += r.triangleCount;
  EXPECT_EQ(vertices, mesh.VertexCount());
  EXPECT_EQ(triangles, mesh.TriangleCount());
}

// Materials get handles when any level uses them, so a level may pass over
// an alpha material of another level: its first alpha range must still be
// one of its own alpha ranges, or none.
TEST_F(MeshBuilderTest, FirstAlphaRangeIsARangeOfThisLevel) {
  // The glass is tried as the middle and as the last material, because level 0 then passes over it
  // either between its own ranges or after them.
  for (int glassAt : {1, 2}) {
    SCOPED_TRACE(glassAt == 1 ? "glass between two solid materials" : "glass last");
    ModelNode node = testing::BareNode();
    node.lodCount = 2;
    int colours[3] = {0, 0, 0};
    for (int k = 1; k <= 2; ++k) {
      const char* name = k == glassAt ? "glassALPHA" : "trim";
      int material = testing::AddMaterial(node, name, testing::AddTexture(node, name));
      colours[k] = testing::AddColour(node, name, 1, 1, 1,
                                      static_cast<uint16_t>(testing::AddMapping(node, MAPPING_X_Z, material, material)));
    }
    for (int k = 0; k < 3; ++k) {
      int a = testing::AddPoint(node, k * M, 0, 0), b = testing::AddPoint(node, k * M, M, 0);
      int c = testing::AddPoint(node, k * M, 0, M);
      ModelTriangle& t = testing::AddTriangle(node, a, b, c);
      t.colour = static_cast<uint8_t>(colours[k]);
      t.lod = static_cast<int8_t>(k == glassAt ? 1 : 0);  // the glass only far away
    }
    MeshObject nearMesh = Build(node, 0);
    ASSERT_EQ(nearMesh.ranges.size(), 2u);
    // The glass is not drawn at level 0, so the mesh must say that it has no alpha range, not give
    // the place the glass would have had.
    EXPECT_EQ(nearMesh.firstAlphaRange, NO_ALPHA_RANGE);
    MeshObject farMesh = Build(node, 1);
    ASSERT_EQ(farMesh.ranges.size(), 1u);
    // Here the glass is the level's one range, number 0, although it is material 1 or 2 of the
    // node.
    EXPECT_EQ(farMesh.firstAlphaRange, 0);
    EXPECT_EQ(farMesh.ranges[0].flags & RANGE_ALPHA, RANGE_ALPHA);
  }
}

TEST_F(MeshBuilderTest, MaterialsOfOneTextureShareARange) {
  ModelNode node = testing::BareNode();
  // The new material uses texture 0, the same as the node's first material. Ranges are formed by
  // texture, so the two triangles join although their colours, mappings and materials differ.
  int again = testing::AddMaterial(node, "paint copy", 0);
  int mapping = testing::AddMapping(node, MAPPING_X_Z, again, again);
  int colour = testing::AddColour(node, "copy", 9, 9, 9, static_cast<uint16_t>(mapping));
  for (int i = 0; i < 2; ++i) {
    int a = testing::AddPoint(node, i * M, 0, 0), b = testing::AddPoint(node, i * M, M, 0);
    int c = testing::AddPoint(node, i * M, 0, M);
    testing::AddTriangle(node, a, b, c).colour = static_cast<uint8_t>(i == 0 ? 0 : colour);
  }
  MeshObject mesh = Build(node);
  ASSERT_EQ(mesh.ranges.size(), 1u);
  EXPECT_EQ(mesh.ranges[0].triangleCount, 2);
}

TEST_F(MeshBuilderTest, FlatMeshSharpensItsTextures) {
  // A height of 64 still counts as flat and sets the bias to -2; at 65 the texture keeps 0.
  for (int32_t height : {64, 65}) {
    SCOPED_TRACE(height);
    // The bias is kept on the texture, and textures are held in a registry. Clearing it stops the
    // second case from finding a texture already changed by the first.
    ReleaseAllMaterials(true);
    ReleaseAllTextures(true);
    ModelNode node = testing::BareNode();
    int a = testing::AddPoint(node, 0, 0, 0), b = testing::AddPoint(node, M, 0, height);
    int c = testing::AddPoint(node, 0, M, 0);
    testing::AddTriangle(node, a, b, c);
    MeshObject mesh = Build(node);
    ASSERT_EQ(mesh.ranges.size(), 1u);
    EXPECT_EQ(mesh.ranges[0].material->texture->lodBias, height <= 64 ? -2.0f : 0.0f);
  }
}

TEST_F(MeshBuilderTest, OnlyTheChosenLevelPartsAndGroupsAreBuilt) {
  ModelNode node = testing::BareNode();
  node.groupCount = 2;
  int a = testing::AddPoint(node, 0, 0, 0), b = testing::AddPoint(node, M, 0, 0), c = testing::AddPoint(node, 0, M, 0);
  testing::AddTriangle(node, a, b, c);
  // Its corners are in the other order, and its part number 3 matches the bit cleared in the part
  // mask passed to BuildMesh below.
  testing::AddTriangle(node, a, c, b).part = 3;
  testing::AddTriangle(node, a, b, c).group = 1;
  testing::AddTriangle(node, a, b, c).lod = 1;
  testing::AddTriangle(node, a, b, c).lod = -1;
  testing::AddTriangle(node, a, b, c).group = 2;  // no such group
  node.ResolveTextures(false, false, 0, 0xFFFFFFFFu);
  MeshObject mesh;
  mesh.Reset();
  // The last argument is 1 here where Build passes 0, and both triangles that are kept must then
  // carry TRIANGLE_IN_FLAG_MASK.
  node.BuildMesh(mesh, nullptr, 0, false, 0, nullptr, M, M, ~(1u << 3), 1u);
  EXPECT_EQ(mesh.TriangleCount(), 2);
  for (const MeshTriangle& t : mesh.triangles) EXPECT_EQ(t.flags, TRIANGLE_IN_FLAG_MASK);
  const FixedVector *p, *q, *r;
  EXPECT_EQ(mesh.GetTriangle(0, p, q, r), 1);
  // With 2 triangles the last valid index is 1, so index 2 is refused with 0.
  EXPECT_EQ(mesh.GetTriangle(2, p, q, r), 0);

  node.hidden = 1;
  EXPECT_EQ(Build(node).TriangleCount(), 0);
  // Shown again first, so that the empty mesh of the next check comes from the group count alone.
  node.hidden = 0;
  node.groupCount = 0;
  EXPECT_EQ(Build(node).TriangleCount(), 0);
}

TEST_F(MeshBuilderTest, ScaleStretchesAcrossAndRadially) {
  ModelNode node = testing::BareNode();
  int a = testing::AddPoint(node, M, 0, 0), b = testing::AddPoint(node, M, M, 0), c = testing::AddPoint(node, M, 0, M);
  testing::AddTriangle(node, a, b, c);
  node.ResolveTextures(false, false, 0, 0xFFFFFFFFu);
  MeshObject mesh;
  mesh.Reset();
  // The first scale doubles x and the second halves both y and z, so (M, M, 0) becomes (2 M, M /
  // 2, 0).
  node.BuildMesh(mesh, nullptr, 0, false, 0, nullptr, 2 * M, M / 2, 0xFFFFFFFFu, 0);
  // A set compares the positions without regard to the order of the vertices.
  std::set<Position> positions;
  for (const MeshVertex& v : mesh.vertices) positions.insert({v.position.x, v.position.y, v.position.z});
  EXPECT_EQ(positions, (std::set<Position>{{2 * M, 0, 0}, {2 * M, M / 2, 0}, {2 * M, 0, M / 2}}));
}

}  // namespace
}  // namespace qov
