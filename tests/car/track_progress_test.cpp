// A car's progress along a path, with the car placed and moved by hand
// (no car step): a straight path of its own, and the sample track.
#include <gtest/gtest.h>

#include <cmath>

#include "car/car.h"
#include "core/config.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/car/race_fixture.h"
#include "world/path_follower.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

constexpr int32_t M = 65536;
constexpr float PI = 3.14159265f;

// The car turned to a heading (0 along +y) with the velocity given.
void Aim(Car& car, float heading, FloatVector velocity) {
  const float s = std::sin(heading), c = std::cos(heading);
  Matrix3 r;
  r.m[0][0] = c, r.m[1][0] = s, r.m[2][0] = 0;     // right
  r.m[0][1] = -s, r.m[1][1] = c, r.m[2][1] = 0;    // forward
  r.m[0][2] = 0, r.m[1][2] = 0, r.m[2][2] = 1;     // up
  car.orientation = car.predictedOrientation = r;
  car.velocity = velocity;
  car.speed = Length(velocity);
}

// A straight open path of its own along +y: nodes every 10 m from y = 0 to
// 100 m, road 4 m either side, drivable 8 m either side.
class StraightPathTest : public testing::RaceCarTest {
 protected:
  void SetUp() override {
    RaceCarTest::SetUp();
    path.pathFlags = PATH_DRIVING;
    path.nodeCount = 11;
    path.nodes.resize(11);
    for (int i = 0; i < 11; ++i) {
      PathNode& n = path.nodes[static_cast<size_t>(i)];
      n.position = {0, i * 10 * M, 0};
      n.direction = {0, 1, 0};
      n.leftLimit = -4, n.rightLimit = 4, n.outerLeft = -8, n.outerRight = 8;
      n.distance = static_cast<float>(i * 10);
    }
    world.currentPath = world.pathWithNodes = world.drivingPath = &path;
    world.highestCheckpoint = 0;
    car->pathFollower->Reset();
    CameraDelay = 1;
  }
  // Moves the car by (dx, dy) metres and runs its progress.
  void Move(float dx, float dy) {
    car->position.x += static_cast<int32_t>(dx * M);
    car->position.y += static_cast<int32_t>(dy * M);
    ++car->stepCounter;
    car->UpdateTrackProgress(0.01f);
  }
  TrackPath path;
};

TEST_F(StraightPathTest, ThePlaceOnThePath) {
  car->SetPosition(static_cast<int32_t>(2.5f * M), 31 * M, 0);
  Aim(*car, 0, {0, 20, 0});
  car->UpdateTrackProgress(0.01f);
  EXPECT_EQ(car->pathFollower->currentNode, 3);
  EXPECT_FLOAT_EQ(car->pathDistance, 31.0f);
  EXPECT_FLOAT_EQ(car->lateralPosition, 2.5f);
  // 10.5 m of 16: the sixth eighth.
  EXPECT_EQ(car->lane, 5);
  for (int k = 0; k < 30; ++k) Move(0, 0.5f);
  EXPECT_EQ(car->pathFollower->currentNode, 4);
  EXPECT_FLOAT_EQ(car->pathDistance, 46.0f);
  // The lanes of the full width, the outer ones held.
  struct Row {
    float x;
    int lane;
  };
  const Row rows[] = {{-7.9f, 0}, {-6.1f, 0}, {-5.9f, 1}, {0.1f, 4}, {7.9f, 7}, {8.5f, 7}, {-8.5f, 0}};
  for (const Row& r : rows) {
    car->position.x = static_cast<int32_t>(r.x * M);
    car->UpdateTrackProgress(0.01f);
    EXPECT_EQ(car->lane, r.lane) << r.x;
  }
}

// A car put down off every node's span (a pit box 12 m from the centre,
// beyond the 2 m past the road that a span reaches) is not on the path;
// once it has driven onto the road it is found again within a second.
TEST_F(StraightPathTest, ACarStartedOffThePathIsFoundOnceItIsOnTheRoad) {
  car->SetPosition(12 * M, 31 * M, 0);
  Aim(*car, 0, {0, 5, 0});
  car->stepCounter = 1;
  car->UpdateTrackProgress(0.01f);
  EXPECT_TRUE(car->pathFollower->lost);
  for (int k = 0; k < 150; ++k) Move(0, 0.05f);  // along the pit lane: still off
  EXPECT_TRUE(car->pathFollower->lost);
  Move(-11, 0);  // onto the road, 1 m right of its middle
  for (int k = 0; k < 100; ++k) Move(0, 0.05f);
  EXPECT_FALSE(car->pathFollower->lost);
  EXPECT_EQ(car->pathFollower->currentNode, 4);
  EXPECT_NEAR(car->lateralPosition, 1.0f, 1e-3);
}

TEST_F(StraightPathTest, ANodeWithoutWidthPutsTheCarInTheOuterLane) {
  for (PathNode& n : path.nodes) n.leftLimit = n.rightLimit = n.outerLeft = n.outerRight = 0;
  car->SetPosition(static_cast<int32_t>(0.5f * M), 15 * M, 0);
  Aim(*car, 0, {0, 10, 0});
  car->UpdateTrackProgress(0.01f);
  EXPECT_EQ(car->pathFollower->currentNode, 1);
  EXPECT_EQ(car->lane, 0);
}

TEST_F(StraightPathTest, ReversingWhileFacingForwardIsNeverTheWrongWay) {
  car->SetPosition(0, 55 * M, 0);
  // Facing along the path, rolling back.
  Aim(*car, 0, {0, -3, 0});
  for (int k = 0; k < 40; ++k) Move(0, -0.3f);
  EXPECT_EQ(car->wrongWayCount, 0);
  EXPECT_EQ(car->pathFollower->currentNode, 4);
  // Turned round and driving back along it.
  Aim(*car, PI, {0, -3, 0});
  for (int k = 0; k < 40; ++k) Move(0, -0.3f);
  EXPECT_EQ(car->wrongWayCount, 40);
  EXPECT_EQ(car->pathFollower->currentNode, 3);
  // Driving on the right way clears it.
  Aim(*car, 0, {0, 3, 0});
  Move(0, 0.3f);
  EXPECT_EQ(car->wrongWayCount, 0);
}

TEST_F(StraightPathTest, AGuestDrivingTheWrongWayIsCountedAtEachNode) {
  AutoKickActive = 1;
  car->SetPosition(0, 55 * M, 0);
  Aim(*car, PI, {0, -3, 0});
  car->gear = 1;
  for (int k = 0; k < 100; ++k) Move(0, -0.3f);
  // Nodes 5, 4 and 3 fell behind: one count each in neutral.
  EXPECT_EQ(car->backwardsBudget, 3);
}

TEST_F(StraightPathTest, TheOpenPathEndStop) {
  car->SetPosition(0, 85 * M, 0);
  Aim(*car, 0, {0, 10, 0});
  for (int k = 0; k < 20; ++k) Move(0, 1);
  // The follower waits at the second to last node.
  EXPECT_EQ(car->pathFollower->currentNode, 9);
  EXPECT_GT(car->position.y, 104 * M);
  // 20 m past the last node the car is put back on it, at rest.
  for (int k = 0; k < 30 && car->position.y > 101 * M; ++k) Move(0, 1);
  EXPECT_EQ(car->position.y, 100 * M);
  EXPECT_EQ(car->speed, 0.0f);
  EXPECT_EQ(car->engine.running, 1);
  // Behind the first node, likewise.
  car->SetPosition(0, 5 * M, 0);
  car->pathFollower->Reset();
  Aim(*car, PI, {0, -10, 0});
  int moves = 0;
  for (; moves < 40 && car->velocity.y != 0; ++moves) Move(0, -1);
  EXPECT_EQ(moves, 26);
  EXPECT_EQ(car->position.y, 0);
}

TEST_F(StraightPathTest, FarOffTheRoadTheCarIsPutBack) {
  car->SetPosition(0, 45 * M, 0);
  Aim(*car, 0, {0, 10, 0});
  car->UpdateTrackProgress(0.01f);
  // 20 m beyond the drivable area is still within reach.
  car->position.x = 28 * M;
  car->UpdateTrackProgress(0.01f);
  EXPECT_EQ(car->position.x, 28 * M);
  car->position.x = 29 * M;
  car->UpdateTrackProgress(0.01f);
  // Back inside the road, turned towards it.
  const float x = static_cast<float>(car->position.x) / M;
  EXPECT_LE(x, 4.0f - car->halfWidth + 0.01f);
  EXPECT_EQ(car->position.y, 45 * M);
  const float heading = std::atan2(-car->orientation.m[0][1], car->orientation.m[1][1]);
  EXPECT_NEAR(heading, PI / 4 * (4.0f - car->halfWidth) / 4.0f, 0.01f);
}

TEST_F(StraightPathTest, TheLayoutsCheckLines) {
  race->laps = 0;
  car->nextCheckPoint = 1;
  LayoutCheckpointCount = 2;
  // The finish at y = 30 m and the one check point at y = 70 m, both 6 m
  // wide, lying across the path.
  LayoutCheckLines[0] = {0, 30 * M, 0, -M, 0, 0, M, 6 * M};
  LayoutCheckLines[1] = {0, 70 * M, 0, -M, 0, 0, M, 6 * M};
  car->SetPosition(0, 20 * M, 0);
  Aim(*car, 0, {0, 12, 0});
  for (int k = 0; k < 15; ++k) Move(0, 1);
  EXPECT_EQ(car->nextCheckPoint, 2);
  EXPECT_EQ(car->lapStartStep, 11);
  EXPECT_FLOAT_EQ(car->speedAtLine, 12.0f);
  // Passing beside the check point misses it.
  car->position.x = 7 * M;
  for (int k = 0; k < 45; ++k) Move(0, 1);
  EXPECT_EQ(car->nextCheckPoint, 2);
  // Back, and through it.
  car->SetPosition(0, 60 * M, 0);
  for (int k = 0; k < 15; ++k) Move(0, 1);
  EXPECT_EQ(car->nextCheckPoint, 3);
  // Crossed at step 71, 60 steps after the finish.
  EXPECT_EQ(car->splitTimes[0], 60);
  LayoutCheckpointCount = 0;
  LayoutCheckLines[0] = LayoutCheckLines[1] = LayoutCheckLine{};
}

TEST_F(StraightPathTest, AFinishBoxTakesAStoppedCar) {
  race->laps = 0;
  car->nextCheckPoint = 1;
  LayoutCheckpointCount = 2;
  LayoutCheckLines[1] = {0, 70 * M, 0, -M, 0, 0, M, 6 * M};
  car->SetPosition(0, 20 * M, 0);
  Aim(*car, 0, {0, 12, 0});
  car->stopped = 0;
  Move(0, 1);
  EXPECT_EQ(car->nextCheckPoint, 1);
  car->stopped = 1;
  Move(0, 0);
  EXPECT_EQ(car->nextCheckPoint, 2);
  LayoutCheckpointCount = 0;
  LayoutCheckLines[1] = LayoutCheckLine{};
}

TEST_F(StraightPathTest, TheCameraFollowsAheadOfTheCar) {
  car->SetPosition(0, 20 * M, 0);
  car->StartCameraFilters();
  Aim(*car, 0, {0, 10, 0});
  for (int k = 0; k < 400; ++k) Move(0, 0.1f);
  // With a delay of 1 s the camera has caught up with the car and moves at
  // its speed.
  const float y = static_cast<float>(car->position.y) / M;
  EXPECT_NEAR(car->cameraFilters[1][0], y, 0.2f);
  EXPECT_NEAR(car->cameraFilters[1][2], 10.0f, 0.2f);
  EXPECT_NEAR(car->cameraFilters[0][0], 0.0f, 0.01f);
  // Looking left turns the view towards 90 degrees.
  car->controls[CTL_LOOK] = 5;
  for (int k = 0; k < 100; ++k) Move(0, 0.1f);
  EXPECT_NEAR(car->cameraFilters[3][0], PI / 2, 0.05f);
  // Without a delay the camera sits on the car, and nothing divides by 0.
  CameraDelay = 0;
  Move(0, 0.1f);
  EXPECT_FLOAT_EQ(car->cameraFilters[1][0], static_cast<float>(car->position.y) / M);
  EXPECT_EQ(car->cameraFilters[1][2], 0.0f);
  CameraDelay = 0.004f;
  Move(0, 0.1f);
  EXPECT_TRUE(std::isfinite(car->cameraFilters[1][0]));
  CameraDelay = 1;
}

// The camera's followers take one step after the car's motion, from where
// the end of the step leaves the car: a car put back on the path when it
// leaves the world box is followed from the node it is put at (the
// followers start there and take their step), not stepped where it fell.
TEST_F(StraightPathTest, TheCameraFollowsACarPutBackFromWhereItIsPut) {
  struct Case {
    const char* what;
    float z;        // m
    float speed;    // m/s along the path
    float cameraY;  // m, where the followers are after the step
  };
  // The followers' plan clock reads one step of 0.01 s after the step,
  // whether the car was put back or not (a start sets it to 0).
  const Case cases[] = {
      {"inside the world box: followed where it drives", 0.0f, 10.0f, 31.0f},
      {"below the world: put at the next node, 40 m", -25.0f, 0.0f, 40.0f},
      {"faster than a car goes: put at the next node", 0.0f, 250.0f, 40.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    car->SetPosition(0, 31 * M, static_cast<int32_t>(c.z * M));
    Aim(*car, 0, {0, c.speed, 0});
    car->UpdateTrackProgress(0.01f);
    ASSERT_EQ(car->pathFollower->currentNode, 3);
    car->StartCameraFilters();
    car->Integrate(0.01f, -9.81f);
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(car->cameraFilters[k][4], 0.01f) << "follower " << k << ": the plan's clock";
      EXPECT_GT(car->cameraFilters[k][5], 0.0f) << "follower " << k << ": the plan's length";
    }
    EXPECT_NEAR(car->cameraFilters[1][0], c.cameraY, 0.5f);
    EXPECT_GT(car->cameraFilters[2][0], -5.0f) << "not left below the world";
  }
}

}  // namespace
}  // namespace qov
