// The drawn meshes of the sample track's objects: every piece of ground
// and every placed object builds a lit mesh whose faces look the way the
// surface does (up for the ground), and whose triangles name vertices of
// their own material range.
#include <gtest/gtest.h>

#include "graphics/mesh_lit_batch.h"
#include "graphics/strip_builder.h"
#include "tests/world/sample_world.h"
#include "world/curve_surface.h"
#include "world/layout_object.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_material.h"
#include "world/world_meshes.h"

namespace qov::testing {
namespace {

class WorldMeshesTest : public SampleWorldTest {};

TEST_F(WorldMeshesTest, GroundPiecesFaceUpAndStayInTheirRanges) {
  TrackWorld world;
  ASSERT_NO_FATAL_FAILURE(Load(world));
  int pieces = 0, down = 0, outside = 0, faces = 0;
  for (int i = 0; i < world.objectCount; ++i) {
    if (world.objects[i]->GetType() != WOT_CURVE_SURFACE) continue;
    auto* piece = static_cast<CurveSurfaceObject*>(world.objects[i]);
    DrawBatch* mesh = piece->BuildMesh(0);
    ASSERT_NE(mesh, nullptr) << "piece " << i;
    ASSERT_EQ(mesh->Kind(), LitVertexBatch::KIND);
    const auto* batch = static_cast<const LitVertexBatch*>(mesh);
    ++pieces;
    size_t firstVertex = 0, firstTriangle = 0;
    for (const MaterialRange& r : batch->ranges) {
      for (size_t k = firstTriangle; k < firstTriangle + r.triangleCount; ++k) {
        const LitTriangle& t = batch->triangles[k];
        ++faces;
        if (t.normal.z < 0) ++down;
        for (int32_t c : t.vertices) {
          if (c < static_cast<int32_t>(firstVertex) || c >= static_cast<int32_t>(firstVertex + r.vertexCount)) ++outside;
        }
      }
      firstVertex += r.vertexCount;
      firstTriangle += r.triangleCount;
    }
    delete mesh;
  }
  EXPECT_GT(pieces, 10);
  EXPECT_GT(faces, 100);
  EXPECT_EQ(down, 0);
  EXPECT_EQ(outside, 0);
}

// A material's picture region, palette and pattern come from the world
// file: what the strip builder gets of them stays inside the picture and
// inside the pattern's own cells.
TEST(StripMaterialTest, RegionsStayInsideThePicture) {
  struct Case {
    uint8_t bytes[4];  // width, height, left, top in 1/64
    int32_t width, height, left, top;
  } cases[] = {
      {{64, 64, 0, 0}, 64, 64, 0, 0},
      {{16, 32, 8, 4}, 16, 32, 8, 4},
      {{0, 0, 0, 0}, 64, 64, 0, 0},          // empty: the whole picture
      {{0, 10, 20, 0}, 44, 10, 20, 0},       // an empty width from its left edge on
      {{40, 40, 40, 40}, 24, 24, 40, 40},    // cut at the picture's edge
      {{255, 255, 255, 255}, 1, 1, 63, 63},  // nothing of it inside: one 64th at the edge
  };
  for (const Case& c : cases) {
    int32_t w, h, l, t;
    WorldRegion(c.bytes, w, h, l, t);
    EXPECT_EQ(w, c.width) << int(c.bytes[0]) << " " << int(c.bytes[2]);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(l, c.left);
    EXPECT_EQ(t, c.top);
  }
}

TEST(StripMaterialTest, PatternAndColumnsFromTheFileAreChecked) {
  WorldMaterial w;
  w.textureName[0] = 'a';
  w.patternRows = 2;
  w.columnEdges = {-5, 70000, 65536};
  w.palette = {{10, 20, 30, 0}};
  w.cellIndices.assign(2 * 3 * 4, 0);
  w.textureOrientation = 9;
  StripMaterial m = MakeStripMaterial(w);
  EXPECT_EQ(m.stripFractions, (std::vector<int32_t>{0, 65536})) << "inner edges kept within the segment";
  EXPECT_EQ(m.patternRows, 2);
  EXPECT_EQ(m.orientation, 7);
  // Cells missing for the rows the pattern claims: no pattern rather than a
  // read past its cells.
  w.cellIndices.resize(2 * 3 * 4 - 1);
  EXPECT_EQ(MakeStripMaterial(w).patternRows, 0);
  w.columnEdges.clear();
  EXPECT_EQ(MakeStripMaterial(w).patternRows, 0) << "no columns, no cells";
}

}  // namespace
}  // namespace qov::testing
