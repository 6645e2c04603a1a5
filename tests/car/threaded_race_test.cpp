// The physics world steps its bodies on 1 to 24 threads with the same bits:
// a full field of 24 cars from the grid, cars swerving into one another,
// and the sample track's cones moved into two rows across the road ahead
// for the field to knock about (the knocks charged, the cones waking and
// coming to rest). Every car and every cone ends as on one thread.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/car_tables.h"
#include "core/config.h"
#include "tests/car/driving_fixture.h"
#include "tests/car/test_ground.h"
#include "tests/support/car_state_hash.h"
#include "tests/support/grid_car.h"
#include "tests/support/path_driver.h"
#include "world/layout_object.h"
#include "world/physics_world.h"
#include "world/track_queries.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

using testing::HashCar;
using testing::StateHash;

constexpr int FIELD = 24;
constexpr int STEPS = 600;  // 6 s from the start, through the cones
constexpr int SWERVE_FROM = 150, SWERVE_TO = 230;

struct FieldRun {
  uint64_t hash = 0;
  int carTouchSteps = 0;  // steps in which a car touched another car
  int conesKnocked = 0;
  size_t knocksCharged = 0;
};

class ThreadedRaceTest : public testing::DrivingTest, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    PhysicsThreads = 0;
    LayoutCheckpointCount = 0;
    testing::DrivingTest::TearDown();
  }

  // The cones in two rows of five, 1.8 m apart across the road, 15 and 30
  // m ahead of pole position, standing on the ground.
  static void ConesAcrossTheRoad(TrackWorld& track, const Car& pole) {
    const FloatVector ahead{pole.orientation.m[0][1], pole.orientation.m[1][1], 0};
    const FloatVector right{ahead.y, -ahead.x, 0};
    int k = 0;
    for (LayoutObject* cone : track.layoutBodies) {
      if (!cone->body || !cone->body->movable) continue;
      const float along = k < 5 ? 15.0f : 30.0f, across = 1.8f * static_cast<float>(k % 5 - 2);
      const FixedVector at = pole.position + FixedOf(ahead * along + right * across);
      ContactTrace ground;
      // From 5 m above to 5 m below (the probe ends at the point).
      ASSERT_TRUE(ProbeWorldObjects({at.x, at.y, at.z - 5 * 65536}, {0, 0, -10 * 65536}, ground));
      track.RemoveBodyFromGrid(cone);
      cone->SetPosition(at, 0);
      cone->height = static_cast<float>(ground.hit.z) / 65536.0f;
      cone->MakeBody();
      ASSERT_NE(cone->body, nullptr);
      track.AddBodyToGrid(cone);
      ++k;
    }
    ASSERT_EQ(k, 10);
  }

  FieldRun RunField(int threads) {
    PhysicsThreads = threads;
    FieldRun run;
    TrackWorld track;
    EXPECT_TRUE(testing::LoadTrack(track, "DQ1", "DQ", 1));
    track.BuildLayoutBodies();
    std::vector<std::unique_ptr<Car>> cars;
    std::vector<testing::PathDriver> drivers;
    PhysicsWorld physics;
    SetPhysicsWorld(&physics);
    race.checksZnop = true;
    LayoutCheckpointCount = 2;  // the layout's lines: a knock costs the nearest car
    for (int i = 0; i < FIELD; ++i) {
      auto car = Load(CarCodes[i % CAR_MODEL_COUNT]);
      if (!car) break;
      testing::PlaceOnGrid(*car, track, i);
      drivers.emplace_back(*track.drivingPath, 6.0f + 0.1f * static_cast<float>(i % 7));
      race.carBodies.push_back(car.get());
      physics.Add(car.get());
      cars.push_back(std::move(car));
    }
    EXPECT_EQ(cars.size(), static_cast<size_t>(FIELD));
    if (!cars.empty()) ConesAcrossTheRoad(track, *cars[0]);
    for (int t = 1; t <= STEPS && !cars.empty(); ++t) {
      race.carPositions.clear();
      race.carRadii.clear();
      for (size_t i = 0; i < cars.size(); ++i) {
        drivers[i].Drive(*cars[i]);
        if (i % 3 == 1 && t >= SWERVE_FROM && t < SWERVE_TO) cars[i]->controls[CTL_STEER] = i % 2 ? 0 : 65535;
        race.carPositions.push_back(cars[i]->position);
        race.carRadii.push_back(cars[i]->radius);
      }
      ++race.step;
      physics.Step(1);
      bool touch = false;
      for (const auto& car : cars) {
        for (const ContactPoint& c : car->contacts) {
          touch |= c.trace.fraction > 0 && c.trace.body && c.trace.body->GetKind() == BODY_CAR;
        }
      }
      run.carTouchSteps += touch;
    }
    StateHash hash;
    for (const auto& car : cars) {
      HashCar(hash, *car);
      hash.Add(car->impulse);
      hash.Add(car->angularImpulse);
    }
    for (LayoutObject* cone : track.layoutBodies) {
      run.conesKnocked += cone->knocked;
      if (!cone->body) continue;
      const PhysicsObject& b = *cone->body;
      testing::HashBody(hash, b);
      hash.Add(b.impulse);
      hash.Add(b.awake);
    }
    hash.Add(physics.count);
    run.hash = hash.h;
    run.knocksCharged = race.knocks.size();
    ClearPhysicsWorld();
    race.carBodies.clear();
    race.knocks.clear();
    race.carPositions.clear();
    race.carRadii.clear();
    race.step = 0;
    CurrentWorld = &ground;
    return run;
  }
};

TEST_P(ThreadedRaceTest, AFieldKnockingConesAndEachOtherEndsAsOnOneThread) {
  const FieldRun one = RunField(1);
  // The scene does what it is for.
  EXPECT_GT(one.carTouchSteps, 0);
  EXPECT_GT(one.conesKnocked, 0);
  EXPECT_GT(one.knocksCharged, 0u);
  const FieldRun many = RunField(GetParam());
  EXPECT_EQ(many.hash, one.hash);
  EXPECT_EQ(many.carTouchSteps, one.carTouchSteps);
  EXPECT_EQ(many.conesKnocked, one.conesKnocked);
  EXPECT_EQ(many.knocksCharged, one.knocksCharged);
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadedRaceTest, ::testing::Values(2, 3, 4, 8, 24));

}  // namespace
}  // namespace qov
