// The echo tables of the sample track's path: a wall beside the road
// feeds the echo lines whose delays match the way there and back.
#include "tools/content/track_echo.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qov::content {
namespace {

// One node at the origin, the road running north, its drivable area 10 m
// either side: the session hears row r at -9.6 + 19.2 r / 7 m.
TrackPath OneNode(int32_t flags = PATH_NODE_TABLES) {
  TrackPath path;
  path.pathFlags = flags;
  path.nodes.resize(1);
  path.nodeCount = 1;
  PathNode& n = path.nodes[0];
  n.direction = {0, 1, 0};
  n.outerLeft = -10;
  n.outerRight = 10;
  return path;
}

using Sends = std::array<int, 8>;

Sends Row(const TrackPath& path, int row, int side) {
  Sends s{};
  for (int k = 0; k < 8; ++k) s[static_cast<size_t>(k)] = path.nodes[0].nodeTable[row * 16 + side * 8 + k];
  return s;
}

// The sends worked by hand: a wall d metres away comes back after
// 2 d / 343 s x 44100 frames, which lies at 8 ln(frames / 267.27274) /
// ln 120 - 1 between two lines; its gain 0.35 x sqrt(10 / d) x strength
// (fading out over 10 m past its end) is 0.012 per table unit.
TEST(TrackEchoTest, AWallFeedsTheLinesOfItsDistanceOnItsSide) {
  struct Case {
    const char* name;
    EchoReflector wall;
    int row, side;
    Sends sends;
  } cases[] = {
      // d = 20.4 m: 5245.7 frames, 3.974 lines: 20.42 units, 0.026 of them on line 3.
      {"near the wall", {-30, -500, -30, 500, 1}, 0, 0, {0, 0, 0, 1, 20, 0, 0, 0}},
      // d = 39.6 m: 10182.9 frames, 5.083 lines: 14.66 units.
      {"across the road", {-30, -500, -30, 500, 1}, 7, 0, {0, 0, 0, 0, 0, 13, 1, 0}},
      {"on the right", {30, -500, 30, 500, 1}, 7, 1, {0, 0, 0, 1, 20, 0, 0, 0}},
      {"not on the other side", {30, -500, 30, 500, 1}, 7, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      // 5 m short of the car: half the strength, d = 21.0 m, 4.023 lines.
      {"past its end", {-30, 5, -30, 100, 1}, 0, 0, {0, 0, 0, 0, 10, 0, 0, 0}},
      {"too far to hear", {-200, -500, -200, 500, 1}, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackPath path = OneNode();
    FillEchoTables(path, {c.wall});
    EXPECT_EQ(Row(path, c.row, c.side), c.sends);
  }
}

// However many walls stand about, the sends of a side add up to no more
// than keeps the lines from ringing up.
TEST(TrackEchoTest, ManyWallsAreHeldBelowRingingUp) {
  TrackPath path = OneNode();
  std::vector<EchoReflector> walls(40, EchoReflector{-12, -500, -12, 500, 1});
  FillEchoTables(path, walls);
  for (int row = 0; row < 8; ++row) {
    int sum = 0;
    for (int v : Row(path, row, 0)) sum += v;
    EXPECT_LE(sum, 150 + 4) << row;  // each of up to 8 sends rounded
    EXPECT_GE(sum, 140) << row;
  }
}

TEST(TrackEchoTest, APathWithoutTablesIsLeftAlone) {
  TrackPath path = OneNode(PATH_CLOSED);
  path.nodes[0].nodeTable[5] = 9;
  FillEchoTables(path, {{-12, -500, -12, 500, 1}});
  EXPECT_EQ(path.nodes[0].nodeTable[5], 9);
  for (int b = 0; b < PATH_NODE_TABLE_BYTES; ++b) {
    if (b != 5) {
      EXPECT_EQ(path.nodes[0].nodeTable[b], 0) << b;
    }
  }
}

}  // namespace
}  // namespace qov::content
