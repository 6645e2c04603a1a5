#include <benchmark/benchmark.h>

#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/mesh_object.h"
#include "graphics/projectors.h"
#include "graphics/model_node.h"
#include "graphics/texture_registry.h"
#include "tests/support/recording_device.h"
#include "tools/content/vehicle_models.h"

namespace qov {
namespace {

// A car's level-0 mesh tree, as it is built whenever a car joins or changes
// its skin.
void BM_BuildVehicleMesh(benchmark::State& state) {
  BuildSineTables();
  ModelNode model = content::BuildVehicleModel(content::VEHICLE_BODIES[0]);
  model.ResolveTextures(false, true, 0, 0xFFFFFFFFu);
  for (auto _ : state) {
    MeshObject mesh;
    mesh.Reset();
    benchmark::DoNotOptimize(model.BuildMesh(mesh, nullptr, 0, true, 0, nullptr, 65536, 65536, 0xFFFFFFFFu, 0));
  }
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
}
BENCHMARK(BM_BuildVehicleMesh);

// The drawing code's own cost of one mesh group per frame: a car body
// (the first sample body, every range of its level-0 mesh as one part)
// on the recording device with its call log off, so that what is timed is
// the group's state choice, passes and draw calls. Argument: the shadow
// projectors on every part (0: Draw, else DrawShadowed).
void BM_MeshGroupDraw(benchmark::State& state) {
  testing::ScopedRecordingDevice device(true, [](RecordingGfxApi& api) { api.recordCalls = false; });
  BuildSineTables();
  ModelNode model = content::BuildVehicleModel(content::VEHICLE_BODIES[0]);
  model.ResolveTextures(false, true, 0, 0xFFFFFFFFu);
  MeshObject mesh;
  mesh.Reset();
  model.BuildMesh(mesh, nullptr, 0, true, 0, nullptr, 65536, 65536, 0xFFFFFFFFu, 0);
  // One sub-group per material of the mesh; its solid and its alpha ranges
  // as two parts.
  MeshGroup* group = GetMeshGroup("bench car");
  group->Begin(static_cast<int>(mesh.ranges.size()));
  for (size_t r = 0; r < mesh.ranges.size(); ++r) {
    group->SetSubGroup(static_cast<int>(r), mesh.ranges[r].material, VERTEX_TYPE_OF_MATERIAL);
  }
  for (int pass = 0; pass < 2; ++pass) MeshObject::BuildRendering(mesh, *group, pass);
  const int parts = group->End();
  const int projectors = static_cast<int>(state.range(0));
  ProjectorCount = projectors;
  for (int i = 0; i < projectors; ++i) {
    Projectors[i].texture = CreateTexture(i == 0 ? "shadow0" : "shadow1", 64, 64, FMT_A8R8G8B8, true, 1, false);
    Projectors[i].textureMatrix.Identity();
  }
  const uint32_t mask = projectors == 0 ? 0u : (1u << projectors) - 1u;
  Matrix4 world;
  world.Identity();
  GfxBeginScene();
  for (auto _ : state) {
    for (int p = 0; p < parts; ++p) group->MarkPart(p, mask);
    if (mask) {
      group->DrawShadowed(32, &world, nullptr);
    } else {
      group->Draw(&world, nullptr, 0);
    }
  }
  state.counters["subGroups"] = static_cast<double>(group->subGroups.size());
  state.counters["parts"] = parts;
  GfxEndScene();
  ProjectorCount = 0;
  for (Projector& p : Projectors) p.texture = nullptr;
  DeleteAllMeshGroups();
}
BENCHMARK(BM_MeshGroupDraw)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
}  // namespace qov
