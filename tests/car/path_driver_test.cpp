// The scripted driver of the lapping tests finds the node nearest the car
// near the one it found before, and among nodes equally near keeps the one
// it is at, else takes the first behind it: the recorded control streams
// and the golden state hashes depend on that choice.
#include <gtest/gtest.h>

#include <memory>

#include "car/car.h"
#include "tests/support/path_driver.h"
#include "world/track_path.h"

namespace qov::testing {
namespace {

// A closed square of 20 m sides, 40 nodes 2 m apart, counter-clockwise
// from the origin.
TrackPath SquarePath() {
  TrackPath path;
  path.nodeCount = 40;
  path.nodes.resize(40);
  for (int i = 0; i < 40; ++i) {
    const int side = i / 10, along = 2 * (i % 10);
    const int xy[4][2] = {{along, 0}, {20, along}, {20 - along, 20}, {0, 20 - along}};
    path.nodes[static_cast<size_t>(i)].position = {xy[side][0] * 65536, xy[side][1] * 65536, 0};
  }
  return path;
}

TEST(PathDriverTest, TheNearestNodeAmongEquallyNearOnesIsTheOneItIsAtElseTheFirstBehind) {
  const TrackPath path = SquarePath();
  PathDriver driver(path, 6.0f);
  auto car = std::make_unique<Car>();
  struct Case {
    float x, y;  // m, the car
    int node, progress;
    float offLine;
  };
  const Case cases[] = {
      // Lost at first: the whole path searched, the first of nodes 1 and 2.
      {3, 0, 1, 0, 0},
      // Nodes 2 and 3 equally near: the first.
      {5, 0, 2, 1, 1},
      // The same place: the node it is at.
      {5, 0, 2, 1, 1},
      {7, 0, 3, 2, 1},
      // Node 2, behind, is as near as node 3, where it is: it stays.
      {5, 0, 3, 2, 1},
      // Nodes 39 and 0 equally near: 39 comes first, behind the start.
      {0, 1, 39, -2, 1},
      {1, 0, 0, -1, 1},
      {10, 3, 5, 4, 3},
      // Far off: node 25 at (10, 20), 60 m away ...
      {10, 80, 25, 24, 60},
      // ... so the next search is of the whole path again, and knows
      // nothing of progress or of the line.
      {0, 20, 30, 24, 60},
  };
  int row = 0;
  for (const Case& c : cases) {
    car->position = {static_cast<int32_t>(c.x * 65536), static_cast<int32_t>(c.y * 65536), 0};
    driver.Locate(*car);
    EXPECT_EQ(driver.node(), c.node) << row;
    EXPECT_EQ(driver.progress(), c.progress) << row;
    EXPECT_FLOAT_EQ(driver.offLine(), c.offLine) << row;
    ++row;
  }
}

}  // namespace
}  // namespace qov::testing
