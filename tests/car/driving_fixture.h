// A sample car ready to drive: its tank full, at rest on the ground, its
// engine running, and the steps of the physics world run for it alone,
// as in a running session.
#pragma once
#include <memory>

#include "tests/car/car_fixture.h"
#include "tests/support/world_race_stand_in.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov::testing {

class DrivingTest : public SampleCarTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The level test pad of asphalt (tests/car/test_ground.h), current.
  TrackWorld ground;
  // The session stands in as running: without one the world answers no
  // ground height, and a car put on ground that is not at 0 m would start
  // inside it and fall through.
  WorldRaceStandIn race;
  // The car of `code` with set-up `setupIndex`, placed at (x, y) on the
  // ground facing `heading`, tank full, engine started, the automatic
  // clutch and gears on.
  std::unique_ptr<Car> Ready(const char* code, float x = 0, float y = 50, float heading = 0, int setupIndex = 0);
  // One race step of the car alone, as the physics world runs it.
  static void Step(Car& car, int steps = 1);
  // The controls of a driver: pedals 0..1, steering -1 (full left) .. 1.
  static void Drive(Car& car, float throttle, float brake, float steer = 0);
};

// Every float of the car's motion, engine and wheels is a number.
bool CarStateFinite(const Car& car);

}  // namespace qov::testing
