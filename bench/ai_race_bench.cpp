// AI drivers racing the sample track: a whole session stepping as in a race
// (the drivers, the cars, the race rules), measured in simulated
// car-seconds per wall second ("car_s_per_s") for 1 to 24 cars.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/sample_folder.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "graphics/colours.h"
#include "tests/support/headless_race.h"
#include "tools/content/content.h"
#include "world/physics_world.h"

namespace qov {
namespace {

constexpr int CONFIG = 2;             // the National loop
constexpr int LAPS = 20;              // more than the benchmark drives
constexpr uint32_t START = 10 * 100;  // lights and the first seconds, not timed
constexpr uint32_t STEPS = 20 * 100;  // 20 s of racing, timed

std::vector<const char*> Cars(int n) {
  static const char* const codes[8] = {"VZA", "VQA", "VZU", "JN7", "ZK2", "YHN", "VQN", "QW3"};
  std::vector<const char*> cars;
  for (int i = 0; i < n; i++) cars.push_back(codes[i % 8]);
  return cars;
}

void BM_AiRace(benchmark::State& state) {
  bench::EnterSampleFolder();
  const int n = static_cast<int>(state.range(0));
  // The physics threads (0: the machine's cores less one).
  PhysicsThreads = static_cast<int>(state.range(1));
  uint64_t carSteps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing::HeadlessRace race;
    if (!race.Begin(CONFIG, LAPS, Cars(n), true)) abort();
    race.Run(START, 100);
    state.ResumeTiming();
    const uint32_t steps = race.Run(STEPS, 100);
    state.PauseTiming();
    carSteps += uint64_t{steps} * static_cast<uint64_t>(n);
    race.End();
    state.ResumeTiming();
  }
  state.counters["car_s_per_s"] = benchmark::Counter(static_cast<double>(carSteps) * 0.01, benchmark::Counter::kIsRate);
  state.counters["threads"] = PhysicsThreadCount();
  PhysicsThreads = 0;
}
// Cars, physics threads: one thread for 1 to 24 cars, and the 24 on 2, 4,
// 8 and all the machine's cores (0: its cores less one).
BENCHMARK(BM_AiRace)
    ->Args({1, 1})
    ->Args({6, 1})
    ->Args({12, 1})
    ->Args({24, 1})
    ->Args({24, 2})
    ->Args({24, 4})
    ->Args({24, 8})
    ->Args({24, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace qov
