// seeds: data/veh/*.vob
// An object model file: every model the reader accepts is safe to flip,
// mirror, build into meshes at every level of detail, light as a track
// object and give a collision shape, since the builders write through the
// indices the reader let pass.
#include <cstddef>
#include <cstdint>

#include "graphics/material_registry.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/mesh_object.h"
#include "graphics/model_node.h"
#include "graphics/shape_mesh.h"
#include "graphics/texture_registry.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fuzz::EnterWorkFolder();
    BuildSineTables();
    return true;
  }();
  (void)ready;
  fuzz::WriteInput("data\\veh\\FZ.vob", data, size);
  ModelNode node;
  if (!LoadObjectModel(node, "data\\veh\\FZ.vob", 1)) return 0;
  const int32_t one = 65536;
  node.FlipMarkedTriangles();
  node.ResolveTextures(false, true, 0, 0xFFFFFFFFu);
  for (int lod = 0; lod <= MODEL_MAX_LODS; ++lod) {
    MeshObject mesh;
    mesh.Reset();
    node.BuildMesh(mesh, nullptr, lod, true, 1, nullptr, one, one, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // The first alpha range is a range of the mesh, and an alpha one.
    QOV_FUZZ_CHECK(mesh.firstAlphaRange == NO_ALPHA_RANGE ||
                   (mesh.firstAlphaRange < mesh.ranges.size() &&
                    (mesh.ranges[mesh.firstAlphaRange].flags & RANGE_ALPHA)));
    Object3D::RemoveEmptyChildren(mesh);
  }
  node.FlipMarkedTriangles();
  node.Mirror();
  node.ResolveTextures(true, false, 0, 0xFFFFFFFFu);
  FixedTransform placed;
  placed.matrix.SetScale(one);
  LitVertexBatch batch;
  node.FillLitBatch(batch, placed, placed.matrix, 0, 0);
  CollisionShape body;
  node.BuildPhysicsShape(body, 1.0f, 0xFFFFFFFFu);
  FixedVector centre;
  int32_t radius;
  node.ComputeBounds(centre, radius);
  node.colours.ApplyKeys(0);
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
  return 0;
}
