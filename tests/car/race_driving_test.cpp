// A sample car driven round the sample track by a simple scripted driver
// that follows the driving path, stepped by the physics world as a race
// steps it: timing comes from the track's own timing pieces and its path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "car/car.h"
#include "car/tyre_slip_curve.h"
#include "core/config.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/car/car_fixture.h"
#include "tests/support/world_race_stand_in.h"
#include "world/curve_surface.h"
#include "world/path_follower.h"
#include "world/physics_world.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

// Float so that the driver's steering angles stay in single precision like the vectors they come
// from.
constexpr float PI = 3.14159265f;

// Each test calls Start first, which loads the track and puts the car down; before that `car` is
// null and Step has nothing to move. The tests then drive with DriveUntil, or set the pedals by
// hand and call Step.
class RaceDrivingTest : public testing::SampleCarTest {
 protected:
  void SetUp() override {
    SampleCarTest::SetUp();
    BuildTyreSlipCurves();
    SetWorldRunMode(0);
    MultiplayerGameOn = 0;
    RaceKind = 1;
    LayoutStartSet = 0;
    AutoKickActive = 0;
    race = std::make_unique<Race>();
    CurrentRace = race.get();
    // A session runs: the world finds the ground under a car put down.
    session.sessionRunning = true;
    UseWorldRaceStandIn(&session);
  }
  // Global pointers go before what they point at. `car` is cleared before the race is reset
  // because the race's player owns the car, and the physics world held here keeps only a plain
  // pointer to it.
  void TearDown() override {
    UseWorldRaceStandIn(nullptr);
    ClearPhysicsWorld();
    CurrentRace = nullptr;
    car = nullptr;
    race.reset();
    world.reset();
    CurrentWorld = nullptr;
    SampleCarTest::TearDown();
  }
  // DQ1 in configuration `config` with the car of one player on grid place
  // 0, its tank full and its engine running.
  void Start(int config, int laps) {
    world = std::make_unique<TrackWorld>();
    ASSERT_TRUE(world->Open("DQ1", "DQ", 0, 0, config, 0, 0));
    int result = WORLD_LOAD_MORE;
    // The bound turns a load that does not end into a failed assertion instead of a hanging test.
    for (int n = 0; n < 100000 && result == WORLD_LOAD_MORE; ++n) result = world->LoadStep();
    ASSERT_EQ(result, WORLD_LOAD_DONE);
    world->startLightState = START_LIGHTS_GREEN;
    race->laps = static_cast<uint8_t>(laps);
    PlayerInfo info;
    snprintf(info.name, sizeof info.name, "Kim");
    info.playerId = 1;
    info.fuelPit = 50;
    info.tyreLimit = 30;
    RacePlayer* p = race->AddPlayer(info, TRUSTED_SENDER);
    ASSERT_TRUE(p);
    p->car = Load("VZA");
    ASSERT_TRUE(p->car);
    car = p->car.get();
    FixedVector place;
    float heading = 0;
    world->GetStartPosition(place, heading, 0, true, nullptr);
    // The tank is filled before the mass properties are worked out, so that they are computed with
    // the full tank in place.
    car->fuel = car->tankCapacity;
    car->UpdateMassProperties();
    car->SetPosition(place.x, place.y, place.z);
    car->ResetAtPosition(heading, 1, 0);
    car->engine.Start();
    car->autoClutch = car->autoGears = 1;
    // Start can run twice in one test. Clearing drops the pointer to the earlier car, which died
    // with its race.
    physics.Clear();
    physics.Add(car);
    SetPhysicsWorld(&physics);
    ShiftIntoFirst();
  }
  // Holds the shift control for a single step and lets go, so that one press gives one shift. It
  // costs a step of the race, with the pedals as they were.
  void ShiftIntoFirst() {
    car->controls[CTL_SHIFT_UP] = 1;
    Step();
    car->controls[CTL_SHIFT_UP] = 0;
  }
  // One race step.
  void Step() {
    physics.Step(1);
    ++race->stepCounter;
  }
  // The scripted driver: aims at the path a little ahead and holds a speed
  // the bends ahead allow.
  void DriveAlongThePath() {
    const TrackPath* path = car->pathFollower->followedPath;
    const int node = car->pathFollower->currentNode;
    // Without a followed path or a node on it there is nothing to aim at: the car rolls straight
    // on at 30 % throttle.
    if (!path || node < 0) return Pedals(0.3f, 0, 0);
    const FloatVector at = MetresOf(car->position);
    // Up to 10 m/s the aim lies 8 m ahead, beyond that 0.8 s of travel: 16 m at 20 m/s.
    const float lookAhead = std::max(8.0f, car->speed * 0.8f);
    int k = node;
    float angleAhead = 0;
    const PathDirection& here = path->nodes[static_cast<size_t>(node)].direction;
    // Finds the sharpest turn of the path, against its direction at the car's node, among the
    // nodes up to the first one 40 m or more away in a straight line. An open path is searched to
    // its last node only; a closed one wraps round, at most once.
    for (int n = 0; n < path->nodeCount; ++n) {
      const int next = (k + 1) % path->nodeCount;
      if (!path->IsClosed() && next == 0) break;
      k = next;
      const PathNode& p = path->nodes[static_cast<size_t>(k)];
      const FloatVector d = MetresOf(p.position) - at;
      const float along = std::sqrt(d.x * d.x + d.y * d.y);
      // Rounding can take the product of two unit directions just past 1, where acos gives NaN;
      // the clamp prevents that.
      if (along < 40) angleAhead = std::max(angleAhead, std::acos(std::clamp(p.direction.x * here.x + p.direction.y * here.y, -1.0f, 1.0f)));
      if (along >= 40) break;
    }
    // The aim point.
    k = node;
    // Starting from the car's own place covers the last node of an open path: the loop ends at
    // once, the offset is zero, and the steering comes out straight.
    FloatVector aim = at;
    for (int n = 0; n < path->nodeCount; ++n) {
      const int next = (k + 1) % path->nodeCount;
      if (!path->IsClosed() && next == 0) break;
      k = next;
      aim = MetresOf(path->nodes[static_cast<size_t>(k)].position);
      const FloatVector d = aim - at;
      // The first node at least the look-ahead away is the aim. If the path ends before that, its
      // last node is.
      if (d.x * d.x + d.y * d.y >= lookAhead * lookAhead) break;
    }
    const FloatVector d = aim - at;
    // The orientation's columns are the car's axes: the first points right, the second forward.
    // Their heights are dropped, so the angle to the aim is measured in the ground plane, positive
    // to the right.
    const FloatVector right{car->orientation.m[0][0], car->orientation.m[1][0], 0};
    const FloatVector forward{car->orientation.m[0][1], car->orientation.m[1][1], 0};
    const float alpha = std::atan2(Dot(d, right), Dot(d, forward));
    const float lock = car->setup->steerLock * PI / 180.0f;
    // The wheel angle whose circle passes through the aim point. With a wheelbase of 2.5 m, an aim
    // 8 m away and 30 degrees to the right: atan(2 x 2.5 x 0.5 / 8) = 0.30 rad, about 17 degrees.
    const float wheel = std::atan(2.0f * car->wheelbase * std::sin(alpha) / lookAhead);
    // Treats the 40 m ahead as one arc and allows 6 m/s² across it. A turn of 1 rad gives a radius
    // of 40 m and sqrt(240) = 15.5 m/s; below about 0.35 rad the 26 m/s cap holds. The floor of
    // 0.01 avoids dividing by zero on a straight.
    const float radius = 40.0f / std::max(angleAhead, 0.01f);
    const float target = std::clamp(std::sqrt(6.0f * radius), 9.0f, 26.0f);
    const float throttle = std::clamp((target - car->speed) * 0.3f + 0.3f, 0.0f, 1.0f);
    // Throttle fades to nothing at 1 m/s over the target, just where braking begins, so the two do
    // not fight. The brake starts at 0.2 there and is full at 5 m/s over.
    const float brake = car->speed > target + 1 ? std::clamp((car->speed - target) * 0.2f, 0.0f, 1.0f) : 0.0f;
    Pedals(brake > 0 ? 0 : throttle, brake, std::clamp(wheel / lock, -1.0f, 1.0f));
  }
  // Throttle and brake must lie in 0 to 1, since they are converted unclamped. Steering is
  // clamped, with 32768 as straight on, 1 as full left and 65535 as full right.
  void Pedals(float throttle, float brake, float steer) {
    car->controls[CTL_THROTTLE] = static_cast<uint16_t>(throttle * 65535.0f);
    car->controls[CTL_BRAKE] = static_cast<uint16_t>(brake * 65535.0f);
    car->controls[CTL_STEER] = static_cast<uint16_t>(32768.0f + std::clamp(steer, -1.0f, 1.0f) * 32767.0f);
  }
  // Drives until `done` holds or `steps` pass; the steps driven.
  template <typename Done>
  int DriveUntil(Done done, int steps) {
    for (int k = 0; k < steps; ++k) {
      // Tested before each step, so a condition that already holds returns 0 and drives nothing.
      if (done()) return k;
      DriveAlongThePath();
      Step();
    }
    // Also returned when the condition first comes true in the last step. Callers therefore assert
    // the condition itself, or that the result is below the limit.
    return steps;
  }

  std::unique_ptr<Race> race;
  std::unique_ptr<TrackWorld> world;
  PhysicsWorld physics;
  WorldRaceStandIn session;
  Car* car = nullptr;
};

TEST_F(RaceDrivingTest, TheFirstRaceLapCountsFromTheEndOfTheStartDelay) {
  Start(1, 5);
  car->PrepareRaceStart();
  ASSERT_EQ(car->raceStartStep, 600);
  // The grid lies behind the line: the car crosses it at once and times
  // nothing.
  DriveUntil([&] { return car->beforeFirstLine == 0; }, 1000);
  EXPECT_EQ(car->beforeFirstLine, 0);
  EXPECT_EQ(car->lapsDone, 0);
  int splitSteps[2] = {0, 0};
  // The line is check point 1 and the first split 2, so waiting for 3 means that the first split
  // has been crossed.
  DriveUntil([&] { return car->nextCheckPoint == 3; }, 40000);
  // The car's counter has already moved on when the step returns; the crossing belongs to the step
  // before.
  splitSteps[0] = car->stepCounter - 1;
  DriveUntil([&] { return car->nextCheckPoint == 4; }, 40000);
  splitSteps[1] = car->stepCounter - 1;
  DriveUntil([&] { return car->lapsDone == 1; }, 40000);
  ASSERT_EQ(car->lapsDone, 1) << "the driver did not get round";
  const int32_t finish = car->stepCounter - 1;
  EXPECT_EQ(car->lastTime, finish - 600);
  EXPECT_EQ(car->totalTime, finish - 600);
  EXPECT_EQ(car->splitTimes[0], splitSteps[0] - 600);
  EXPECT_EQ(car->splitTimes[1], splitSteps[1] - 600);
  // Two splits on this track: the lap time lands in the third slot.
  EXPECT_EQ(car->splitTimes[2], car->lastTime);
  EXPECT_EQ(car->bestLap, car->lastTime);
  EXPECT_GT(car->odometer, 0.0f);
  EXPECT_GT(car->lapDistance, 3000.0f);
  // A lap of 3.7 km in a sensible time for a careful driver.
  EXPECT_GT(car->lastTime, 100 * 100);
  // At 100 steps a second the bounds are 100 s and 400 s, averages of 37 and 9.25 m/s: one above
  // the driver's top target, the other just over its lowest.
  EXPECT_LT(car->lastTime, 400 * 100);
}

TEST_F(RaceDrivingTest, InPracticeTheFirstCrossingStartsTheTimedLap) {
  // No laps means practice. PrepareRaceStart is not called, so no start delay is taken off the
  // times.
  Start(1, 0);
  // A car that joins practice times from its first crossing.
  ASSERT_EQ(car->nextCheckPoint, 1);
  DriveUntil([&] { return car->beforeFirstLine == 0; }, 1000);
  const int32_t first = car->lapStartStep;
  EXPECT_EQ(first, car->stepCounter - 1);
  EXPECT_EQ(car->lapsDone, 0);
  EXPECT_EQ(car->nextCheckPoint, 2);
  DriveUntil([&] { return car->lapsDone == 1; }, 40000);
  ASSERT_EQ(car->lapsDone, 1);
  EXPECT_EQ(car->lastTime, car->stepCounter - 1 - first);
}

TEST_F(RaceDrivingTest, AMissedSplitGivesNoLap) {
  Start(1, 5);
  car->PrepareRaceStart();
  DriveUntil([&] { return car->nextCheckPoint == 3; }, 40000);
  ASSERT_EQ(car->nextCheckPoint, 3);
  // Put down past the second split: it is never crossed.
  const TrackPath& path = *world->drivingPath;
  const PathNode& beyond = path.nodes[static_cast<size_t>((path.splitNodes[1] + 20) % path.nodeCount)];
  car->SetPosition(beyond.position.x, beyond.position.y, beyond.position.z);
  // Heading 0 faces +y and grows counter-clockwise: a direction of (-1, 0) gives atan2(1, 0), a
  // quarter turn to the left.
  car->ResetAtPosition(std::atan2(-beyond.direction.x, beyond.direction.y), 1, 1);
  car->engine.Start();
  ShiftIntoFirst();
  // The node followed so far belongs to the place the car was taken from.
  car->pathFollower->Reset();
  // Round to the finish line and over it.
  const float lap = path.nodes[static_cast<size_t>(path.finishNode)].distance;
  EXPECT_LT(DriveUntil([&] { return car->pathDistance > lap - 100.0f; }, 40000), 40000);
  // The fall of the path distance shows that the line was crossed. Without this wait the next one
  // would hold at once, as the car is already beyond 200 m before the line.
  EXPECT_LT(DriveUntil([&] { return car->pathDistance < 100.0f; }, 40000), 40000);
  EXPECT_LT(DriveUntil([&] { return car->pathDistance > 200.0f; }, 40000), 40000);
  EXPECT_EQ(car->lapsDone, 0);
  EXPECT_EQ(car->nextCheckPoint, 3);
}

TEST_F(RaceDrivingTest, AFourthSplitLandsInTheLastSlot) {
  Start(1, 5);
  // Two more timing pieces late in the lap: four splits.
  const TrackPath& path = *world->drivingPath;
  const int marks[2] = {path.nodeCount * 3 / 4, path.nodeCount * 9 / 10};
  for (int m = 0; m < 2; ++m) {
    const FixedVector at = path.nodes[static_cast<size_t>((path.finishNode + marks[m]) % path.nodeCount)].position;
    CurveSurfaceObject* best = nullptr;
    double bestDistance = 1e30;
    // Takes the unmarked piece nearest the mark. The second round passes over the piece chosen in
    // the first, whose index is no longer 0. Distances are squared in double because fixed-point
    // differences would overflow 32 bits.
    for (int i = 0; i < world->objectCount; ++i) {
      if (world->objects[i]->GetType() != WOT_CURVE_SURFACE) continue;
      auto* piece = static_cast<CurveSurfaceObject*>(world->objects[i]);
      if (piece->checkpointIndex || !(piece->configMask & 2)) continue;
      const double dx = double(piece->x) - at.x, dy = double(piece->y) - at.y;
      if (dx * dx + dy * dy < bestDistance) bestDistance = dx * dx + dy * dy, best = piece;
    }
    ASSERT_TRUE(best);
    best->checkpointIndex = static_cast<uint8_t>(4 + m);
    best->checkpointConfigMask = 2;
  }
  // The highest check point has to be found again after the marks; the count is then the line and
  // four splits.
  world->FindHighestCheckpoint();
  ASSERT_EQ(world->GetCheckpointCount(), 5);
  car->PrepareRaceStart();
  DriveUntil([&] { return car->nextCheckPoint == 6; }, 40000);
  ASSERT_EQ(car->nextCheckPoint, 6);
  // Kept now, because the finish writes the lap time over the fourth split's slot.
  const int32_t fourth = car->lastTime;
  EXPECT_EQ(car->splitTimes[3], fourth);
  EXPECT_GT(car->splitTimes[3], car->splitTimes[2]);
  DriveUntil([&] { return car->lapsDone == 1; }, 40000);
  ASSERT_EQ(car->lapsDone, 1);
  EXPECT_EQ(car->splitTimes[3], car->lastTime);
  EXPECT_GT(car->lastTime, fourth);
}

TEST_F(RaceDrivingTest, ReversingWhileFacingForwardIsNeverTheWrongWay) {
  Start(1, 5);
  DriveUntil([&] { return car->speed > 15; }, 3000);
  car->autoGears = 0;
  // Stop, then reverse.
  for (int k = 0; k < 600; ++k) {
    Pedals(0, 1, 0);
    Step();
  }
  car->controls[CTL_GEAR] = 0;
  const int nodeBefore = car->pathFollower->currentNode;
  int most = 0;
  for (int k = 0; k < 800; ++k) {
    Pedals(0.5f, 0, 0);
    Step();
    most = std::max(most, car->wrongWayCount);
  }
  // Proves that the car really rolls backwards: its velocity along its own forward axis is
  // negative.
  EXPECT_LT(car->velocity.x * car->orientation.m[0][1] + car->velocity.y * car->orientation.m[1][1], 0.0f);
  // The follower must have moved along the path, or a wrong-way count of 0 would show nothing.
  EXPECT_NE(car->pathFollower->currentNode, nodeBefore);
  EXPECT_EQ(most, 0);
  // Turned round and driven forwards, it is.
  car->controls[CTL_GEAR] = 255;
  car->autoGears = 1;
  const float heading = std::atan2(-car->orientation.m[0][1], car->orientation.m[1][1]);
  car->ResetAtPosition(heading + PI, 1, 1);
  car->engine.Start();
  ShiftIntoFirst();
  for (int k = 0; k < 800; ++k) {
    Pedals(0.5f, 0, 0);
    Step();
    most = std::max(most, car->wrongWayCount);
  }
  EXPECT_GT(most, 100);
}

TEST_F(RaceDrivingTest, AnOpenPathStopsTheCarBeyondItsEnd) {
  Start(3, 1);
  ASSERT_FALSE(world->drivingPath->IsClosed());
  const TrackPath& path = *world->drivingPath;
  const PathNode& last = path.nodes[static_cast<size_t>(path.nodeCount - 1)];
  // The last node but one starts the final stretch, and the follower stays on it even when the car
  // is past the end.
  DriveUntil([&] { return car->pathFollower->currentNode == path.nodeCount - 2; }, 40000);
  ASSERT_EQ(car->pathFollower->currentNode, path.nodeCount - 2);
  // On past the end, straight on.
  float furthest = 0;
  int putBack = 0;
  for (int k = 0; k < 3000; ++k) {
    Pedals(0.6f, 0, 0);
    const float beforeStep = car->speed;
    Step();
    const FloatVector d = MetresBetween(car->position, last.position);
    // The distance beyond the last node, measured along the path's final direction; negative while
    // the car is short of it.
    const float past = d.x * last.direction.x + d.y * last.direction.y;
    furthest = std::max(furthest, past);
    // Going from over 3 m/s to exactly 0 within one step is more than any braking could do, so it
    // marks the car being put back at the end.
    if (beforeStep > 3 && car->speed == 0.0f) {
      ++putBack;
      EXPECT_LT(std::fabs(past), 0.5f);
    }
    EXPECT_EQ(car->pathFollower->currentNode, path.nodeCount - 2);
  }
  EXPECT_GE(putBack, 1);
  EXPECT_LT(furthest, 21.0f);
}

TEST_F(RaceDrivingTest, RubberGoesDownWhereTheCarDrives) {
  Start(1, 5);
  RubberLay = 0.6f;
  car->laysRubber = 1;
  const int first = car->pathFollower->currentNode;
  // The condition is never true, so this drives exactly 1500 steps.
  DriveUntil([] { return false; }, 1500);
  const TrackPath& path = *world->drivingPath;
  const int last = car->pathFollower->currentNode;
  // Adding the node count before the remainder keeps the distance positive when the car has passed
  // node 0.
  ASSERT_GT((last - first + path.nodeCount) % path.nodeCount, 10);
  int laid = 0;
  for (int n = first + 1; n != last; n = (n + 1) % path.nodeCount) {
    const PathNode& node = path.nodes[static_cast<size_t>(n)];
    if (node.crossPoints[1].weight > 0) ++laid;
    for (const CrossPoint& c : node.crossPoints) {
      EXPECT_TRUE(std::isfinite(c.offset) && std::isfinite(c.weight));
      EXPECT_GE(c.offset, node.outerLeft - 0.001f);
      EXPECT_LE(c.offset, node.outerRight + 0.001f);
    }
    // The strip keeps its order across the road.
    EXPECT_LE(node.crossPoints[0].offset, node.crossPoints[2].offset);
  }
  EXPECT_GT(laid, 5);
  // An open path takes none.
  world.reset();
  // Cleared before the old race is replaced, which destroys the car. Start then sets up a new one.
  car = nullptr;
  race = std::make_unique<Race>();
  CurrentRace = race.get();
  Start(3, 1);
  car->laysRubber = 1;
  // The test set the flag itself; on an open path the car's own steps must switch it off.
  DriveUntil([&] { return car->laysRubber == 0; }, 1500);
  EXPECT_EQ(car->laysRubber, 0);
}

}  // namespace
}  // namespace qov
