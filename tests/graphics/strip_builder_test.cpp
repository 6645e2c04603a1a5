#include "graphics/strip_builder.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "graphics/material_registry.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/mesh_object.h"

namespace qov {
namespace {

constexpr int32_t M = 65536;

// One profile segment from point 0 to point 1, swept along rows 1 m apart.
class StripBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMaterials();
    profile.firstPoint = 0;
    profile.secondPoint = 1;
    settings.materials = &material;
    settings.materialCount = 1;
    settings.profile = &profile;
    settings.profileCount = 1;
    settings.pointsPerRow = 2;
    settings.rowCount = 4;
  }
  void TearDown() override { ReleaseAllMaterials(false); }

  static std::vector<FixedVector> Row(int y) { return {{0, y * M, 0}, {4 * M, y * M, 0}}; }

  // Three columns across (edges at 1/4 and 1/2) with a pattern of one row:
  // column 0 both triangles of shapes 0 and 1, column 1 a hole, column 2
  // shapes 2 and 3.
  void Striped() {
    material.named = true;
    material.stripFractions = {16384, 32768};
    material.repeatLength = 2;
    material.patternRows = 1;
    material.pattern = {0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0};
    material.colourTable = {{90, 90, 90, 0}};
    material.material = DefaultMaterial;
    settings.materialStrips = true;
  }

  bool Sweep(int rows) {
    auto first = Row(0);
    if (!builder.Build(settings, first.data(), nullptr)) return false;
    for (int r = 1; r < rows; ++r) {
      auto row = Row(r);
      if (!builder.AddSection(row.data(), nullptr)) return false;
    }
    return true;
  }
  std::vector<float> Vs(int first, int count) {
    std::vector<float> v;
    for (int i = first; i < first + count; ++i) v.push_back(builder.Vertices()[static_cast<size_t>(i)].v);
    return v;
  }

  StripMaterial material;
  StripProfileSegment profile;
  StripBuildSettings settings;
  StripBuilder builder;
};

TEST_F(StripBuilderTest, PlainMaterialsMakeTwoTrianglesARow) {
  material.flags = STRIP_PLAIN_TRIANGLES;
  material.plainColour = {100, 100, 100, 0};
  ASSERT_TRUE(Sweep(4));
  EXPECT_EQ(builder.VerticesPerRow(), 2);
  EXPECT_EQ(builder.FacesPerRow(), 2);
  EXPECT_EQ(builder.VertexCount(), 8);
  EXPECT_EQ(builder.FaceCount(), 6);
  // (p, p', n) and (p', n', n) over the last section.
  const auto& f = builder.Faces().back();
  EXPECT_EQ(f.vertices[0], 5);
  EXPECT_EQ(f.vertices[1], 7);
  EXPECT_EQ(f.vertices[2], 6);
  std::unique_ptr<LitVertexBatch> batch(builder.Finish());
  ASSERT_EQ(batch->ranges.size(), 1u);
  EXPECT_EQ(batch->ranges[0].material, DefaultMaterial);  // the plain default
  EXPECT_EQ(batch->ranges[0].vertexCount, 8);
  EXPECT_EQ(batch->ranges[0].triangleCount, 6);
  // A material without the flag makes no triangles without strips.
  material.flags = 0;
  ASSERT_TRUE(Sweep(4));
  EXPECT_EQ(builder.FaceCount(), 0);
}

// Rows 0 .. 3 with texture rows 0 .. 3 and a repeat of 2: rows 0 and 2
// are seams; row 0 is the builder's first (made once, starting the
// texture), row 2 is made twice (the end of one repeat, then the start
// of the next).
TEST_F(StripBuilderTest, SeamsAndCountsOfMaterialStrips) {
  Striped();
  ASSERT_TRUE(Sweep(4));
  EXPECT_EQ(builder.VerticesPerRow(), 4);
  EXPECT_EQ(builder.FacesPerRow(), 6);
  EXPECT_EQ(builder.VertexCount(), 4 + 4 + 8 + 4);
  EXPECT_EQ(Vs(0, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(Vs(4, 1), (std::vector<float>{0.5f}));
  EXPECT_EQ(Vs(8, 1), (std::vector<float>{0.0f}));   // end of the first repeat
  EXPECT_EQ(Vs(12, 1), (std::vector<float>{1.0f}));  // start of the next
  EXPECT_EQ(Vs(16, 1), (std::vector<float>{0.5f}));
  // u across: the edges and the two inner columns.
  EXPECT_EQ(builder.Vertices()[5].u, 0.25f);
  EXPECT_EQ(builder.Vertices()[6].u, 0.5f);
  EXPECT_EQ(builder.Vertices()[7].u, 1.0f);
  // Inner column positions: a quarter and half of the way across.
  EXPECT_EQ(builder.Vertices()[1].position.x, M);
  EXPECT_EQ(builder.Vertices()[2].position.x, 2 * M);
  // Four triangles a section: column 1 is a hole.
  EXPECT_EQ(builder.FaceCount(), 12);
  // The first section's column 0, shape 0: previous 0, previous 1, this row 1.
  const auto& f = builder.Faces()[0];
  EXPECT_EQ(f.vertices[0], 0);
  EXPECT_EQ(f.vertices[1], 1);
  EXPECT_EQ(f.vertices[2], 5);
  // After the doubled seam the next section starts from its second copy.
  const auto& last = builder.Faces()[8];
  EXPECT_EQ(last.vertices[0], 12);
}

TEST_F(StripBuilderTest, ARepeatLengthOfZeroRepeatsEveryRow) {
  Striped();
  material.repeatLength = 0;
  settings.rowCount = 3;
  ASSERT_TRUE(Sweep(3));
  // Row 1 is a seam between first and last: twice.
  EXPECT_EQ(builder.VertexCount(), 4 + 8 + 4);
  EXPECT_EQ(Vs(4, 1), (std::vector<float>{0.0f}));
  EXPECT_EQ(Vs(8, 1), (std::vector<float>{1.0f}));
}

TEST_F(StripBuilderTest, RepeatScalesBeyondAnIntStretchTheTextureOverEveryRow) {
  // The world file's texture length over its row length can be anything:
  // a repeat longer than any road has no seam, and one that is not a
  // number repeats every row as a repeat of nothing does.
  const struct {
    float scale;
    int vertices;  // 3 rows of 4, and 4 more for each seam
  } rows[] = {
      {1e30f, 12},
      {std::numeric_limits<float>::infinity(), 12},
      {-1e30f, 16},
      {std::numeric_limits<float>::quiet_NaN(), 16},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.scale);
    Striped();
    settings.repeatScale = r.scale;
    settings.rowCount = 3;
    ASSERT_TRUE(Sweep(3));
    EXPECT_EQ(builder.VertexCount(), r.vertices);
    for (int i = 0; i < builder.VertexCount(); ++i) {
      const float v = builder.Vertices()[static_cast<size_t>(i)].v;
      EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i << ": " << v;
    }
  }
}

TEST_F(StripBuilderTest, ASectionPastTheLimitsIsNotAdded) {
  material.flags = STRIP_PLAIN_TRIANGLES;
  settings.rowCount = 3000;
  auto first = Row(0);
  ASSERT_TRUE(builder.Build(settings, first.data(), nullptr));
  int added = 0;
  for (int r = 1; r < 3000; ++r) {
    auto row = Row(r);
    if (!builder.AddSection(row.data(), nullptr)) break;
    ++added;
  }
  EXPECT_EQ(added, 2047);  // 2048 rows of 2 vertices fill 4096
  EXPECT_EQ(builder.VertexCount(), STRIP_MAX_VERTICES);
  auto row = Row(1);
  EXPECT_FALSE(builder.AddSection(row.data(), nullptr));
}

TEST_F(StripBuilderTest, CornersWithinFourMillimetresAreOne) {
  material.flags = STRIP_PLAIN_TRIANGLES;
  settings.rowCount = 2;
  struct Case {
    int32_t dx, dy, dz;
    int faces;
  } cases[] = {{200, 200, 200, 0}, {300, 200, 200, 2}, {255, 255, 255, 0}, {0, 0, 256, 2}};
  for (const Case& c : cases) {
    std::vector<FixedVector> first = {{0, 0, 0}, {4 * M, 0, 0}};
    std::vector<FixedVector> second = {{c.dx, c.dy, c.dz}, {4 * M + c.dx, c.dy, c.dz}};
    ASSERT_TRUE(builder.Build(settings, first.data(), nullptr));
    ASSERT_TRUE(builder.AddSection(second.data(), nullptr));
    EXPECT_EQ(builder.FaceCount(), c.faces) << c.dx << " " << c.dy << " " << c.dz;
  }
}

TEST_F(StripBuilderTest, WorldDataThatBreaksALimitIsRefused) {
  Striped();
  auto first = Row(0);
  struct Case {
    const char* name;
    void (*spoil)(StripBuildSettings&, StripProfileSegment&, StripMaterial&);
  } cases[] = {
      {"65 profile segments", [](StripBuildSettings& s, StripProfileSegment&, StripMaterial&) { s.profileCount = 65; }},
      {"no segments", [](StripBuildSettings& s, StripProfileSegment&, StripMaterial&) { s.profileCount = 0; }},
      {"a material the list lacks", [](StripBuildSettings&, StripProfileSegment& p, StripMaterial&) { p.material = 1; }},
      {"a point the row lacks", [](StripBuildSettings&, StripProfileSegment& p, StripMaterial&) { p.secondPoint = 2; }},
      {"a negative point", [](StripBuildSettings&, StripProfileSegment& p, StripMaterial&) { p.firstPoint = -1; }},
      {"a pattern shorter than its rows", [](StripBuildSettings&, StripProfileSegment&, StripMaterial& m) { m.patternRows = 2; }},
      {"more columns than a row holds",
       [](StripBuildSettings&, StripProfileSegment&, StripMaterial& m) { m.stripFractions.assign(2100, 100); }},
      {"an orientation past 7", [](StripBuildSettings&, StripProfileSegment&, StripMaterial& m) { m.orientation = 8; }},
  };
  for (const Case& c : cases) {
    StripBuildSettings s = settings;
    StripProfileSegment p = profile;
    StripMaterial m = material;
    s.profile = &p;
    s.materials = &m;
    c.spoil(s, p, m);
    StripBuilder b;
    EXPECT_FALSE(b.Build(s, first.data(), nullptr)) << c.name;
    EXPECT_FALSE(b.AddSection(first.data(), nullptr)) << c.name;
  }
  // No pattern rows: no triangles, and no division by zero.
  material.patternRows = 0;
  material.pattern.clear();
  ASSERT_TRUE(Sweep(3));
  EXPECT_EQ(builder.FaceCount(), 0);
}

TEST_F(StripBuilderTest, SplitsCutAFaceAtACornerAndShareMidpoints) {
  material.flags = STRIP_PLAIN_TRIANGLES;
  settings.rowCount = 2;
  ASSERT_TRUE(Sweep(2));
  ASSERT_EQ(builder.FaceCount(), 2);
  // Face 0 (p, p', n) = vertices 0, 1, 2 and face 1 (p', n', n) = 1, 3, 2,
  // both cut at their third corner, vertex 2: the edge 2-1 is cut once.
  const StripSplit splits[] = {{0, 3}, {1, 3}, {5, 1}, {0, 4}};
  std::unique_ptr<LitVertexBatch> batch(builder.Finish(splits, 4));
  EXPECT_EQ(batch->triangles.size(), 2u + 2u + 2u);
  // Midpoints of 2-0, 1-2 and 3-2; the last two splits name no face or corner.
  EXPECT_EQ(batch->vertices.size(), 4u + 3u);
  const LitVertex& m = batch->vertices[4];
  EXPECT_EQ(m.position.x, 0);
  EXPECT_EQ(m.position.y, M / 2);  // between (0, 0) and (0, 1)
  EXPECT_EQ(m.normal[2], 1.0f);    // the faces' normals, up
  // The corner's triangle: vertex 2 with the two midpoints.
  EXPECT_EQ(batch->triangles[0].vertices[0], 2);
  EXPECT_EQ(batch->triangles[0].vertices[1], 4);
}

TEST_F(StripBuilderTest, AMeshKeepsPointingAtTheColours) {
  Striped();
  ASSERT_TRUE(Sweep(2));
  MeshObject mesh;
  mesh.Reset();
  builder.FinishMesh(mesh);
  ASSERT_EQ(mesh.ranges.size(), 1u);
  EXPECT_EQ(mesh.TriangleCount(), 4);
  EXPECT_EQ(mesh.triangles[0].colour, &material.colourTable[0]);
  // Only the vertices that triangles use have lit variants.
  EXPECT_EQ(mesh.VertexCount(), 8);
}

}  // namespace
}  // namespace qov
