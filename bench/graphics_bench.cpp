#include <benchmark/benchmark.h>

#include "graphics/material_registry.h"
#include "graphics/mesh_object.h"
#include "graphics/model_node.h"
#include "graphics/texture_registry.h"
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

}  // namespace
}  // namespace qov
