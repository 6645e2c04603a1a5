// The sample track alone on screen: DQ1 loaded with its graphics (the
// merged mesh groups of its ground and objects), drawn with its sky from
// the grid behind the first start place.
//  - BM_TrackFrame: frames per second (counter "fps") at 1280 x 720 on the
//    OpenGL device in SDL's offscreen driver, Mesa's software renderer
//    drawing every frame through to its last pixel.
//  - BM_TrackCpu: the drawing code's own time per frame on the recording
//    device with its call log off: the sky dome, every object's draw, the
//    merged groups and the sorted pass.
#include <benchmark/benchmark.h>

#include "bench/sample_folder.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/light_texture.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "tests/support/picture_match.h"
#include "tests/support/recording_device.h"
#include "tests/support/track_frame.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {
namespace {

struct TrackToDraw {
  TrackWorld world;
  int savedRunMode = RunMode;

  bool Begin() {
    RunMode = RUN_GAME;
    NoRender = 0;
    FixedCamera::Init(&DefaultCamera, {0, 0, 0}, {0, 65536, 0}, FIXED_ONE, 0, {0, 0, 65536});
    if (!bench::LoadSampleTrack(world, 1) || !world.drivingPath || world.drivingPath->nodeCount == 0) return false;
    FixedVector grid;
    float heading = 0;
    world.GetStartPosition(grid, heading, 0, true, nullptr);
    const PathDirection& d = world.drivingPath->nodes[0].direction;
    testing::PlaceTrackCamera(grid, d.x, d.y, 14.0f, 4.0f);
    return true;
  }
  void End() {
    ReleaseLightTexture();
    world.FreeContents();
    CurrentWorld = nullptr;
    CurrentCamera = nullptr;
    RunMode = savedRunMode;
  }
  void Draw() { testing::DrawTrackFrame(world); }
};

void BM_TrackFrame(benchmark::State& state) {
  const char* why = "";
  if (!testing::StartOffscreenDevice(1280, 720, &why, true)) {
    state.SkipWithError(why);
    return;
  }
  {
    TrackToDraw track;
    if (!track.Begin()) {
      state.SkipWithError("the track did not load");
    } else {
      track.Draw();
      for (auto _ : state) {
        track.Draw();
        // Every pixel drawn before the frame counts as done.
        testing::ReadBackBufferImage(*GfxDevice);
      }
      state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
      state.counters["groups"] = track.world.meshGroupCount;
    }
    track.End();
  }
  GfxShutdown();
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
}
BENCHMARK(BM_TrackFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TrackCpu(benchmark::State& state) {
  testing::ScopedRecordingDevice device(true, [](RecordingGfxApi& api) { api.recordCalls = false; });
  GfxScreenWidth = 1280;
  GfxScreenHeight = 720;
  TrackToDraw track;
  if (!track.Begin()) {
    state.SkipWithError("the track did not load");
    track.End();
    return;
  }
  track.Draw();
  for (auto _ : state) track.Draw();
  state.counters["groups"] = track.world.meshGroupCount;
  track.End();
}
BENCHMARK(BM_TrackCpu)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qov
