#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/sample_folder.h"
#include "car/car.h"
#include "car/car_definition.h"
#include "car/tyre_slip_curve.h"
#include "core/car_tables.h"
#include "graphics/colours.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "tests/support/grid_car.h"
#include "tests/support/path_driver.h"
#include "tests/support/world_race_stand_in.h"
#include "tools/content/content.h"
#include "world/physics_world.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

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
  bench::EnterSampleFolder();
  for (auto _ : state) benchmark::DoNotOptimize(LoadCar("VZA"));
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
}
BENCHMARK(BM_LoadCar)->Unit(benchmark::kMillisecond);

// The set-up applied again when the player edits it in the pits.
void BM_ApplySetup(benchmark::State& state) {
  bench::EnterSampleFolder();
  auto car = LoadCar("VZA");
  for (auto _ : state) car->ApplySetup(0);
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
}
BENCHMARK(BM_ApplySetup)->Unit(benchmark::kMicrosecond);

// The body dented by a full list of 16 impacts: rebuilt in the race step
// of the hit (all four levels of detail).
void BM_DeformMeshes(benchmark::State& state) {
  bench::EnterSampleFolder();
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


// The sample track, loaded once and kept current.
TrackWorld& SampleTrack() {
  static TrackWorld* track = [] {
    bench::EnterSampleFolder();
    BuildTyreSlipCurves();
    auto* t = new TrackWorld;
    if (!t->Open("DQ1", "DQ", 0, 0, 1, 0, 0)) abort();
    int result = WORLD_LOAD_MORE;
    while (result == WORLD_LOAD_MORE) result = t->LoadStep();
    if (result != WORLD_LOAD_DONE) abort();
    return t;
  }();
  CurrentWorld = track;
  return *track;
}

// A car on grid place `place`, tank full, engine running, in first gear.
std::unique_ptr<Car> CarOnGrid(const char* code, int place) {
  TrackWorld& track = SampleTrack();
  auto car = LoadCar(code);
  testing::PlaceOnGrid(*car, track, place);
  return car;
}

// The car benchmarks time the same stretch of racing however long they
// run. The car keeps driving from one iteration to the next, so a longer
// run would otherwise time other parts of the lap and later laps, with
// the tyres and the car changed by the laps before. Every RUN_STEPS
// steps, outside the timed part, the car starts again from the grid as a
// fresh car: 30 s from the grid down the straight, through the first
// bends and out of them.
constexpr int64_t RUN_STEPS = 3000;

// One car's whole step on the sample track, 0.01 s of a race: its
// prediction and probes, its contacts with the track, and the car step
// with its 20 sub-steps; a scripted driver laps the track.
void BM_CarStep(benchmark::State& state) {
  std::unique_ptr<Car> car;
  std::optional<testing::PathDriver> driver;
  auto start = [&] {
    car = CarOnGrid("VQA", 0);
    driver.emplace(*SampleTrack().drivingPath, 6.0f);
  };
  start();
  int64_t steps = 0;
  for (auto _ : state) {
    if (steps++ == RUN_STEPS) {
      state.PauseTiming();
      start();
      steps = 1;
      state.ResumeTiming();
    }
    driver->Drive(*car);
    car->CollideFixed(0.01f);
    car->Collide(0.01f, 1);
    car->Integrate(0.01f, DEFAULT_GRAVITY);
    ++car->stepCounter;
  }
  state.counters["car_steps_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  car.reset();
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
}
BENCHMARK(BM_CarStep)->Unit(benchmark::kMicrosecond);

// A race of `n` cars of every sample kind from the grid, stepped together
// by the physics world (contacts between the cars and the wakes included),
// for RUN_STEPS steps exactly: every run times the same 30 s from the grid,
// whatever minimum time is asked for.
void BM_CarsStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<Car>> cars;
  std::vector<testing::PathDriver> drivers;
  WorldRaceStandIn race;
  race.sessionRunning = true;
  PhysicsWorld physics;
  SetPhysicsWorld(&physics);
  for (int i = 0; i < n; ++i) {
    cars.push_back(CarOnGrid(CarCodes[i % CAR_MODEL_COUNT], i));
    drivers.emplace_back(*SampleTrack().drivingPath, 6.0f);
    race.carBodies.push_back(cars.back().get());
    physics.Add(cars.back().get());
  }
  UseWorldRaceStandIn(&race);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) drivers[static_cast<size_t>(i)].Drive(*cars[static_cast<size_t>(i)]);
    ++race.step;
    physics.Step(1);
  }
  state.counters["car_steps_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
  UseWorldRaceStandIn(nullptr);
  ClearPhysicsWorld();
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
}
BENCHMARK(BM_CarsStep)->Arg(24)->Iterations(RUN_STEPS)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qov
