// The racing line's nodes: set up for a car, blended between nodes, and
// their target speeds on straight routes and banked rings worked by hand.
#include "ai/path_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "ai/racing_line.h"
#include "tests/ai/ai_fixture.h"

namespace qov {
namespace {

using testing::MakeOval;
using testing::MakeRing;
using testing::TestCar;

class PathInfoTest : public testing::AiTest {};

// An open straight road north from the origin: `count` nodes `spacing`
// metres apart, rising `rise` metres from one node to the next.
TrackPath Straight(int count, double spacing, double rise) {
  TrackPath route;
  route.pathFlags = PATH_DRIVING;
  route.nodeCount = count;
  route.nodes.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    PathNode& n = route.nodes[static_cast<size_t>(i)];
    n.position = {0, static_cast<int32_t>(std::lround(i * spacing * 65536)), static_cast<int32_t>(std::lround(i * rise * 65536))};
    n.direction = {0, 1, 0};
    n.leftLimit = n.outerLeft = -6;
    n.rightLimit = n.outerRight = 6;
  }
  return route;
}

// A line along the route's centre that has learned the same grip (m/s2)
// and bank at every node.
PathInfo LearnedLine(TrackPath& route, const AiCarValues& car, float lateral, float longitudinal, float bank) {
  PathInfo line;
  line.Allocate(route);
  EXPECT_TRUE(line.SetUp(route, car));
  for (PathInfoNode& p : line.nodes) {
    p.lateralGrip = lateral;
    p.longitudinalGrip = longitudinal;
    p.bank = bank;
  }
  return line;
}

TEST_F(PathInfoTest, SetUpRefusesOffsetsThatLeaveNoRoomForTheCar) {
  const AiCarValues car = TestCar();  // half width 0.9 m: 1.7 m from each edge at 6 m
  struct Case {
    float offset;
    bool fits;
  } cases[] = {{0, true}, {4.29f, true}, {-4.29f, true}, {4.31f, false}, {-4.31f, false}, {NAN, false}};
  for (const Case& c : cases) {
    TrackPath route = MakeOval();
    PathInfo line;
    line.Allocate(route);
    line.nodes[10].offset = c.offset;
    EXPECT_EQ(line.SetUp(route, car), c.fits) << c.offset;
  }
  // A line made for another route.
  TrackPath route = MakeOval();
  PathInfo line;
  line.Allocate(route);
  line.nodes.pop_back();
  EXPECT_FALSE(line.SetUp(route, car));
}

TEST_F(PathInfoTest, SetUpPlacesThePointsAcrossTheNodesAndTakesTheSurfaceGrip) {
  AiCarValues car = TestCar();
  car.surfaceGrip[3] = 0.7f;
  TrackPath route = Straight(5, 10, 0);
  route.nodes[2].surfaceKind = 3;
  PathInfo line;
  line.Allocate(route);
  line.nodes[2].offset = 2.5f;  // to the right of north is east
  ASSERT_TRUE(line.SetUp(route, car));
  EXPECT_EQ(line.nodes[2].point, (FixedVector{static_cast<int32_t>(2.5 * 65536), 20 * 65536, 0}));
  EXPECT_EQ(line.nodes[2].surfaceGrip, 0.7f);
  EXPECT_EQ(line.nodes[1].surfaceGrip, 1.0f);
}

TEST_F(PathInfoTest, InterpolateRunsFromOneNodeToTheOther) {
  PathInfoNode a, b;
  a.offset = 1.25f;
  a.targetSpeed = 20;
  a.lateralGrip = 8;
  a.longitudinalGrip = 6;
  a.curvature = 0.01f;
  a.surfaceGrip = 1;
  a.bank = 0.1f;
  a.direction = {1, 0, 0};
  a.point = {0, 0, 65536};
  b.offset = -0.75f;
  b.targetSpeed = 30;
  b.lateralGrip = 9;
  b.longitudinalGrip = 7;
  b.curvature = -0.02f;
  b.surfaceGrip = 0.8f;
  b.bank = -0.1f;
  b.direction = {0, 1, 0};
  b.point = {5, 7, 65540};

  PathInfoNode atA = PathInfo::Interpolate(a, b, 0);
  EXPECT_EQ(memcmp(&atA, &a, sizeof a), 0);

  PathInfoNode atB = PathInfo::Interpolate(a, b, 1);
  EXPECT_FLOAT_EQ(atB.offset, b.offset);
  EXPECT_FLOAT_EQ(atB.targetSpeed, b.targetSpeed);
  EXPECT_FLOAT_EQ(atB.curvature, b.curvature);
  EXPECT_FLOAT_EQ(atB.bank, b.bank);
  EXPECT_EQ(atB.point, b.point);

  PathInfoNode half = PathInfo::Interpolate(a, b, 0.5f);
  EXPECT_FLOAT_EQ(half.offset, 0.25f);
  EXPECT_FLOAT_EQ(half.targetSpeed, 25);
  EXPECT_FLOAT_EQ(half.direction.x, std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(half.direction.y, std::sqrt(0.5f));
  EXPECT_EQ(half.direction.z, 0);
  // 2.5 and 3.5 go to the even neighbour; 65538 exactly.
  EXPECT_EQ(half.point, (FixedVector{2, 4, 65538}));
}

// k = 0.8 x 0.84 = 0.672 (skill OK). On a straight every node's lateral
// grip is 1.0 x 0.672 x 9.81 = 6.59232 m/s2, and the longitudinal grip
// k x that = 4.43004 m/s2 (the brakes' 9 / 9.81 and the engine's 150 / 1
// are both more than k). From the 1 m/s the passes start at, 5 m later:
// 1 + 4.43004 x 5 / (1 + 4.43004 x 5 / 1 x 0.5) = 2.83437 m/s.
TEST_F(PathInfoTest, OpenRouteStandsStillAtItsEndsAndStartsFromOneMetrePerSecond) {
  const AiCarValues car = TestCar();
  TrackPath route = Straight(11, 5, 0);
  PathInfo line;
  line.Allocate(route);
  ASSERT_TRUE(line.SetUp(route, car));
  line.BuildSpeedProfile(route, car, 2);
  EXPECT_EQ(line.nodes.front().targetSpeed, 0);
  EXPECT_EQ(line.nodes.back().targetSpeed, 0);
  EXPECT_NEAR(line.nodes[1].targetSpeed, 2.83437f, 1e-4f);
  EXPECT_NEAR(line.nodes[9].targetSpeed, 2.83437f, 1e-4f);
  EXPECT_NEAR(line.nodes[5].lateralGrip, 6.59232f, 1e-4f);
  EXPECT_NEAR(line.nodes[5].longitudinalGrip, 4.43004f, 1e-4f);
  for (int i = 1; i < 5; ++i) EXPECT_LT(line.nodes[static_cast<size_t>(i)].targetSpeed, line.nodes[static_cast<size_t>(i + 1)].targetSpeed);
  EXPECT_LT(line.nodes[5].targetSpeed, AI_FREE_SPEED);
}

// The last braking step of an open road of 10 m steps, from 1 m/s with 5
// m/s2 of grip and 0.0004 of drag: vm = 1 + 5 x 10 / 1 x 0.5 = 26 m/s, and
// v = 1 + 10 / 26 x (26^2 x 0.0004 + 5 + climb x 9.81). Coming down to the
// last node (1 m lower) the slope takes 0.981 m/s2 from the braking; going
// up to it, it adds as much.
TEST_F(PathInfoTest, LearnedBrakingIsShorterUphillAndLongerDownhill) {
  AiCarValues car = TestCar();
  struct Case {
    double rise;  // m per node
    float speed;  // m/s at the node before the last
  } cases[] = {{0, 3.02708f}, {-1, 2.64977f}, {1, 3.40439f}};
  for (const Case& c : cases) {
    TrackPath route = Straight(21, 10, c.rise);
    PathInfo line = LearnedLine(route, car, 8, 5, 0);
    line.BuildLearnedSpeedProfile(route, car, 4);
    EXPECT_NEAR(line.nodes[19].targetSpeed, c.speed, 1e-4f) << "rise " << c.rise;
    EXPECT_EQ(line.nodes[20].targetSpeed, 0);
  }
}

// A ring of 50 m (curving right) with 2 m/s2 of learned grip: leaning into
// the corner (bank 0.5) adds 0.5 x 9.81 to it, sqrt((2 + 4.905) / 0.02) =
// 18.581 m/s; leaning out takes more than the grip gives, and the corner
// is crawled at the slowest line speed.
TEST_F(PathInfoTest, LearnedCornerSpeedLeansOnTheBankAndStaysFiniteWithoutGrip) {
  const AiCarValues car = TestCar();
  struct Case {
    float bank;
    float speed;
  } cases[] = {{0.5f, 18.581f}, {0, 10.0f}, {-0.5f, AI_MIN_LINE_SPEED}};
  for (const Case& c : cases) {
    TrackPath route = MakeRing();
    PathInfo line = LearnedLine(route, car, 2, 2, c.bank);
    line.BuildLearnedSpeedProfile(route, car, 4);
    for (const PathInfoNode& p : line.nodes) EXPECT_NEAR(p.targetSpeed, c.speed, c.speed * 2e-3f) << "bank " << c.bank;
    EXPECT_TRUE(std::isfinite(LineLapTime(route, line)));
  }
}

// Learned values that are not numbers (a damaged sample) leave speeds the
// driver can use.
TEST_F(PathInfoTest, LearnedProfileOfBrokenGripStaysFinite) {
  const AiCarValues car = TestCar();
  TrackPath route = MakeOval();
  PathInfo line = LearnedLine(route, car, NAN, NAN, 0);
  line.BuildLearnedSpeedProfile(route, car, 4);
  for (const PathInfoNode& p : line.nodes) {
    EXPECT_GE(p.targetSpeed, AI_MIN_LINE_SPEED);
    EXPECT_LE(p.targetSpeed, AI_FREE_SPEED);
  }
  EXPECT_TRUE(std::isfinite(LineLapTime(route, line)));
}

}  // namespace
}  // namespace qov
