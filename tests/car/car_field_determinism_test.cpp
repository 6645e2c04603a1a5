// A full field on the sample track, to the bit: a car of every sample kind
// from the grid, stepped together by the physics world as a race steps
// them, so that the cars touch one another and some leave the road. The
// same controls give the same field in two runs, and the field as the
// car step stands today.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "car/tyre_tables.h"
#include "core/car_tables.h"
#include "tests/car/driving_fixture.h"
#include "tests/car/test_ground.h"
#include "tests/support/car_state_hash.h"
#include "tests/support/grid_car.h"
#include "tests/support/path_driver.h"
#include "world/physics_world.h"
#include "world/world_links.h"

namespace qov {
namespace {

using testing::HashCar;
using testing::StateHash;

constexpr uint64_t GOLDEN_FIELD_HASH = 18378107955177561494ULL;
constexpr int FIELD_STEPS = 700;  // 7 s from the start, most of it side by side
constexpr int SWERVE_FROM = 250, SWERVE_TO = 330;  // steps
constexpr int HASH_EVERY = 100;   // steps between hashes of the whole field

struct FieldRun {
  uint64_t hash = 0;
  int carTouchSteps = 0;  // steps in which some car touched another car
  int offRoadSteps = 0;   // steps in which some car had every wheel off the road
};

class CarFieldDeterminismTest : public testing::DrivingTest {
 protected:
  FieldRun RunField() {
    FieldRun run;
    TrackWorld track;
    EXPECT_TRUE(testing::LoadTrack(track, "DQ1", "DQ", 1));
    std::vector<std::unique_ptr<Car>> cars;
    std::vector<testing::PathDriver> drivers;
    PhysicsWorld physics;
    SetPhysicsWorld(&physics);
    for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
      auto car = Load(CarCodes[i]);
      if (!car) {
        ClearPhysicsWorld();
        race.carBodies.clear();
        return run;
      }
      testing::PlaceOnGrid(*car, track, i);
      // One car with the single step of reduced physics, as a car driven
      // elsewhere is stepped.
      car->reducedPhysics = i == 9;
      // Drivers a little apart, so that the field spreads out.
      drivers.emplace_back(*track.drivingPath, 6.0f + 0.1f * static_cast<float>(i));
      race.carBodies.push_back(car.get());
      physics.Add(car.get());
      cars.push_back(std::move(car));
    }
    StateHash hash;
    for (int t = 1; t <= FIELD_STEPS; ++t) {
      for (size_t i = 0; i < cars.size(); ++i) {
        drivers[i].Drive(*cars[i]);
        // Every third car swerves for a while, to one side or the other,
        // across the cars beside it and off the road.
        if (i % 3 == 1 && t >= SWERVE_FROM && t < SWERVE_TO) cars[i]->controls[CTL_STEER] = i % 2 ? 0 : 65535;
      }
      ++race.step;
      physics.Step(1);
      bool touch = false, off = false;
      for (const auto& car : cars) {
        for (const ContactPoint& c : car->contacts) {
          touch |= c.trace.fraction > 0 && c.trace.body && c.trace.body->GetKind() == BODY_CAR;
        }
        int wheelsOff = 0;
        for (const Wheel& w : car->wheels) wheelsOff += !SurfaceOnRoad(w.surfaceType);
        off |= wheelsOff == 4;
      }
      run.carTouchSteps += touch;
      run.offRoadSteps += off;
      if (t % HASH_EVERY == 0) {
        for (const auto& car : cars) HashCar(hash, *car);
      }
    }
    run.hash = hash.h;
    ClearPhysicsWorld();
    race.carBodies.clear();
    CurrentWorld = &ground;
    return run;
  }
};

TEST_F(CarFieldDeterminismTest, AFullFieldWithContactsAndCarsOffTheRoadKeepsItsBits) {
  const FieldRun first = RunField();
  if (getenv("QOV_PRINT_GOLDEN")) {
    printf("car field hash %llu (steps with cars touching %d, with a car off the road %d)\n",
           static_cast<unsigned long long>(first.hash), first.carTouchSteps, first.offRoadSteps);
  }
  // The scene does what it is for: cars touch and cars leave the road.
  EXPECT_GT(first.carTouchSteps, 0);
  EXPECT_GT(first.offRoadSteps, 0);
  const FieldRun second = RunField();
  EXPECT_EQ(first.hash, second.hash);
  // The bits of the car step as it stands (QOV_PRINT_GOLDEN=1 prints the
  // new value after a change that means to change them).
  EXPECT_EQ(first.hash, GOLDEN_FIELD_HASH);
}

}  // namespace
}  // namespace qov
