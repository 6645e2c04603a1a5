#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "car/car.h"
#include "car/car_definition.h"
#include "graphics/colours.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "tools/content/content.h"

namespace qov {
namespace {

// The sample data in a folder of its own, once per run.
void EnterSampleFolder() {
  static bool done = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "qov-car-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) abort();
    BuildSineTables();
    InitTextColours();
    std::string error;
    if (!content::BuildSampleData(".", error)) abort();
    return true;
  }();
  (void)done;
}

std::unique_ptr<Car> LoadCar(const char* code) {
  auto car = std::make_unique<Car>();
  CarLoadRequest r;
  r.car = code;
  r.setupIndex = 0;
  r.colourIndex = 0;
  r.driverModel = 0;
  if (!CarDefinition::Load(*car, r)) abort();
  return car;
}

// A car built as a race builds each of up to 24 players' cars: the
// definition read, the body model, the mass model, set-up and reset.
void BM_LoadCar(benchmark::State& state) {
  EnterSampleFolder();
  for (auto _ : state) benchmark::DoNotOptimize(LoadCar("VZA"));
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
}
BENCHMARK(BM_LoadCar)->Unit(benchmark::kMillisecond);

// The set-up applied again when the player edits it in the pits.
void BM_ApplySetup(benchmark::State& state) {
  EnterSampleFolder();
  auto car = LoadCar("VZA");
  for (auto _ : state) car->ApplySetup(0);
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
}
BENCHMARK(BM_ApplySetup)->Unit(benchmark::kMicrosecond);

// The body dented by a full list of 16 impacts: rebuilt in the race step
// of the hit (all four levels of detail).
void BM_DeformMeshes(benchmark::State& state) {
  EnterSampleFolder();
  auto car = LoadCar("VZA");
  for (int i = 0; i < MAX_DAMAGE_IMPACTS; ++i) {
    DamageImpact d;
    d.point = static_cast<uint8_t>(i % car->ContactCount());
    d.strength = 200;
    d.direction = DamageImpact::PackDirection({0.6f, 0.0f, -0.8f});
    car->AddDamageImpact(d);
  }
  for (auto _ : state) car->DeformMeshes();
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
}
BENCHMARK(BM_DeformMeshes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qov
