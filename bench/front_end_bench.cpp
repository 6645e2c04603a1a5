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

}  // namespace
}  // namespace qov
