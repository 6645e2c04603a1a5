/*
 * Builds the sample content before each test and loads its track on request; the two path helpers
 * walk the same node-to-node segments, so their distances agree.
 */
#include "tests/world/sample_world.h"

#include <string>

#include "tools/content/content.h"

namespace qov::testing {

void SampleWorldTest::SetUp() {
  WorldTest::SetUp();
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
}

void SampleWorldTest::Load(TrackWorld& world, int config, int reversed) {
  // A failed assertion leaves only this function, so the calling test runs on unless it checks for
  // fatal failures.
  ASSERT_EQ(LoadWorld(world, "DQ1", "DQ", config, reversed), WORLD_LOAD_DONE)
      << (Messages().empty() ? "" : Messages().back());
}

double PathLength(const TrackPath& path) {
  double total = 0;
  // A closed path has one more segment, from the last node back to node 0.
  const int last = path.IsClosed() ? path.nodeCount : path.nodeCount - 1;
  for (int i = 0; i < last; ++i) {
    total += FixedDistance(path.nodes[static_cast<size_t>(i)].position,
                           path.nodes[static_cast<size_t>((i + 1) % path.nodeCount)].position);
  }
  return total;
}

FixedVector PathPoint(const TrackPath& path, double metres, float side, PathDirection* direction) {
  const int last = path.IsClosed() ? path.nodeCount : path.nodeCount - 1;
  for (int i = 0; i < last; ++i) {
    const PathNode& a = path.nodes[static_cast<size_t>(i)];
    const PathNode& b = path.nodes[static_cast<size_t>((i + 1) % path.nodeCount)];
    const double length = FixedDistance(a.position, b.position);
    // The last segment takes whatever is left: with two 10 m segments, 25 m gives a fraction of
    // 1.5 there.
    if (metres < length || i == last - 1) {
      PathNode between;
      between.Interpolate(a, b, static_cast<float>(length > 0 ? metres / length : 0));
      if (direction) *direction = between.direction;
      return between.LateralPoint(side);
    }
    metres -= length;
  }
  // Reached only without segments; `side` is ignored and `direction` stays unwritten.
  return path.nodes.empty() ? FixedVector{} : path.nodes[0].position;
}

}  // namespace qov::testing
