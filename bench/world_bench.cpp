// The race budget of the track and the rigid bodies: one ground probe, the
// question every contact point and wheel asks every step, on the sample
// track.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/sample_folder.h"
#include "graphics/model_node.h"
#include "tools/content/content.h"
#include "tools/content/track_builder.h"
#include "world/physics_object.h"
#include "world/physics_world.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {
namespace {

constexpr int32_t M = 65536;

// The sample track, current for every benchmark.
TrackWorld* SampleWorld() { return &bench::SampleTrackWorld(); }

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

// A body of a car's size and sampling: a box of 1.8 x 4 x 1.2 m, 1200 kg,
// eight contact points and twelve hull triangles.
std::unique_ptr<PhysicsObject> CarSizedBox(const FixedVector& at) {
  ModelNode* box = content::MakeBoxModel("box", 0.9f, 2.0f, 0.6f, {"paint"});
  CollisionShape shape;
  box->BuildPhysicsShape(shape, 1.0f, 0xFFFFFFFFu);
  box->Free();
  delete box;
  auto body = std::make_unique<PhysicsObject>();
  body->Init(1, 1, nullptr);
  body->stiffness = 1200 * 300.0f;
  body->damping = 1200 * 15.0f;
  body->friction = 0.7f;
  // 1200 kg over the 24.96 m^2 of its shell.
  if (!body->MakeFromShape(shape, 1200 / 24.96f, at, IdentityMatrix3())) abort();
  return body;
}

// 64 boxes along the road, 25 m apart: resting on it, or thrown up
// tumbling every two seconds of race time.
struct Scene {
  PhysicsWorld physics;
  std::vector<std::unique_ptr<PhysicsObject>> bodies;
  std::vector<FixedVector> places;

  explicit Scene(TrackWorld& world) {
    const TrackPath& path = *world.currentPath;
    for (int k = 0; k < 64; ++k) {
      const PathNode& n = path.nodes[static_cast<size_t>(k * path.nodeCount / 64)];
      places.push_back(n.position);
      bodies.push_back(CarSizedBox(n.position));
    }
    SetPhysicsWorld(&physics);
    physics.AddPlayerCars();
    for (auto& b : bodies) physics.Add(b.get());
  }
  ~Scene() { ClearPhysicsWorld(); }

  void Throw() {
    for (size_t k = 0; k < bodies.size(); ++k) {
      PhysicsObject& b = *bodies[k];
      b.position = places[k];
      b.position.z += 65536;
      b.orientation = b.predictedOrientation = IdentityMatrix3();
      b.ResetMotion();
      const float s = static_cast<float>(k % 7) - 3;
      b.velocity = {s, 2 * s, 4};
      b.angularMomentum = {800 * s, 1200, -600 * s};
      b.TurnIntoWorld();
    }
  }
};

// One race step of 64 bodies, counted per body-step: the figure the race
// budget of cars and knocked objects is built on. A fixed run of steps
// from the settled scene (ten throws when tumbling), so that every run
// times the same work.
void BM_PhysicsStep(benchmark::State& state) {
  TrackWorld* world = SampleWorld();
  Scene scene(*world);
  const bool tumbling = state.range(0) != 0;
  // Resting: let them settle first.
  for (int i = 0; i < 300; ++i) scene.physics.Step(0);
  int step = 0;
  for (auto _ : state) {
    if (tumbling && step % 200 == 0) scene.Throw();
    ++step;
    scene.physics.Step(0);
  }
  state.counters["body-step"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 64, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsStep)->Arg(0)->Arg(1)->ArgName("tumbling")->Iterations(2000);

}  // namespace
}  // namespace qov
