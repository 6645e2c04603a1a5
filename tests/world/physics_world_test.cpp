// The physics world's step: its list, the broad phase that pulls resting
// layout bodies in with its one overflow message, the wakes of the cars
// ahead, and the car hooks of a step.
#include "tests/support/world_race_stand_in.h"
#include "world/physics_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/world/body_fixture.h"
#include "tests/world/flat_world.h"
#include "tests/world/world_fixture.h"
#include "core/config.h"
#include "tools/content/track_builder.h"
#include "world/layout.h"
#include "world/layout_object.h"
#include "world/physics_object.h"
#include "world/track_queries.h"
#include "world/world_links.h"

namespace qov {
namespace {

using testing::M;

// A car as the physics world sees it: a wake, and a record of the hooks
// called.
class FakeCar : public testing::StillBody {
 public:
  int GetKind() const override { return BODY_CAR; }
  bool GetWake(WakeShape& out) const override {
    out = wake;
    return hasWake;
  }
  void AddWake(const FloatVector& air, float f) override {
    wind += air * f;
    weight += f;
  }
  void ServeResetRequest() override { ++resets; }
  void CountRaceStep() override { ++steps; }

  WakeShape wake;
  bool hasWake = false;
  FloatVector wind;
  float weight = 0;
  int resets = 0, steps = 0;
};

class PhysicsWorldTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    SetPhysicsWorld(&physics);
    UseWorldRaceStandIn(&race);
  }
  void TearDown() override {
    ClearPhysicsWorld();
    WorldTest::TearDown();
  }
  PhysicsWorld physics;
  WorldRaceStandIn race;
};

TEST_F(PhysicsWorldTest, ListKeepsItsOrderWhenABodyIsRemoved) {
  testing::StillBody bodies[MAX_PHYSICS_BODIES + 1];
  for (int i = 0; i < MAX_PHYSICS_BODIES; ++i) ASSERT_EQ(physics.Add(&bodies[i]), 1);
  EXPECT_EQ(physics.Add(&bodies[MAX_PHYSICS_BODIES]), 0) << "a 65th body";
  EXPECT_EQ(physics.count, MAX_PHYSICS_BODIES);
  EXPECT_EQ(physics.Remove(&bodies[MAX_PHYSICS_BODIES]), 0) << "not listed";
  ASSERT_EQ(physics.Remove(&bodies[10]), 1);
  ASSERT_EQ(physics.Remove(&bodies[MAX_PHYSICS_BODIES - 1]), 1);
  ASSERT_EQ(physics.count, MAX_PHYSICS_BODIES - 2);
  for (int i = 0; i < physics.count; ++i) EXPECT_EQ(physics.bodies[i], &bodies[i < 10 ? i : i + 1]) << i;
  physics.Clear();
  EXPECT_EQ(physics.count, 0);
  EXPECT_EQ(physics.reportArmed, 0);
}

TEST_F(PhysicsWorldTest, CleanUpTakesSleepersAndStraysOut) {
  testing::StillBody a, b, c, d;
  for (testing::StillBody* body : {&a, &b, &c, &d}) {
    body->Init(0, 1, nullptr);
    body->ResetMotion();
    physics.Add(body);
  }
  b.awake = 0;                     // asleep
  c.position.z = -21 * M;          // fell out of the world
  d.position.z = 79 * M;           // still inside
  physics.Step(0);
  // The last body fills each gap: a, d.
  ASSERT_EQ(physics.count, 2);
  EXPECT_EQ(physics.bodies[0], &a);
  EXPECT_EQ(physics.bodies[1], &d);
}

// A body that notes when its motion is done and, at the end of its step,
// what it finds done: the end of a step follows the body's own motion in
// list order while the bodies after it may still move, and waits for
// every motion when it reaches beyond the body or the motion handed
// another body something.
class FollowedBody : public testing::StillBody {
 public:
  void StepMotion(float, float) override {
    if (slow) std::this_thread::sleep_for(std::chrono::microseconds(300));
    if (wakes) WakeBody(*wakes);
    moved.store(1, std::memory_order_release);
  }
  void FinishStep(float) override {
    ownMotionDone = moved.load(std::memory_order_acquire) != 0;
    if (reachesBeyond) AwaitPhysicsMotions();
    allMotionsDone = true;
    for (const FollowedBody* b : *all) allMotionsDone &= b->moved.load(std::memory_order_acquire) != 0;
    order->push_back(this);
  }

  std::atomic<int> moved{0};
  bool slow = false, reachesBeyond = false;
  PhysicsObject* wakes = nullptr;
  const std::vector<FollowedBody*>* all = nullptr;
  std::vector<const FollowedBody*>* order = nullptr;
  bool ownMotionDone = false, allMotionsDone = false;
};

TEST_F(PhysicsWorldTest, TheEndOfABodysStepFollowsItsMotionAndWaitsToReachBeyondIt) {
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    PhysicsThreads = threads;
    // The last body is slow: the ends of the first ones come before it
    // moves unless they wait.
    FollowedBody bodies[12];
    std::vector<FollowedBody*> all;
    std::vector<const FollowedBody*> order;
    for (FollowedBody& b : bodies) {
      b.Init(0, 1, nullptr);
      b.ResetMotion();
      b.all = &all;
      b.order = &order;
      all.push_back(&b);
      physics.Add(&b);
    }
    bodies[11].slow = true;
    bodies[2].reachesBeyond = true;  // a note to the race, a packet
    bodies[5].wakes = &bodies[0];    // hands another body its waking
    physics.Step(0);
    ASSERT_EQ(order.size(), 12u);
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(order[static_cast<size_t>(i)], &bodies[i]) << "list order";
      EXPECT_TRUE(bodies[i].ownMotionDone) << "body " << i << " ends before it moves";
    }
    EXPECT_TRUE(bodies[2].allMotionsDone) << "reached beyond the body before every motion was done";
    EXPECT_TRUE(bodies[5].allMotionsDone) << "handed its waking before every motion was done";
    EXPECT_EQ(bodies[0].woken, 1);
    physics.Clear();
  }
  PhysicsThreads = 0;
}

TEST_F(PhysicsWorldTest, CarsRunTheirHooksAndFeelTheWakeAhead) {
  // Car A drives along +y at 10 m/s in still air: its wake points back
  // along -y, 1 m wide each side, reaching 3.4 m behind and 1 m ahead.
  FakeCar a, b, beside, steep;
  for (FakeCar* car : {&a, &b, &beside, &steep}) {
    car->Init(1, 1, nullptr);
    car->ResetMotion();
    physics.Add(car);
    race.carBodies.push_back(car);
  }
  a.hasWake = true;
  a.wake = {{0, 10, 0}, {0, -1, 0}, 1.0f, 3.4f, -1.0f, 0.5f};
  b.position = {0, -2 * M, 0};
  beside.position = {M, -2 * M, 0};
  steep.hasWake = true;
  steep.wake = {{0, 0, -10}, {0, 0, 1}, 5.0f, 10.0f, -5.0f, 1.0f};
  steep.position = {50 * M, 0, 0};
  physics.Step(0);
  // 2 m behind on the centre line: q = (2 / 3.4)^2 = 0.3460208, and the
  // weight f = (1 - q) x 0.5 = 0.3269896 of the wake's 10 m/s.
  EXPECT_NEAR(b.weight, 0.3269896f, 1e-6);
  EXPECT_NEAR(b.wind.y, 3.269896f, 1e-5);
  EXPECT_EQ(beside.weight, 0.0f) << "a full half width aside";
  EXPECT_EQ(a.weight, 0.0f) << "a car is not in its own wake";
  for (FakeCar* car : {&a, &b, &beside, &steep}) {
    EXPECT_EQ(car->resets, 1);
    EXPECT_EQ(car->steps, 1);
  }
  physics.AddPlayerCars();
  EXPECT_EQ(physics.count, 4);
  EXPECT_EQ(physics.reportArmed, 1);
}

// A flat world of 70 cones resting close together about (50, 50) m.
class ConeFieldTest : public PhysicsWorldTest {
 protected:
  void SetUp() override {
    PhysicsWorldTest::SetUp();
    world = testing::EmptyWorld();
    world->models.push_back(testing::ConeModel());
    world->modelCount = 1;
    UseWorldProbe(testing::FlatGround);
    for (int i = 0; i < 70; ++i) {
      LayoutRecord r;
      r.x = static_cast<int16_t>(800 + (i % 10) * 8);  // half a metre apart
      r.y = static_cast<int16_t>(800 + (i / 10) * 8);
      r.heading = 128;
      ASSERT_EQ(AddLayoutObject(r, false, false, nullptr), 1);
    }
    world->BuildLayoutBodies();
    ASSERT_EQ(world->layoutBodyCount, 70);
    // A searcher with a sphere of 10 m and nothing to collide with.
    searcher.Init(0, 1, nullptr);
    searcher.ResetMotion();
    searcher.radius = 10;
    physics.AddPlayerCars();  // the race start: no cars, the message armed
    physics.Add(&searcher);
  }
  void Place(double x, double y) { searcher.position = {static_cast<int32_t>(x * M), static_cast<int32_t>(y * M), 0}; }
  int Overflows() const {
    const std::vector<std::string> m = Messages();
    return static_cast<int>(std::count(m.begin(), m.end(), std::string("Too many physics objects")));
  }
  std::unique_ptr<TrackWorld> world;
  testing::StillBody searcher;
};

TEST_F(ConeFieldTest, TooManyBodiesIsReportedOnceUntilTheListShrinks) {
  Place(52, 52);
  physics.Step(0);
  EXPECT_EQ(Overflows(), 1);
  // The cones that did not wake left the list again in the same step.
  EXPECT_EQ(physics.count, 1);
  physics.Step(0);
  EXPECT_EQ(Overflows(), 1) << "still too many: silent";
  Place(120, 120);
  physics.Step(0);
  EXPECT_EQ(physics.reportArmed, 1);
  Place(52, 52);
  physics.Step(0);
  EXPECT_EQ(Overflows(), 2);
  for (LayoutObject* o : world->layoutBodies) EXPECT_EQ(o->knocked, 0);
}

}  // namespace
}  // namespace qov
