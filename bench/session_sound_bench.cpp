// The race's sound: the mixing cost of an N-car race per second of sound,
// the cars on the sample track where 5 s of racing from the grid left
// them, heard from inside the leading car. Only the session's sound runs
// in the timed part (the cars, the echo lines and the ring), as a game
// frame does it every 10 ms; "core_s_per_sound_s" is the share of one core it
// takes to keep up with the output.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/sample_folder.h"
#include "car/car.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "graphics/colours.h"
#include "platform/audio.h"
#include "session/game_session.h"
#include "session/race.h"
#include "sound/car_sound.h"
#include "sound/sound_services.h"
#include "tests/support/headless_race.h"
#include "tools/content/content.h"

namespace qov {
namespace {

constexpr int FRAME = 441;  // output frames of a 10 ms game frame

void EnterSoundFolder() {
  bench::EnterSampleFolder();
  static bool done = [] {
    LoadConfig();
    return true;
  }();
  (void)done;
}

void BM_SessionSound(benchmark::State& state) {
  EnterSoundFolder();
  const int n = static_cast<int>(state.range(0));
  static const char* const codes[8] = {"VZA", "VQA", "VZU", "JN7", "ZK2", "YHN", "VQN", "QW3"};
  std::vector<const char*> cars;
  for (int i = 0; i < n; i++) cars.push_back(codes[i % 8]);
  FakeAudioSink sink;
  UseAudioSink(&sink);
  InitSound();
  LoadSounds();
  testing::HeadlessRace race;
  if (!race.Begin(0, 5, cars)) abort();
  race.Record();
  race.Run(500, 10);
  GameSession* s = CurrentSession;
  s->viewedCar = CurrentRace->players[0].car.get();
  ViewMode = 3;
  uint64_t seconds = 0;
  for (auto _ : state) {
    for (int f = 0; f < 100; ++f) {
      sink.Advance(FRAME);
      UpdateCarVoiceGain(CarSoundsMixed);
      CarSoundsMixed = 0;
      GameSession::UpdateSound(s, 1, 1);
    }
    ++seconds;
  }
  race.End();
  ShutdownSound();
  UseAudioSink(nullptr);
  state.counters["core_s_per_sound_s"] = benchmark::Counter(static_cast<double>(seconds), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SessionSound)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qov
