// The front end's start: from a new entry screen to its first drawn frame
// of the logo, with the intro replay chosen and written out and the
// configured track loaded whole (the world's load steps, the replay list
// scored, data\spr\temp.spr written). The program's own start-up steps
// before it (font, sounds, models) are measured by their own benchmarks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/sample_folder.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/program/main_loop.h"
#include "core/program/main_window.h"
#include "core/program/program_links.h"
#include "core/program/startup.h"
#include "core/program/startup_steps.h"
#include "core/start_options.h"
#include "platform/files.h"
#include "screens/entry_screen.h"
#include "screens/screen_services.h"
#include "tools/intro/intro_replay.h"
#include "ui/controls.h"
#include "ui/screen.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {
namespace {

void BM_EntryScreenToFirstFrame(benchmark::State& state) {
  bench::EnterSampleFolder();
  static bool recorded = [] {
    std::string error;
    return intro::WriteIntroReplay(".", error);
  }();
  if (!recorded) abort();
  LoadConfig();
  FirstTime = 0;
  RunMode = RUN_GAME;
  StartKind = START_NORMAL;
  NoRender = 1;
  for (auto _ : state) {
    state.PauseTiming();
    delete CurrentWorld;
    CurrentWorld = nullptr;
    RemoveFile("data\\spr\\temp.spr");
    TrackSelection = TrackSelectionRecord{};
    state.ResumeTiming();
    Screen* screen = CreateEntryScreen(nullptr);
    auto* entry = reinterpret_cast<EntryScreen*>(screen);
    while (entry->step < ENTRY_FADE_IN) {
      GameClockMs += 20;
      FrameGameMs = FrameRealMs = 20;
      ClearControls();
      Screen::Frame(screen);
    }
    benchmark::DoNotOptimize(entry->chosen[0]);
    state.PauseTiming();
    // Skipped to the menu it hands over to, and every screen closed.
    entry->skip = 1;
    Screen* top = screen;
    for (int n = 0; n < 10000 && top == screen; ++n) top = Screen::Frame(top);
    for (int n = 0; n < 8 && top; ++n) {
      top->alive = 0;
      top = Screen::Frame(top);
    }
    SetFocusScreen(nullptr);
    state.ResumeTiming();
  }
  NoRender = 0;
}
BENCHMARK(BM_EntryScreenToFirstFrame)->Unit(benchmark::kMillisecond);

// The whole start of the game as a user meets it, on an off-screen display:
// every start-up step (window and device, font, languages, sounds, people,
// controllers, car models, the shared textures with the logo), then the
// main loop's frames, with their sleeps, until the entry screen has loaded
// the intro track and drawn its first frame of the logo. Shutdown is not
// counted. One start: a second in the same process makes the display's
// library start again, which a real start never pays.
void BM_StartupToEntryScreen(benchmark::State& state) {
  bench::EnterSampleFolder();
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  static const char* const ARGUMENTS[] = {"qov"};
  for (auto _ : state) {
    SetStartArguments(1, ARGUMENTS);
    StartupRun run;
    InstallProgramLinks();
    for (int i = 0; i < STARTUP_STEP_COUNT; ++i) {
      if (!STARTUP_STEPS[i](run)) {
        state.SkipWithError(run.failure.c_str());
        return;
      }
    }
    StartMainLoop();
    auto* entry = reinterpret_cast<EntryScreen*>(TopScreen);
    bool running = true;
    while (running && TopScreen == &entry->screen && entry->step < ENTRY_FADE_IN) running = RunFrame(&TopScreen);
    benchmark::DoNotOptimize(entry->step);
    state.PauseTiming();
    RequestQuit();
    Shutdown();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToEntryScreen)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qov
