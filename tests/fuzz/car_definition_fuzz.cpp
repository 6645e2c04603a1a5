// seeds: data/veh/*.veh
// ci-runs: 600
// A car definition. What the reader promises of every body it accepts: the
// car builds, and it drives on the sample track with everything finite and
// physical: full throttle with the wheel turned, then a crash at 300 km/h
// sideways into the fence beside the main straight, then damage, repair, a
// new set-up and a reset; its motion, forces, wheels, engine and mass stay
// numbers, its speed that of a car. The header-only read of the same bytes
// stops without touching the rest of the car.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "car/car.h"
#include "car/car_definition.h"
#include "car/tyre_slip_curve.h"
#include "core/config.h"
#include "core/data_file.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "tests/fuzz/fuzz_car.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/grid_car.h"
#include "tests/support/world_race_stand_in.h"
#include "world/physics_world.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

using namespace qov;

namespace {

TrackWorld track;
WorldRaceStandIn race;

// The sample data in a private working folder, the sample track loaded and
// a session standing in as running (the world answers ground heights only
// then).
bool Prepare() {
  fuzz::WriteSampleData();
  BuildSineTables();
  // Start-up builds them before any car steps.
  BuildTyreSlipCurves();
  InitTextColours();
  // The settings the car step reads (the smoke detail among them) at their
  // defaults, as start-up loads them.
  LoadConfig();
  QOV_FUZZ_CHECK(track.Open("DQ1", "DQ", 0, 0, 1, 0, 0));
  int result = WORLD_LOAD_MORE;
  while (result == WORLD_LOAD_MORE) result = track.LoadStep();
  QOV_FUZZ_CHECK(result == WORLD_LOAD_DONE);
  race.sessionRunning = true;
  UseWorldRaceStandIn(&race);
  return true;
}

// One race step of the car alone, as the physics world runs it, and what
// the car must be after it.
void Step(Car& car, int steps) {
  for (int i = 0; i < steps; ++i) {
    car.CollideFixed(0.01f);
    car.Collide(0.01f, 0);
    car.Integrate(0.01f, DEFAULT_GRAVITY);
    ++car.stepCounter;
    fuzz::CheckCarDriven(car);
  }
}

void Drive(Car& car) {
  // On the grid, engine running, automatic clutch and gears.
  testing::PlaceOnGrid(car, track, 0);
  fuzz::CheckCarDriven(car);
  car.controls[CTL_THROTTLE] = 65535;
  car.controls[CTL_STEER] = 40000;
  Step(car, 150);
  // Facing along the straight beside the fence at x = -12 m, sliding into
  // it at 83 m/s.
  car.SetPosition(FixedOfMetres(-6.0f), FixedOfMetres(40.0f), 0);
  car.ResetAtPosition(0.0f, 1, 0);
  car.velocity = {-83.3f, 0.0f, 0.0f};
  car.controls[CTL_THROTTLE] = 0;
  car.controls[CTL_BRAKE] = 65535;
  Step(car, 100);
}

}  // namespace

// Before the first input, so that the track's load does not count in its
// time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    DataFile header;
    int version = 0;
    if (!header.OpenImage(data, size, CAR_DEFINITION_MAGIC, nullptr, &version, CAR_DEFINITION_VERSION)) return 0;
    Car car;
    CarLoadRequest request;
    request.headerOnly = true;
    if (CarDefinition::Read(car, header, version, request)) QOV_FUZZ_CHECK(!car.setups.empty());
  }
  DataFile file;
  int version = 0;
  if (!file.OpenImage(data, size, CAR_DEFINITION_MAGIC, nullptr, &version, CAR_DEFINITION_VERSION)) return 0;
  Car car;
  CarLoadRequest request;
  request.setupIndex = 0;
  request.colourIndex = 0;
  request.driverModel = 0;
  CurrentWorld = &track;
  if (CarDefinition::Read(car, file, version, request)) {
    QOV_FUZZ_CHECK(car.wheelCount >= 1 && car.wheelCount <= CAR_MAX_WHEELS);
    QOV_FUZZ_CHECK(car.viewPointCount >= 1 && car.viewPointCount <= CAR_MAX_VIEW_POINTS);
    QOV_FUZZ_CHECK(car.setup != nullptr);
    for (Wheel& w : car.wheels) w.ResetTemperatures(car.SpecOf(w), false);
    Drive(car);
    DamageImpact hit;
    hit.point = 1;
    hit.strength = 200;
    hit.direction = DamageImpact::PackDirection({0, 0.6f, -0.8f});
    car.AddDamageImpact(hit);
    hit.point = 250;
    car.AddDamageImpact(hit);
    car.DeformMeshes();
    car.controls[CTL_INDICATORS] = 4;
    car.controls[CTL_LIGHTS] = 1;
    for (int i = 0; i < 3; ++i) car.UpdateLights();
    FrameGameMs = 30;
    car.RunToTime();
    car.Repair(50);
    car.setup->rearWing = 200;
    car.setupIndex = -1;
    car.ApplySetup(0);
    car.ResetAtPosition(1.0f, 1, 0);
    fuzz::CheckCarDriven(car);
    car.Park();
    car.Unpark();
    char a[64], b[64], c[64];
    car.engine.FormatInfo(a, b, c);
  }
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
  return 0;
}
