// The road test of every sample car (tests/car/car_figures.h) as a table:
// the figures the sample car test checks for a few cars, here for all of
// them, with `outside` the number of figures outside the car's real-world
// band (0 for every car). Fixed work, one run per car:
//   build/release/qov_bench --benchmark_filter=SampleCarFigures
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/sample_folder.h"
#include "core/car_tables.h"
#include "tests/car/car_figures.h"
#include "tests/support/world_race_stand_in.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

void BM_SampleCarFigures(benchmark::State& state) {
  bench::EnterSampleFolder();
  WorldRaceStandIn race;
  race.sessionRunning = true;
  UseWorldRaceStandIn(&race);
  const char* code = CarCodes[state.range(0)];
  testing::CarFigures f;
  for (auto _ : state) {
    testing::CarRoadTest test(code);
    if (!test.Straight(f) || !test.Circle(f)) state.SkipWithError("the car or its pad did not load");
  }
  CurrentWorld = nullptr;
  UseWorldRaceStandIn(nullptr);
  const testing::FigureBand* band = testing::BandOf(code);
  const std::vector<std::string> outside = band ? testing::OutsideBand(*band, f) : std::vector<std::string>{"no band"};
  for (const std::string& line : outside) fprintf(stderr, "%s: %s\n", code, line.c_str());
  state.SetLabel(code);
  state.counters["kg"] = f.massKg;
  state.counters["front%"] = f.frontShare * 100.0f;
  state.counters["pullAway_s"] = f.pullAway;
  state.counters["0-100_s"] = f.to100;
  state.counters["launchRpm"] = f.launchRpm;
  state.counters["slip_s"] = f.clutchSlip;
  state.counters["bogRpm"] = f.bogRpm;
  state.counters["spin_s"] = f.wheelspin;
  state.counters["top_kmh"] = f.top;
  state.counters["100-0_m"] = f.braking;
  state.counters["lat_g"] = f.lateralG;
  state.counters["us_deg_g"] = f.understeer;
  state.counters["usLimit"] = f.limitUndersteer;
  state.counters["tyre_C"] = f.tyreC;
  state.counters["ideal_C"] = f.idealC;
  state.counters["outside"] = static_cast<double>(outside.size());
}
BENCHMARK(BM_SampleCarFigures)->DenseRange(0, CAR_MODEL_COUNT - 1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace qov
