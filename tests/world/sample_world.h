// The sample track loaded for the tests that drive bodies and probes over
// it: the content builder's data folder in a temporary folder, DQ1 loaded.
#pragma once
#include <gtest/gtest.h>

#include "tests/world/world_fixture.h"
#include "world/track_world.h"

namespace qov::testing {

class SampleWorldTest : public WorldTest {
 protected:
  void SetUp() override;
  // Loads DQ1 in a configuration, forwards or reversed; the world stays
  // current.
  void Load(TrackWorld& world, int config = 1, int reversed = 0);
};

// A point of the path `metres` along it from node 0 (following the
// nodes), `side` metres to the right of the centre line, on the node
// height; `direction` receives the driving direction there.
FixedVector PathPoint(const TrackPath& path, double metres, float side, PathDirection* direction = nullptr);
// The path's length in metres (closed: back to node 0).
double PathLength(const TrackPath& path);

}  // namespace qov::testing
