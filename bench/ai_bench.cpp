#include <benchmark/benchmark.h>

#include "ai/ai.h"
#include "ai/path_info.h"
#include "ai/racing_line.h"
#include "core/frame_clock.h"
#include "tools/content/track_dqarrin.h"
#include "world/track_world.h"

namespace qov {
namespace {

// The sample circuit's Grand Prix path and the car a line is made for.
struct SampleLine {
  TrackPath route;
  PathInfo line;
  AiCarValues car;
};

const SampleLine& FirstLineOfTheSampleTrack() {
  static SampleLine* sample = [] {
    auto* s = new SampleLine;
    auto* world = new TrackWorld;
    content::BuildDqarrinCircuit(*world);
    s->route = world->configs[0].path;
    delete world;
    s->car.halfWidth = 0.9f;
    for (float& g : s->car.surfaceGrip) g = 1.0f;
    s->car.powerPerMass = 150;
    s->car.brakeCapacity = 9;
    s->car.dragPerMass = 0.0004f;
    s->line.Allocate(s->route);
    BuildRacingLine(s->route, s->line, s->car.halfWidth);
    s->line.TakeOffsets(s->route);
    s->line.TakeDirections(s->route);
    s->line.SetUp(s->route, s->car);
    s->line.BuildSpeedProfile(s->route, s->car, 2);
    return s;
  }();
  return *sample;
}

// The first line of a driver on a track: cut, split and merged.
void BM_BuildRacingLine(benchmark::State& state) {
  const SampleLine& sample = FirstLineOfTheSampleTrack();
  for (auto _ : state) {
    TrackPath route = sample.route;
    PathInfo line;
    line.Allocate(route);
    BuildRacingLine(route, line, sample.car.halfWidth);
    benchmark::DoNotOptimize(line.sections.data());
  }
  state.counters["nodes"] = sample.route.nodeCount;
}
BENCHMARK(BM_BuildRacingLine)->Unit(benchmark::kMillisecond);

// One optimisation pass, as an AI driver runs inside the race step that
// ends each of its laps.
void BM_OptimiseRacingLine(benchmark::State& state) {
  const SampleLine& sample = FirstLineOfTheSampleTrack();
  SharedRandom = 4711;
  for (auto _ : state) {
    state.PauseTiming();
    TrackPath route = sample.route;
    PathInfo line = sample.line;
    state.ResumeTiming();
    benchmark::DoNotOptimize(OptimiseRacingLine(route, line, sample.car, 2));
  }
  state.counters["nodes"] = sample.route.nodeCount;
  state.counters["sections"] = static_cast<double>(sample.line.sections.size());
}
BENCHMARK(BM_OptimiseRacingLine)->Unit(benchmark::kMillisecond);

// The learned speed profile, built once for every move a pass tries.
void BM_LearnedSpeedProfile(benchmark::State& state) {
  const SampleLine& sample = FirstLineOfTheSampleTrack();
  PathInfo line = sample.line;
  for (auto _ : state) {
    line.BuildLearnedSpeedProfile(sample.route, sample.car, 2);
    benchmark::DoNotOptimize(line.nodes.data());
  }
  state.counters["nodes"] = sample.route.nodeCount;
}
BENCHMARK(BM_LearnedSpeedProfile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qov
