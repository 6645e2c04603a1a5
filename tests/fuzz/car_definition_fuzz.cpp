// seeds: data/veh/*.veh
// A car definition: every body the reader accepts builds into a car that
// can be set up, damaged, repaired, reset and stepped; the header-only read
// of the same bytes stops without touching the rest of the car.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "car/car.h"
#include "car/car_definition.h"
#include "car/tyre_slip_curve.h"
#include "core/config.h"
#include "core/data_file.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "tools/content/content.h"

using namespace qov;

namespace {

// The body models the definitions name, in a private working folder.
bool Prepare() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qov-car-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) abort();
  BuildSineTables();
  // Start-up builds them before any car steps.
  BuildTyreSlipCurves();
  InitTextColours();
  std::string error;
  if (!content::BuildSampleData(".", error)) abort();
  // The settings the car step reads (the smoke detail among them) at their
  // defaults, as start-up loads them.
  LoadConfig();
  return true;
}

void Check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "check failed: %s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Prepare();
  (void)ready;
  {
    DataFile header;
    int version = 0;
    if (!header.OpenImage(data, size, CAR_DEFINITION_MAGIC, nullptr, &version, CAR_DEFINITION_VERSION)) return 0;
    Car car;
    CarLoadRequest request;
    request.headerOnly = true;
    if (CarDefinition::Read(car, header, version, request)) Check(!car.setups.empty(), "a car has a set-up");
  }
  DataFile file;
  int version = 0;
  if (!file.OpenImage(data, size, CAR_DEFINITION_MAGIC, nullptr, &version, CAR_DEFINITION_VERSION)) return 0;
  Car car;
  CarLoadRequest request;
  request.setupIndex = 0;
  request.colourIndex = 0;
  request.driverModel = 0;
  if (CarDefinition::Read(car, file, version, request)) {
    Check(car.wheelCount >= 1 && car.wheelCount <= CAR_MAX_WHEELS, "wheel count");
    Check(car.viewPointCount >= 1 && car.viewPointCount <= CAR_MAX_VIEW_POINTS, "view points");
    Check(car.setup != nullptr, "a set-up in use");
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
    car.Park();
    car.Unpark();
    char a[64], b[64], c[64];
    car.engine.FormatInfo(a, b, c);
  }
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
  return 0;
}
