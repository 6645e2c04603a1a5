// The race budget of the track and the rigid bodies: one ground probe, the
// question every contact point and wheel asks every step, on the sample
// track.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/content/content.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {
namespace {

constexpr int32_t M = 65536;

// The temporary folder of the sample data, removed when the run ends.
struct BenchFolder {
  std::string path;
  ~BenchFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// The sample data written once into a temporary folder and DQ1 loaded from
// it; the world stays current for every benchmark.
TrackWorld* SampleWorld() {
  static BenchFolder folderKeeper;
  static TrackWorld* world = [] {
    BuildSineTables();
    char folder[] = "/tmp/qov-bench-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) abort();
    folderKeeper.path = folder;
    std::string error;
    if (!content::BuildSampleData(".", error)) abort();
    SetWorldRunMode(0);
    auto* w = new TrackWorld;
    if (!w->Open("DQ1", "DQ", 0, 0, 1, 0, 0)) abort();
    int result = WORLD_LOAD_MORE;
    while (result == WORLD_LOAD_MORE) result = w->LoadStep();
    if (result != WORLD_LOAD_DONE) abort();
    return w;
  }();
  CurrentWorld = world;
  return world;
}

// Points on the road: every 0.9 m along the path, within 4 m of its centre.
std::vector<FixedVector> RoadPoints(const TrackWorld& world) {
  std::vector<FixedVector> points;
  const TrackPath& path = *world.currentPath;
  for (int i = 0; i < path.nodeCount; ++i) {
    const PathNode& a = path.nodes[static_cast<size_t>(i)];
    const PathNode& b = path.nodes[static_cast<size_t>((i + 1) % path.nodeCount)];
    for (int k = 0; k < 4; ++k) {
      PathNode between;
      between.Interpolate(a, b, static_cast<float>(k) * 0.25f);
      points.push_back(between.LateralPoint(static_cast<float>((i * 7 + k * 3) % 9) - 4.0f));
    }
  }
  return points;
}

// One on-road probe from 2 m above to 2 m below a point per iteration.
void BM_GroundProbe(benchmark::State& state) {
  TrackWorld* world = SampleWorld();
  const std::vector<FixedVector> points = RoadPoints(*world);
  size_t i = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    const FixedVector& p = points[i];
    i = i + 1 == points.size() ? 0 : i + 1;
    ContactTrace trace;
    hits += ProbeWorldObjects({p.x, p.y, p.z - 2 * M}, {0, 0, -4 * M}, trace);
    benchmark::DoNotOptimize(trace);
  }
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GroundProbe);

}  // namespace
}  // namespace qov
