// The world targets' common run: the sample track's files around the input,
// every load stage, then the queries a race makes of what was accepted.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fixed.h"
#include "graphics/camera.h"
#include "graphics/sort_tree.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/recording_device.h"
#include "tests/support/world_race_stand_in.h"
#include "world/figure_area.h"
#include "world/path_follower.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov::fuzz {

// The world drawn from a few of its places on the recording device: every
// object's draw, the merged groups and the sorted pass.
inline void DrawWorldFrom(TrackWorld& world, const std::vector<FixedVector>& points) {
  for (size_t i = 0; i < points.size(); i += std::max<size_t>(1, points.size() / 4)) {
    const FixedVector& p = points[i];
    FixedCamera::Init(&DefaultCamera, {p.x, p.y, p.z + 3 * 65536}, {0, -62000, 21000}, 98304, 0, {0, 0, 65536});
    DefaultCamera.BuildViewMatrix();
    RenderSortTree.Reset();
    world.Draw(nullptr, 0, 32, 0, 0);
  }
  CurrentCamera = nullptr;
}

// The sample data is written once; the input then replaces one of its
// world files (`path`) for one load of configuration DQ1, which builds its
// graphics on the recording device when `graphics` is set.
inline void LoadAndQueryWorld(const char* path, const uint8_t* data, size_t size, bool graphics = false) {
  // The recording device keeps states and objects, not every call.
  static testing::ScopedRecordingDevice* device =
      graphics ? new testing::ScopedRecordingDevice(true, [](RecordingGfxApi& api) { api.recordCalls = false; })
               : nullptr;
  (void)device;
  static bool ready = [] {
    WriteSampleData();
    BuildSineTables();
    SetWorldRunMode(0);
    WorldLoadBudget = 50;
    return true;
  }();
  (void)ready;
  // The sample's own bytes come back after each input.
  static std::vector<uint8_t> original = [path] {
    std::vector<uint8_t> bytes;
    FILE* f = OpenFile(path, "rb");
    QOV_FUZZ_CHECK(f);
    for (int c; (c = fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    fclose(f);
    return bytes;
  }();
  WriteInput(path, data, size);

  // Which configuration and direction the race asks for comes from the
  // input's size, so that every input loads the same way each time.
  TrackWorld world;
  const int config = 1 + static_cast<int>(size % 4);
  const int reverse = static_cast<int>(size / 4 % 2);
  if (graphics) FixedCamera::Init(&DefaultCamera, {0, 0, 0}, {0, 65536, 0}, 65536, 0, {0, 0, 65536});
  if (world.Open("DQ1", "DQ", graphics ? 1 : 0, 0, config, reverse, 0)) {
    int result = WORLD_LOAD_MORE;
    int calls = 0;
    while (result == WORLD_LOAD_MORE) {
      result = world.LoadStep();
      // Two long stages at most a few hundred frames each: a load that goes
      // on is a load that never ends.
      QOV_FUZZ_CHECK(++calls < 2000);
    }
    if (result == WORLD_LOAD_DONE && world.configCount > 0) {
      WorldRaceStandIn race;
      race.sessionRunning = true;
      UseWorldRaceStandIn(&race);
      std::vector<FixedVector> points;
      for (int n = 0; n < world.GetStartPlaceCount(); ++n) {
        FixedVector position, trackPosition;
        float heading = 0;
        world.GetStartPosition(position, heading, n, n % 2 == 0, &trackPosition);
        points.push_back(position);
        world.GetPitPosition(position, heading, n, nullptr);
      }
      for (int i = 0; i < world.objectCount; i += std::max(1, world.objectCount / 32)) {
        points.push_back({world.objects[i]->x, world.objects[i]->y, 0});
      }
      if (world.currentPath) {
        const TrackPath& p = *world.currentPath;
        for (int i = 0; i < p.nodeCount; i += std::max(1, p.nodeCount / 16)) {
          points.push_back(p.nodes[static_cast<size_t>(i)].position);
        }
      }
      if (graphics) {
        // The graphics stage finished with the load.
        QOV_FUZZ_CHECK(world.loadStage == 0);
        DrawWorldFrom(world, points);
      }
      PathFollower follower;
      for (const FixedVector& point : points) {
        ContactTrace trace;
        ProbeWorldObjects({point.x, point.y, point.z + 2 * 65536}, {0, 0, 4 * 65536}, trace);
        WorldHeightAt(point.x, point.y, point.z, true);
        WorldHeightAt(point.x, point.y, point.z, false);
        world.FindAreaAt(point.x, point.y);
        world.FindRegionAt(point);
        if (world.currentPath) follower.FindPosition(point, true);
      }
      world.GetLowestAreaLimit();
      world.ReverseConfiguration();
      world.ReverseConfiguration();
      for (int n = 1; n <= world.configCount; ++n) world.SelectConfiguration(n, n % 2);
      world.ResetForRace();
      for (int step = 0; step < 8; ++step) world.Step();
      UseWorldRaceStandIn(nullptr);
    }
  }
  CurrentWorld = nullptr;
  WriteInput(path, original.data(), original.size());
}

}  // namespace qov::fuzz
