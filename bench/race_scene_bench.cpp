// The race on screen with a full field: 24 sample cars of the sample
// track, raced for 20 s by their AI drivers, then one frame of the race
// drawn again and again from the follow camera behind a car in the middle
// of the field.
//  - BM_RaceSceneFrame/24: frames per second (counter "fps") at 1280 x 720
//    on the OpenGL device in SDL's offscreen driver, Mesa's software
//    renderer drawing every frame through to its last pixel.
//  - BM_RaceSceneCpu/24: the drawing code's own time per frame on the
//    recording device with its call log off: placing the camera, the cars
//    with their wheels, drivers and shadows, the world pass and the smoke.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/sample_folder.h"
#include "car/car.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/helmet_model.h"
#include "graphics/light_texture.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/race_scene.h"
#include "tests/support/picture_match.h"
#include "tests/support/recording_device.h"
#include "tools/content/sample_cars.h"
#include "ui/screen.h"
#include "world/human_model_system.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {
namespace {

constexpr int FRAME_MS = 50;
constexpr uint32_t RACE_STEPS = 2000;

// A race of `cars` AI players on the sample track, raced for RACE_STEPS
// without being drawn; the session follows the middle car in view 0.
struct RaceToDraw {
  Screen owner{};
  // The track is loaded for each run with its graphics on the device of that
  // run: a world kept from an earlier run would draw with the materials its
  // device released.
  TrackWorld world;
  int savedRunMode = RunMode;

  bool Begin(int cars) {
    RunMode = RUN_GAME;
    if (!bench::LoadSampleTrack(world, 1)) return false;
    CurrentWorld = &world;
    GameClockMs = 100000;
    SharedRandom = WorldRandom = 1;
    LoadConfig();
    ShowNames = 2;
    if (!HumanModelSystem::Load() || !LoadHelmetModel()) return false;
    FixedCamera::Init(&DefaultCamera, {0, 0, 0}, {0, 65536, 0}, FIXED_ONE, 0, {0, 0, 65536});
    CurrentRace = new Race();
    Race& race = *CurrentRace;
    snprintf(race.trackName, sizeof race.trackName, "%s", "DQ1");
    race.laps = 5;
    for (int i = 0; i < cars; ++i) {
      RacePlayer* p = race.AddNumberedAiPlayer(i + 1, "QOV");
      if (!p) return false;
      const int model = i % CAR_MODEL_COUNT;
      const content::CarDefinitionData data = content::SampleCarDefinition(model);
      snprintf(p->carData.carName, sizeof p->carData.carName, "%s", CarCodes[model]);
      p->carData.setup = data.setups[0].setup;
      p->carData.colours = data.colourSets[0];
    }
    Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
    SessionState = SESSION_NONE;
    RaceKind = RACE_KIND_RACE;
    GameSession* s = GameSession::Create(&owner, SESSION_KIND_RACE, 0);
    if (!s) return false;
    NoRender = 1;
    while (CurrentSession && race.stepCounter < RACE_STEPS) {
      GameClockMs += FRAME_MS;
      FrameGameMs = FrameRealMs = FRAME_MS;
      GameSession::Frame(CurrentSession);
    }
    NoRender = 0;
    if (!CurrentSession) return false;
    SetViewedCar(CurrentSession, race.players[cars / 2].car.get());
    SetViewType(CurrentSession, 0);
    return true;
  }

  void End() {
    if (GameSession* s = CurrentSession) {
      RequestSessionEnd();
      GameSession::Frame(s);
    }
    delete CurrentRace;
    CurrentRace = nullptr;
    FreeHelmetModel();
    HumanModelSystem::Free();
    ReleaseLightTexture();
    world.FreeContents();
    CurrentWorld = nullptr;
    CurrentCamera = nullptr;
    RunMode = savedRunMode;
  }
};

void DrawFrame() {
  GfxBeginScene();
  GfxClear(0xFF8CA8C8u, 1, 1);
  PlaceCamera(CurrentSession);
  DrawRaceScene(CurrentSession, 0);
  GfxEndScene();
}

void BM_RaceSceneFrame(benchmark::State& state) {
  const char* why = "";
  if (!testing::StartOffscreenDevice(1280, 720, &why, true)) {
    state.SkipWithError(why);
    return;
  }
  RaceToDraw race;
  if (!race.Begin(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the race did not start");
    race.End();
    GfxShutdown();
    return;
  }
  DrawFrame();
  // Every pixel drawn before the frame counts as done: the whole frame is
  // read back each time, into one kept buffer (the harness's own
  // allocations and conversions are no part of the race scene's time).
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  for (auto _ : state) {
    DrawFrame();
    GfxDevice->ReadBackBuffer(&pixels, &width, &height);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawn"] = CarsDrawn / static_cast<double>(state.iterations() + 1);
  CarsDrawn = 0;
  race.End();
  GfxShutdown();
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
}
BENCHMARK(BM_RaceSceneFrame)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RaceSceneCpu(benchmark::State& state) {
  testing::ScopedRecordingDevice device(true, [](RecordingGfxApi& api) { api.recordCalls = false; });
  GfxScreenWidth = 1280;
  GfxScreenHeight = 720;
  RaceToDraw race;
  if (!race.Begin(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the race did not start");
    race.End();
    return;
  }
  DrawFrame();
  CarsDrawn = 0;
  for (auto _ : state) {
    DrawFrame();
    device.api().draws.clear();
  }
  state.counters["drawn"] = CarsDrawn / static_cast<double>(state.iterations());
  CarsDrawn = 0;
  race.End();
}
BENCHMARK(BM_RaceSceneCpu)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qov
