// The player's traction help against the tyre model's sign of the tread's
// longitudinal deflection, a steering column without inertia, and the
// speed below which a car counts as slow for the flags.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/car/driving_fixture.h"

namespace qov {
namespace {

class DrivingHelpsTest : public testing::DrivingTest {};

// The tyre model deflects a driven tread forwards (positive) when it
// pushes the car on and backwards when it brakes: a rear-drive car
// pulling away at full throttle, then braking hard.
TEST_F(DrivingHelpsTest, ADrivenTreadDeflectsForwardsAndABrakingOneBackwards) {
  auto car = Ready("VQA");
  ASSERT_TRUE(car);
  car->gear = car->targetGear = 2;  // first
  for (int i = 0; i < 150; i++) {
    Drive(*car, 1, 0);
    Step(*car);
  }
  ASSERT_GT(car->speed, 5.0f);
  for (const Wheel& w : car->wheels) {
    if (w.driven) {
      EXPECT_GT(w.longitudinalDeflection, 0.0f) << "accelerating, axle " << w.axle;
    }
  }
  for (int i = 0; i < 20; i++) {
    Drive(*car, 0, 1);
    Step(*car);
  }
  for (const Wheel& w : car->wheels) EXPECT_LT(w.longitudinalDeflection, 0.0f) << "braking, axle " << w.axle;
}

// Traction help lifts the throttle of a car above first gear when its
// driven axle slides (every tyre of it in contact past twice its peak
// slip) and spins: its treads deflect forwards, as the tyre model drives
// them. The text's mark for wheelspin is cleared by a tread deflected
// backwards, which in this tyre model is a braking tyre, so read literally
// it would cut the throttle of a car whose driven wheels lock and leave a
// spinning one alone. In first gear only past the power peak, in neutral
// never.
TEST_F(DrivingHelpsTest, TractionHelpCutsTheThrottleOfDrivenTyresThatSpin) {
  auto car = Ready("VQA");
  ASSERT_TRUE(car);
  ASSERT_EQ(car->driveLayout & 1, 1);  // the rear axle is driven
  struct Case {
    const char* what;
    int gear;
    float deflection;   // m, of the rear treads
    float powerShare;   // engine speed over the power peak's
    float throttle;     // after
  } cases[] = {
      {"third gear, spinning", 4, 0.01f, 0.8f, 0},
      {"third gear, sliding while braking", 4, -0.01f, 0.8f, 1},
      {"first gear, spinning below the power peak", 2, 0.01f, 0.8f, 1},
      {"first gear, spinning past the power peak", 2, 0.01f, 1.1f, 0},
      {"neutral, spinning", 1, 0.01f, 1.1f, 1},
  };
  for (const Case& c : cases) {
    car->gear = car->targetGear = c.gear;
    car->engine.speed = car->engine.maxPowerSpeed * c.powerShare;
    car->speed = 20;
    for (Wheel& w : car->wheels) {
      w.groundContact = 1;
      const bool rear = w.axle == 0;
      w.combinedSlip = rear ? 3.0f * w.peakSlip : 0.0f;
      w.longitudinalDeflection = rear ? c.deflection : 0.0f;
    }
    float throttle = 1, brake = 0;
    car->ApplyDrivingHelp(2.0f, &brake, &throttle, 0, 1);
    EXPECT_EQ(throttle, c.throttle) << c.what;
  }
}

// A column without inertia (a car without steered wheels has none) turns
// straight to the driver's angle instead of dividing by nothing, and stops
// at the lock.
TEST_F(DrivingHelpsTest, AColumnWithoutInertiaTurnsStraightToTheDriversAngle) {
  auto car = Ready("VZA");
  ASSERT_TRUE(car);
  car->columnInertia = 0;
  const float lock = static_cast<float>(car->setup->steerLock) * 3.14159265f / 180.0f;
  struct Case {
    float target, angle;
  } cases[] = {{0.1f, 0.1f}, {-0.2f, -0.2f}, {3.0f, lock}};
  for (const Case& c : cases) {
    car->steerTarget = c.target;
    car->steerRate = 5;
    car->StepSteering(0.01f);
    EXPECT_FLOAT_EQ(car->steerAngle, c.angle) << c.target;
    EXPECT_EQ(car->steerRate, 0.0f) << c.target;
  }
}

// Slow, for the blue and yellow flags, is below half the car's speed cap:
// the path nodes carry no speed of their own to take the smaller of.
TEST_F(DrivingHelpsTest, ACarIsSlowBelowHalfItsSpeedCap) {
  auto car = Ready("VZA");
  ASSERT_TRUE(car);
  for (float cap : {40.0f, 88.5f}) {
    car->speedCap = cap;
    EXPECT_FLOAT_EQ(car->GetSlowSpeedThreshold(), cap * 0.5f) << cap;
  }
}

}  // namespace
}  // namespace qov
