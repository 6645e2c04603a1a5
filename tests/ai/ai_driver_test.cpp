// The AI driver's hands and decisions on a car of its own: the pedals and
// the steering, waiting at the start, the stuck check, what it makes of a
// car ahead, stopping and backing out of a wall, and the lines it shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_driver.h"
#include "car/car.h"
#include "core/frame_clock.h"
#include "session/race.h"
#include "tests/ai/ai_fixture.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {
namespace {

constexpr int CLASS_WITH_REVERSE = 1;  // touring car
constexpr int CLASS_WITHOUT_REVERSE = 0;  // bike

class AiDriverTest : public AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    MakeScene();
  }
  // A world, a race and a driver on a car of its own, all new.
  void MakeScene() {
    world = std::make_unique<TrackWorld>();
    CurrentWorld = world.get();
    race = std::make_unique<Race>();
    race->laps = 5;
    CurrentRace = race.get();
    driver = std::make_unique<AiDriver>(4);
    car = MakeCar();
    driver->car = car.get();
    driver->Reset();
  }
  void TearDown() override {
    CurrentWorld = nullptr;
    CurrentRace = nullptr;
  }
  static std::unique_ptr<Car> MakeCar() {
    auto c = std::make_unique<Car>();
    c->mass = 1500;
    c->wheelCount = 4;
    c->engine.revLimit = 800;
    c->engine.maxNetTorqueSpeed = 400;
    c->halfWidth = 1.0f;
    c->carClass = CLASS_WITH_REVERSE;
    c->controls.Clear();
    return c;
  }
  // The oval as the world's AI route, and a line on its centre at 20 m/s.
  void UseOval(float halfRoad = 6.0f) {
    world->configs.resize(1);
    TrackPath& path = world->configs[0].path;
    path = MakeOval();
    for (PathNode& n : path.nodes) {
      n.leftLimit = -halfRoad;
      n.rightLimit = halfRoad;
    }
    world->aiPath = world->currentPath = &path;
    driver->line.Allocate(path);
    for (int k = 0; k < path.nodeCount; k++) {
      PathInfoNode& l = driver->line.nodes[static_cast<size_t>(k)];
      l.targetSpeed = 20.0f;
      l.point = path.nodes[static_cast<size_t>(k)].position;
      l.direction = path.nodes[static_cast<size_t>(k)].direction;
    }
  }
  TrackPath& Route() { return *world->aiPath; }
  // A car at route node k (on the first straight, heading north) at a
  // lateral offset, moving at `speed`.
  static void PlaceAt(Car& c, const TrackPath& route, int k, float lateral, float speed) {
    c.pathFollower->currentNode = k;
    c.position = route.nodes[static_cast<size_t>(k)].position;
    c.position.x += static_cast<int32_t>(lateral * 65536.0f);
    c.lateralPosition = lateral;
    c.speed = speed;
    c.velocity = {0, speed, 0};
  }

  std::unique_ptr<TrackWorld> world;
  std::unique_ptr<Race> race;
  std::unique_ptr<AiDriver> driver;
  std::unique_ptr<Car> car;
};

// ---- The pedals and the steering ----

TEST_F(AiDriverTest, FromFullBrakeToFullThrottleTakesTenStepsOfReleaseAndTenOfThrottle) {
  car->controls[CTL_BRAKE] = 65535;
  driver->throttleTarget = 1;
  driver->brakeTarget = 0;
  for (int step = 1; step <= 10; step++) {
    driver->ApplyControls(0.01f);
    EXPECT_EQ(car->controls[CTL_THROTTLE], 0) << step;
    EXPECT_EQ(car->controls[CTL_BRAKE] == 0, step == 10) << step;
  }
  // The pedal is read over 65536 and written over 65535, and 10 x 0.01 s
  // is a hair under 0.1 in single precision: the first step gives
  // 0.0999999 x 65535 = 6553.49, and ten steps leave the pedal 5 units
  // short of full, which the eleventh closes.
  driver->ApplyControls(0.01f);
  EXPECT_EQ(car->controls[CTL_THROTTLE], 6553);
  for (int step = 12; step <= 20; step++) driver->ApplyControls(0.01f);
  EXPECT_GE(car->controls[CTL_THROTTLE], 65530);
  EXPECT_LT(car->controls[CTL_THROTTLE], 65535);
  driver->ApplyControls(0.01f);
  EXPECT_EQ(car->controls[CTL_THROTTLE], 65535);
  EXPECT_EQ(car->controls[CTL_BRAKE], 0);
}

TEST_F(AiDriverTest, BothPedalsPressedNeverLockEachOther) {
  struct Case {
    const char* what;
    float throttleTarget, brakeTarget;
    uint16_t throttleAfter, brakeAfter;  // after 30 steps
  } cases[] = {
      {"braking wanted: the throttle comes up first", 0.0f, 1.0f, 0, 65535},
      {"throttle wanted: the brake comes up first", 1.0f, 0.0f, 65535, 0},
      {"both wanted: the throttle gives way", 1.0f, 1.0f, 0, 65535},
  };
  for (const Case& c : cases) {
    car->controls[CTL_THROTTLE] = 30000;
    car->controls[CTL_BRAKE] = 30000;
    driver->throttleTarget = c.throttleTarget;
    driver->brakeTarget = c.brakeTarget;
    for (int step = 0; step < 30; step++) driver->ApplyControls(0.01f);
    EXPECT_EQ(car->controls[CTL_THROTTLE], c.throttleAfter) << c.what;
    EXPECT_EQ(car->controls[CTL_BRAKE], c.brakeAfter) << c.what;
  }
}

TEST_F(AiDriverTest, SteeringMovesAtTheRateOfTheCarsMass) {
  struct Case {
    float mass;
    int firstStep;   // control units after one step from the centre
    int stepsToLock;
  } cases[] = {
      // sqrt(1500 / m) x 0.8 pi x 0.01 x 32767: 823.5 at 1500 kg; 1008.6
      // at 1000 kg, full lock after 1 / 0.030781 = 32.5 steps.
      {1500, 824, 40},
      {1000, 1009, 33},
  };
  for (const Case& c : cases) {
    car->mass = c.mass;
    driver->Reset();
    car->controls[CTL_STEER] = 0x8000;
    driver->steeringTarget = 1;
    driver->ApplyControls(0.01f);
    EXPECT_EQ(car->controls[CTL_STEER], 0x8000 + c.firstStep) << c.mass;
    int steps = 1;
    while (car->controls[CTL_STEER] != 0x8000 + 32767 && steps < 100) {
      driver->ApplyControls(0.01f);
      steps++;
    }
    EXPECT_EQ(steps, c.stepsToLock) << c.mass;
    // And back through the centre to the other lock.
    driver->steeringTarget = -1;
    for (int i = 0; i < 100; i++) driver->ApplyControls(0.01f);
    EXPECT_EQ(car->controls[CTL_STEER], 0x8000 - 32767) << c.mass;
  }
}

TEST_F(AiDriverTest, ThrottleLimits) {
  struct Case {
    const char* what;
    int wheels;
    float engineSpeed;
    uint16_t throttleAfter;
  } cases[] = {
      {"four wheels", 4, 100, 65535},
      {"two wheels: half throttle", 2, 100, 32768},  // 0.5 x 65535 rounded to even
      {"past the rev limit", 4, 801, 0},
  };
  for (const Case& c : cases) {
    car->wheelCount = c.wheels;
    car->engine.speed = c.engineSpeed;
    car->controls[CTL_THROTTLE] = 0;
    car->controls[CTL_BRAKE] = 0;
    for (int step = 0; step < 20; step++) {
      driver->throttleTarget = 1;
      driver->ApplyControls(0.01f);
    }
    EXPECT_EQ(car->controls[CTL_THROTTLE], c.throttleAfter) << c.what;
  }
}

TEST_F(AiDriverTest, TargetsThatAreNotNumbersNeverReachTheControls) {
  car->controls[CTL_THROTTLE] = 20000;
  car->controls[CTL_STEER] = 0x8000 + 1000;
  driver->throttleTarget = std::nanf("");
  driver->brakeTarget = INFINITY;
  driver->steeringTarget = std::nanf("");
  driver->ApplyControls(0.01f);
  // Released, at the pedal's and the steering's rate towards rest.
  EXPECT_EQ(car->controls[CTL_THROTTLE], 20000 - 6554);
  EXPECT_EQ(car->controls[CTL_BRAKE], 0);
  EXPECT_EQ(car->controls[CTL_STEER], 0x8000 + 1000 - 824);
}

// ---- Waiting at the start ----

TEST_F(AiDriverTest, WaitAtStartHoldsTheHandbrakeAndBlipsAtRandomUntilTheGreenLight) {
  struct Case {
    const char* what;
    int laps, lights;
    uint32_t step;
    float engineSpeed;
    bool blips;
    int stateAfter;
  } cases[] = {
      {"lights out: no hold speed", 5, 0, 0, 0, false, AIS_WAIT},
      {"early lights, engine below the hold", 5, 1, 0, 0, true, AIS_WAIT},
      {"last light, engine below the hold", 5, 3, 0, 300, true, AIS_WAIT},
      {"early light, engine at the hold (200)", 5, 2, 0, 200, false, AIS_WAIT},
      {"green", 5, START_LIGHTS_GREEN, 0, 0, false, AIS_DRIVE},
      {"no laps, step 99", 0, 0, 99, 0, false, AIS_WAIT},
      {"no laps, step 100", 0, 0, 100, 0, false, AIS_DRIVE},
  };
  for (const Case& c : cases) {
    driver->Reset();
    race->laps = static_cast<uint8_t>(c.laps);
    race->stepCounter = c.step;
    world->startLightState = c.lights;
    car->engine.speed = c.engineSpeed;
    car->controls[CTL_HANDBRAKE] = 0;
    SharedRandom = 1;
    // The blip starts at the first value of the shared generator
    // (x = 5 x + 1 mod 65536, from 1) with its four top bits set.
    int expectedBlip = -1;
    if (c.blips) {
      uint32_t x = 1;
      for (int i = 0; i < 200 && expectedBlip < 0; i++) {
        x = (x * 5 + 1) & 0xFFFF;
        if ((x & 0xF000) == 0xF000) expectedBlip = i;
      }
    }
    int firstBlip = -1;
    for (int i = 0; i < 200 && driver->state == AIS_WAIT; i++) {
      driver->WaitAtStart();
      EXPECT_EQ(car->controls[CTL_HANDBRAKE], 0xFFFF) << c.what;
      if (firstBlip < 0 && driver->throttleTarget == 1) firstBlip = i;
    }
    EXPECT_EQ(firstBlip, expectedBlip) << c.what;
    EXPECT_EQ(driver->state, c.stateAfter) << c.what;
  }
}

TEST_F(AiDriverTest, BlipEndsWhenTheEngineReachesTheHoldSpeed) {
  world->startLightState = 1;  // hold 0.5 x 400 rad/s
  driver->throttleTarget = 1;
  car->engine.speed = 199;
  SharedRandom = 1;
  driver->WaitAtStart();
  EXPECT_EQ(driver->throttleTarget, 1);  // a blip keeps going below the hold
  car->engine.speed = 200;
  driver->WaitAtStart();
  EXPECT_EQ(driver->throttleTarget, 0);
}

// ---- The stuck check ----

TEST_F(AiDriverTest, StuckAfterFourChecksWithinAnEighthOfAMetre) {
  struct Case {
    const char* what;
    int32_t dx;  // 16.16 step between checks along x
    bool stuck;
  } cases[] = {
      {"standing still", 0, true},
      {"creeping: 8190 units over three checks", 2730, true},
      {"moving 8192 units", 8192, false},
      {"moving 0.2 m", 13107, false},
  };
  for (const Case& c : cases) {
    driver->ResetStuckCheck();
    const int32_t x0 = 100 * 65536, y0 = -40 * 65536;
    bool results[4];
    for (int i = 0; i < 4; i++) results[i] = driver->IsStuck(x0 + c.dx * i, y0);
    EXPECT_FALSE(results[0] || results[1] || results[2]) << c.what;
    EXPECT_EQ(results[3], c.stuck) << c.what;
  }
}

TEST_F(AiDriverTest, StuckCheckStartsAgainAfterItFires) {
  const int32_t x = 5 * 65536, y = 7 * 65536;
  for (int i = 0; i < 3; i++) EXPECT_FALSE(driver->IsStuck(x, y));
  EXPECT_TRUE(driver->IsStuck(x, y));
  for (int i = 0; i < 3; i++) EXPECT_FALSE(driver->IsStuck(x, y)) << i;
  EXPECT_TRUE(driver->IsStuck(x, y));
}

TEST_F(AiDriverTest, StuckCheckOfFarApartPointsDoesNotOverflow) {
  EXPECT_FALSE(driver->IsStuck(INT32_MAX, INT32_MIN));
  EXPECT_FALSE(driver->IsStuck(INT32_MIN, INT32_MAX));
  EXPECT_FALSE(driver->IsStuck(INT32_MAX, INT32_MIN));
  EXPECT_FALSE(driver->IsStuck(INT32_MIN, INT32_MAX));
}

// ---- A car ahead ----

TEST_F(AiDriverTest, AssessOpponentTable) {
  UseOval();
  struct Case {
    const char* what;
    int otherNode;       // own car at node 4 (y = 12 m)
    float otherLateral;  // m
    float ownSpeed, otherSpeed;
    float halfRoad;
    int countdown, passActive;
    float passOffset, speedCap;
    int avoid;
  } cases[] = {
      {"behind", 2, 0, 30, 10, 6, 100, 0, 0, 200, 0},
      {"20 nodes ahead", 24, 0, 30, 10, 6, 100, 0, 0, 200, 0},
      {"faster, far", 14, 0, 30, 31, 6, 10, 0, 0, 200, 0},
      // 3 nodes (9 m) ahead at the same speed: inside the safe gap.
      {"as fast, within 10 m", 7, 0, 30, 30, 6, 0, 0, 0, 27, 0},
      {"closing, in another lane", 10, 3, 30, 10, 6, 10, 0, 0, 200, 0},
      // 16 nodes ahead: 10 m/s closing needs 1.7 s of the 0.6 g braking,
      // and the gap of some 38 m lasts 3.8 s.
      {"closing, brakes in time", 20, 0, 30, 20, 6, 10, 0, 0, 200, 0},
      // 20 m/s closing with 5 m of gap: pass on the right first (the other
      // is not to the right), 1.4 x (1 + 1) from its place.
      {"closing fast, a side is clear", 9, 0, 30, 10, 6, 0, 1, 2.8f, 200, 0},
      {"closing fast, the road is narrow", 9, 0, 30, 10, 3, 0, 0, 0, 7, 1},
  };
  for (const Case& c : cases) {
    for (PathNode& n : Route().nodes) {
      n.leftLimit = -c.halfRoad;
      n.rightLimit = c.halfRoad;
    }
    driver->speedCap = 200;
    driver->avoid = 0;
    driver->opponents[1] = AiOpponent{};
    std::unique_ptr<Car> other = MakeCar();
    PlaceAt(*car, Route(), 4, 0, c.ownSpeed);
    PlaceAt(*other, Route(), c.otherNode, c.otherLateral, c.otherSpeed);
    const FloatVector d = MetresBetween(other->position, car->position);
    driver->AssessOpponent(*other, 1, d, Length(d));
    const AiOpponent& o = driver->opponents[1];
    EXPECT_EQ(o.countdown, c.countdown) << c.what;
    EXPECT_EQ(o.passActive, c.passActive) << c.what;
    EXPECT_NEAR(o.passOffset, c.passOffset, 1e-5f) << c.what;
    EXPECT_NEAR(driver->speedCap, c.speedCap, 1e-5f) << c.what;
    EXPECT_EQ(driver->avoid, c.avoid) << c.what;
  }
}

TEST_F(AiDriverTest, OtherCarToTheRightIsPassedOnTheLeftFirst) {
  UseOval();
  std::unique_ptr<Car> other = MakeCar();
  PlaceAt(*car, Route(), 4, 0, 30);
  PlaceAt(*other, Route(), 9, 0.5f, 10);
  const FloatVector d = MetresBetween(other->position, car->position);
  driver->AssessOpponent(*other, 1, d, Length(d));
  EXPECT_EQ(driver->opponents[1].passActive, 1);
  EXPECT_NEAR(driver->opponents[1].passOffset, 0.5f - 2.8f, 1e-5f);
}

TEST_F(AiDriverTest, SideWalksEndAfterOneLapOfAFastRing) {
  UseOval();
  // At 200 m/s everywhere a lap of the oval takes far less than the look
  // time: the walk must still end.
  for (PathInfoNode& l : driver->line.nodes) l.targetSpeed = 200;
  EXPECT_EQ(driver->SideIsClear(4, 0, 1000.0f), 2);
  EXPECT_EQ(driver->CheckOffsetPath(4, 0, 1000.0f), 3);
  EXPECT_EQ(driver->CheckOffsetPath(4, 6.5f, 1000.0f), 1);  // past the drivable area (2 m beyond the edge)
  EXPECT_EQ(driver->CheckOffsetPath(4, 4.5f, 1000.0f), 2);  // off the road, on the drivable area
}

TEST_F(AiDriverTest, PredictionStillPastTheNextNodeKeepsTheLastTargets) {
  UseOval();
  driver->follower.currentNode = 4;
  PlaceAt(*car, Route(), 4, 0, 0);
  car->gear = car->targetGear = 3;
  race->stepCounter = 1;
  driver->state = AIS_DRIVE;
  // 1000 m/s north: 0.2 s ahead is 200 m up the road, far past the node
  // after the next one.
  car->speed = 1000;
  car->velocity = {0, 1000, 0};
  driver->throttleTarget = 0.7f;
  driver->brakeTarget = 0.2f;
  driver->steeringTarget = 0.3f;
  driver->Drive();
  EXPECT_EQ(driver->throttleTarget, 0.7f);
  EXPECT_EQ(driver->brakeTarget, 0.2f);
  EXPECT_EQ(driver->steeringTarget, 0.3f);
  EXPECT_EQ(driver->AiNode(), 5);  // one advance per step
  EXPECT_EQ(car->controls[CTL_HANDBRAKE], 0);
}

// ---- Gears ----

// The driver leaves neutral for first gear, and only then: the selected
// gear decides, not the engaged one, which passes through neutral on
// every shift of the gearbox.
TEST_F(AiDriverTest, TheDriverPressesShiftOnlyToLeaveNeutral) {
  UseOval();
  struct Case {
    const char* what;
    int carClass, gear, targetGear;
    uint16_t upLatch, downLatch;
    uint16_t up, down;
  } cases[] = {
      {"in neutral", CLASS_WITH_REVERSE, 1, 1, 0, 0, 1, 0},
      {"in neutral, the press still latched", CLASS_WITH_REVERSE, 1, 1, 1, 0, 0, 0},
      {"in reverse", CLASS_WITH_REVERSE, 0, 0, 0, 0, 1, 0},
      {"through neutral from second to third", CLASS_WITH_REVERSE, 1, 4, 0, 0, 0, 0},
      {"through neutral from third to second", CLASS_WITH_REVERSE, 1, 3, 0, 0, 0, 0},
      {"in third", CLASS_WITH_REVERSE, 4, 4, 0, 0, 0, 0},
      {"no reverse gear, in neutral: down to first", CLASS_WITHOUT_REVERSE, 1, 1, 0, 0, 0, 1},
      {"no reverse gear, between gears", CLASS_WITHOUT_REVERSE, 1, 3, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    driver->follower.currentNode = 4;
    PlaceAt(*car, Route(), 4, 0, 20);
    race->stepCounter = 1;
    driver->state = AIS_DRIVE;
    car->carClass = c.carClass;
    car->gear = c.gear;
    car->targetGear = c.targetGear;
    car->shiftUpLatch = c.upLatch;
    car->shiftDownLatch = c.downLatch;
    car->controls[CTL_SHIFT_UP] = car->controls[CTL_SHIFT_DOWN] = 0;
    driver->Drive();
    EXPECT_EQ(car->controls[CTL_SHIFT_UP], c.up) << c.what;
    EXPECT_EQ(car->controls[CTL_SHIFT_DOWN], c.down) << c.what;
  }
}

// ---- A car alongside ----

// Two cars of half width 1 m side by side at node 4, the other 1 m to the
// right of the line: it narrows the room on the right to its place less
// 1.4 x (1 + 1) = 2.8 m, so the driver's offset moves to 1 - 2.8 = -1.8 m,
// 0.08 m a step; once the other car is no longer alongside the offset
// comes back to the line at 0.01 m a step. On a road of 3 m either side it
// steps aside only as far as its band (half width + 0.8 m) stays on the
// road: -3 + 1.8 = -1.2 m.
class AiAlongsideTest : public AiDriverTest {
 protected:
  void SetUp() override {
    AiDriverTest::SetUp();
    PlayerInfo info;
    for (int i = 0; i < 2; i++) {
      info.playerId = static_cast<uint8_t>(i + 1);
      snprintf(info.name, sizeof info.name, "Driver %d", i + 1);
      ASSERT_NE(race->AddPlayer(info, TRUSTED_SENDER), nullptr);
    }
    other = MakeCar().release();
    for (Car* c : {car.get(), other}) {
      c->contactBox[0] = 2.0f;   // front, m
      c->contactBox[1] = -2.0f;  // rear
    }
    race->players[0].car = std::move(car);
    race->players[1].car.reset(other);
    own = race->players[0].car.get();
    driver->car = own;
    driver->Reset();
  }
  void Place(float halfRoad, float otherAlong) {
    UseOval(halfRoad);
    driver->follower.currentNode = 4;
    PlaceAt(*own, Route(), 4, 0, 20);
    PlaceAt(*other, Route(), 4, 1.0f, 20);
    other->position.y += static_cast<int32_t>(otherAlong * 65536.0f);
    own->gear = own->targetGear = 4;
    race->stepCounter = 1;
    driver->state = AIS_DRIVE;
  }
  Car* own = nullptr;
  Car* other = nullptr;
};

TEST_F(AiAlongsideTest, TheDriverStepsAsideEightCentimetresAStepUntilClear) {
  Place(6.0f, 0);
  struct Step {
    int steps;      // Drive calls so far
    float offset;   // m
  } steps[] = {{1, -0.08f}, {10, -0.8f}, {22, -1.76f}, {23, -1.8f}, {40, -1.8f}};
  int done = 0;
  for (const Step& s : steps) {
    for (; done < s.steps; done++) driver->Drive();
    EXPECT_NEAR(driver->currentOffset, s.offset, 1e-4f) << s.steps;
  }
  // 4.5 m ahead the other car's rear (2 m behind its centre) is past the
  // own front: no longer alongside.
  other->position.y += static_cast<int32_t>(4.5f * 65536.0f);
  for (int i = 0; i < 10; i++) driver->Drive();
  EXPECT_NEAR(driver->currentOffset, -1.7f, 1e-4f);
}

TEST_F(AiAlongsideTest, OnANarrowRoadTheDriverStepsAsideOnlyAsFarAsTheRoadGoes) {
  Place(3.0f, 0);
  for (int i = 0; i < 40; i++) driver->Drive();
  EXPECT_NEAR(driver->currentOffset, -1.2f, 1e-4f);
}

// ---- Stopping and backing out ----

TEST_F(AiDriverTest, StopShiftsToNeutralWithPressesAndReleasesAndHoldsTheCar) {
  struct Case {
    const char* what;
    int carClass, gear;
    float speed;
    uint16_t downBefore, upBefore;
    uint16_t down, up;
    float brake;
    uint16_t handbrake;
  } cases[] = {
      {"reverse class, third gear, slow", CLASS_WITH_REVERSE, 4, 3, 0, 0, 1, 0, 1, 0},
      {"reverse class, press held last step", CLASS_WITH_REVERSE, 4, 3, 1, 0, 0, 0, 1, 0},
      {"reverse class, in reverse", CLASS_WITH_REVERSE, 0, 1, 0, 0, 0, 1, 1, 0},
      {"reverse class, neutral", CLASS_WITH_REVERSE, 1, 1, 0, 0, 0, 0, 1, 0},
      {"reverse class, too fast to shift", CLASS_WITH_REVERSE, 4, 5, 0, 0, 0, 0, 1, 0},
      {"no reverse, second gear", CLASS_WITHOUT_REVERSE, 3, 1, 0, 0, 1, 0, 1, 0},
      {"no reverse, first gear", CLASS_WITHOUT_REVERSE, 2, 1, 0, 0, 0, 1, 1, 0},
      {"no reverse, too fast", CLASS_WITHOUT_REVERSE, 3, 2, 0, 0, 0, 0, 1, 0},
      {"at rest: handbrake", CLASS_WITH_REVERSE, 1, 0.04f, 0, 0, 0, 0, 0, 0xFFFF},
  };
  for (const Case& c : cases) {
    car->carClass = c.carClass;
    car->gear = c.gear;
    car->speed = c.speed;
    car->controls[CTL_SHIFT_DOWN] = c.downBefore;
    car->controls[CTL_SHIFT_UP] = c.upBefore;
    car->controls[CTL_HANDBRAKE] = 0;
    driver->throttleTarget = 1;
    driver->Stop();
    EXPECT_EQ(car->controls[CTL_SHIFT_DOWN], c.down) << c.what;
    EXPECT_EQ(car->controls[CTL_SHIFT_UP], c.up) << c.what;
    EXPECT_EQ(driver->throttleTarget, 0) << c.what;
    EXPECT_EQ(driver->brakeTarget, c.brake) << c.what;
    EXPECT_EQ(car->controls[CTL_HANDBRAKE], c.handbrake) << c.what;
  }
}

TEST_F(AiDriverTest, RejoinBacksUpUntilThePathIsWithinSixtyDegreesThenDrivesOn) {
  UseOval();
  driver->follower.currentNode = 4;
  PlaceAt(*car, Route(), 4, 0, 0);
  race->stepCounter = 1;  // not a stuck check step
  // Stuck against a wall in third gear: the driver shifts down to reverse.
  car->gear = 4;
  driver->BeginRejoin();
  EXPECT_EQ(driver->state, AIS_REJOIN);
  EXPECT_EQ(car->controls[CTL_SHIFT_DOWN], 1);
  car->controls[CTL_SHIFT_DOWN] = 0;
  driver->Rejoin();
  EXPECT_EQ(car->controls[CTL_SHIFT_DOWN], 1);
  car->gear = 0;
  struct Case {
    const char* what;
    float headingDegrees;  // of the car's forward axis from the path's (north), clockwise
    float speed;
    int counter;
    float throttle, brake;
    int state;
  } cases[] = {
      {"facing the wall at 90 degrees", 90, 2, 0, 0.5f, 0, AIS_REJOIN},
      {"61 degrees", 61, 2, 0, 0.5f, 0, AIS_REJOIN},
      {"59 degrees: turned far enough, brakes", 59, 2, 1, 0, 1, AIS_REJOIN},
      {"turned and slowed below 0.5 m/s: drives on", 59, 0.4f, 0, 0, 1, AIS_DRIVE},
  };
  for (const Case& c : cases) {
    const float a = c.headingDegrees * 3.14159265f / 180.0f;
    car->orientation.m[0][1] = std::sin(a);
    car->orientation.m[1][1] = std::cos(a);
    car->speed = c.speed;
    car->velocity = {-std::sin(a) * c.speed, -std::cos(a) * c.speed, 0};
    car->controls[CTL_SHIFT_UP] = 0;
    driver->Rejoin();
    EXPECT_EQ(driver->stateCounter, c.counter) << c.what;
    EXPECT_EQ(driver->state, c.state) << c.what;
    if (c.state == AIS_REJOIN) {
      EXPECT_EQ(driver->throttleTarget, c.throttle) << c.what;
      EXPECT_EQ(driver->brakeTarget, c.brake) << c.what;
    } else {
      EXPECT_EQ(car->controls[CTL_SHIFT_UP], 1) << c.what;  // out of reverse towards first
    }
  }
}

// ---- Lines the driver shows ----

TEST_F(AiDriverTest, NoRouteStopsTheDriverForTheRace) {
  world->aiPath = nullptr;
  driver->state = AIS_DRIVE;
  driver->Drive();
  EXPECT_TRUE(Shown("AI driver : No route"));
  EXPECT_EQ(driver->state, AIS_STOP);
  EXPECT_EQ(driver->follower.lost, 1);
}

TEST_F(AiDriverTest, FirstDriveOnATrackWithoutKnowledgeSaysSoAndBuildsALine) {
  UseOval();
  driver->line.Clear();
  driver->line.configuration = -1;
  car->tyreSpecs[0].compound = car->tyreSpecs[1].compound = 2;
  driver->Reset();
  PlaceAt(*car, Route(), 4, 0, 0);
  world->lightSchemeCount = Route().lightmapCount;
  driver->state = AIS_DRIVE;
  driver->Drive();
  EXPECT_TRUE(Shown("AI driver's first time"));
  EXPECT_EQ(driver->line.NodeCount(), Route().nodeCount);
  EXPECT_EQ(driver->state, AIS_DRIVE);
  EXPECT_EQ(driver->AiNode(), 4);
}

TEST_F(AiDriverTest, DamagedWheelSendsTheCarForRepair) {
  UseOval();
  car->wheels.resize(4);
  for (TyreSpec& t : car->tyreSpecs) t.radius = 0.3f;
  car->wheels[2].strutBend = 0.03f * 0.125f * 0.3f * 1.01f;
  driver->follower.currentNode = 4;
  PlaceAt(*car, Route(), 4, 0, 10);
  car->gear = 3;
  race->stepCounter = 128;
  driver->state = AIS_DRIVE;
  driver->Drive();
  EXPECT_TRUE(Shown("AI REPAIR"));
  EXPECT_EQ(driver->state, AIS_STOP_RESET);
  EXPECT_EQ(driver->brakeTarget, 1);
}

// ---- Which updates may share the physics threads ----

// An update judged to touch only the driver and its car draws no shared
// random number, shows no message and leaves the route as it was (each
// would come out of the order of one thread), and the situations that do
// one of them are judged otherwise.
TEST_F(AiDriverTest, OnlyUpdatesThatDrawNoRandomNumberAndShowNothingRunAlone) {
  struct Scene {
    AiDriver& d;
    Car& car;
    Race& race;
    TrackWorld& world;
    // The driver without a line on this track: its first drive builds one.
    static void ForgetTheLine(const Scene& s) {
      s.d.line.Clear();
      s.d.line.configuration = -1;
      s.d.state = AIS_DRIVE;
    }
  };
  struct Case {
    const char* what;
    void (*set)(const Scene& s);
    bool alone;
  } cases[] = {
      {"waiting for the lights, engine below the hold",
       [](const Scene& s) {
         s.world.startLightState = 1;
         s.d.state = AIS_WAIT;
       },
       false},
      {"first drive on a track without knowledge", Scene::ForgetTheLine, false},
      {"a damaged wheel at the check of step 128",
       [](const Scene& s) {
         s.d.follower.currentNode = 4;
         s.car.wheels[2].strutBend = 0.03f * 0.125f * 0.3f * 1.01f;
         s.race.stepCounter = 128;
         s.d.state = AIS_DRIVE;
       },
       false},
      {"a line marked for improvement",
       [](const Scene& s) {
         // A line of its own first (the first drive builds it and says so).
         Scene::ForgetTheLine(s);
         s.d.Drive();
         ResetMessageLines();
         s.d.RequestNewLine();
         s.d.state = AIS_DRIVE;
       },
       false},
      {"driving the line between checks",
       [](const Scene& s) {
         s.d.follower.currentNode = 4;
         s.race.stepCounter = 129;
         s.d.state = AIS_DRIVE;
       },
       true},
      {"stopping", [](const Scene& s) { s.d.state = AIS_STOP; }, true},
      {"out of play", [](const Scene& s) { s.car.outOfPlay = 1; }, true},
  };
  for (const Case& c : cases) {
    ResetMessageLines();
    MakeScene();
    UseOval();
    car->wheels.resize(4);
    for (TyreSpec& t : car->tyreSpecs) t.radius = 0.3f;
    car->tyreSpecs[0].compound = car->tyreSpecs[1].compound = 2;
    world->lightSchemeCount = Route().lightmapCount;
    PlaceAt(*car, Route(), 4, 0, 10);
    car->gear = 3;
    race->stepCounter = 1;
    c.set({*driver, *car, *race, *world});
    EXPECT_EQ(driver->UpdatesAlone(), c.alone) << c.what;
    // What every driver reads: the route's offsets, curvatures and width.
    auto routeState = [this] {
      std::vector<float> v{Route().aiHalfWidth};
      for (const PathNode& n : Route().nodes) v.insert(v.end(), {n.chosenOffset, n.curvature});
      return v;
    };
    const std::vector<float> routeBefore = routeState();
    SharedRandom = 1;
    driver->Update(0.01f);
    const bool shared = SharedRandom != 1 || !Messages().empty() || routeState() != routeBefore;
    EXPECT_EQ(shared, !c.alone) << c.what;
  }
}

}  // namespace
}  // namespace qov::testing
