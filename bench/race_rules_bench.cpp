// A car's race rules at the end of its step, and the worst frame of
// catching up remote cars from old position packets.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/sample_folder.h"
#include "car/car.h"
#include "car/car_definition.h"
#include "car/car_packets.h"
#include "car/tyre_slip_curve.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "tools/content/content.h"
#include "world/path_follower.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {


std::unique_ptr<Car> RaceCar() {
  auto car = std::make_unique<Car>();
  CarLoadRequest r;
  r.car = "VZA";
  r.setupIndex = 0;
  r.colourIndex = 0;
  if (!CarDefinition::Load(*car, r)) abort();
  return car;
}

// One car's progress along the sample track per iteration, the car moving
// 0.2 m (20 m/s) a step along the path's centre: the camera's followers,
// the follower's nodes, the place between them.
void BM_TrackProgress(benchmark::State& state) {
  TrackWorld& world = bench::SampleTrackWorld();
  auto car = RaceCar();
  const TrackPath& path = *world.currentPath;
  CameraDelay = 1;
  int node = 0;
  float t = 0;
  for (auto _ : state) {
    const PathNode& a = path.nodes[static_cast<size_t>(node)];
    const PathNode& b = path.nodes[static_cast<size_t>((node + 1) % path.nodeCount)];
    PathNode between;
    between.Interpolate(a, b, t);
    car->position = between.position;
    car->velocity = {a.direction.x * 20, a.direction.y * 20, 0};
    car->UpdateTrackProgress(0.01f);
    const float length = static_cast<float>(a.stepLength) / 5.0f;
    t += length > 0.2f ? 0.2f / length : 1.0f;
    if (t >= 1.0f) {
      t = 0;
      node = (node + 1) % path.nodeCount;
    }
  }
}
BENCHMARK(BM_TrackProgress)->Unit(benchmark::kMicrosecond);

// The worst frame for a computer that shows remote cars: packets 99 steps
// old, each asking for 99 full steps of its car, until the frame's budget
// of catch-up steps is spent (the rest goes by dead reckoning).
void BM_RemoteCatchUpFrame(benchmark::State& state) {
  bench::SampleTrackWorld();
  auto car = RaceCar();
  car->drivenElsewhere = 1;
  car->ResetRaceState(30);
  RunMode = RUN_GAME;
  // A packet of a car at the start place, rolling forward at 10 m/s:
  // upright axes, the speed and its direction (field values of 511 = 1).
  uint8_t packet[POSITION_PACKET_SIZE] = {};
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) packet[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(12, static_cast<uint32_t>(car->position.x));
  put32(16, static_cast<uint32_t>(car->position.y));
  put32(20, static_cast<uint32_t>(car->position.z));
  packet[24] = 0xFF, packet[25] = 0x7F;  // x axis (1, 0, 0)
  packet[32] = 0xFF, packet[33] = 0x7F;  // y axis (0, 1, 0)
  auto bits = [](float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
  };
  put32(36, bits(10.0f));
  put32(40, 511u << 12);
  put32(44, bits(0.01f));
  put32(48, 511u << 2);
  packet[10] = 0x04;  // engine running
  for (auto _ : state) {
    ++FrameNumber;
    for (int k = 0; k < 4; ++k) {
      car->stepCounter = 10000;
      car->ReadPositionPacket(packet, car->stepCounter - 99, 1);
    }
  }
}
BENCHMARK(BM_RemoteCatchUpFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qov
