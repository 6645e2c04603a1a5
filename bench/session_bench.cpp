// The headless race: N sample cars on the sample track, driven by
// recorded control streams through the game session for a given simulated
// time, as a dedicated host runs a race. Reported as simulated car-seconds
// per wall second ("car_s_per_s").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/sample_folder.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "graphics/colours.h"
#include "tests/support/headless_race.h"
#include "tools/content/content.h"

namespace qov {
namespace {

constexpr int CONFIG = 2;  // the National loop
constexpr int LAPS = 20;   // more than the benchmark drives
constexpr uint32_t STEPS = 30 * 100;  // 30 s of race

std::vector<const char*> Cars(int n) {
  static const char* const codes[8] = {"VZA", "VQA", "VZU", "JN7", "ZK2", "YHN", "VQN", "QW3"};
  std::vector<const char*> cars;
  for (int i = 0; i < n; i++) cars.push_back(codes[i % 8]);
  return cars;
}

// The streams of n cars, recorded once by their path drivers.
const std::vector<testing::ControlStream>& Streams(int n) {
  static std::map<int, std::vector<testing::ControlStream>> recorded;
  auto found = recorded.find(n);
  if (found != recorded.end()) return found->second;
  testing::HeadlessRace race;
  if (!race.Begin(CONFIG, LAPS, Cars(n))) abort();
  race.Record();
  race.Run(STEPS, 100);
  return recorded[n] = race.streams();
}

void BM_HeadlessRace(benchmark::State& state) {
  bench::EnterSampleFolder();
  int n = static_cast<int>(state.range(0));
  const std::vector<testing::ControlStream>& streams = Streams(n);
  uint64_t carSteps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing::HeadlessRace race;
    if (!race.Begin(CONFIG, LAPS, Cars(n))) abort();
    race.Play(streams);
    state.ResumeTiming();
    uint32_t steps = race.Run(STEPS, 100);
    state.PauseTiming();
    carSteps += uint64_t{steps} * static_cast<uint64_t>(n);
    race.End();
    state.ResumeTiming();
  }
  state.counters["car_s_per_s"] = benchmark::Counter(static_cast<double>(carSteps) * 0.01, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessRace)->Arg(1)->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qov
