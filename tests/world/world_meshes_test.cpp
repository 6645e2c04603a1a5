// The drawn meshes of the sample track's objects: every piece of ground
// and every placed object builds a lit mesh whose faces look the way the
// surface does (up for the ground), and whose triangles name vertices of
// their own material range.
#include <gtest/gtest.h>

#include "graphics/mesh_lit_batch.h"
#include "tests/world/sample_world.h"
#include "world/curve_surface.h"
#include "world/layout_object.h"
#include "world/track_world.h"
#include "world/world.h"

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

}  // namespace
}  // namespace qov::testing
