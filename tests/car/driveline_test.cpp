// The drivetrain with the car lifted off the ground, so that nothing but
// the gearbox, the differentials, the steering and the brakes acts on the
// wheels: the torque split of each differential, the steering angles of
// the front wheels and the handbrake.
#include <gtest/gtest.h>

#include <cmath>

#include "car/car_setup.h"
#include "tests/car/driving_fixture.h"
#include "world/physics_world.h"

namespace qov {
namespace {

constexpr float H = 0.0005f;  // one sub-step

class DrivelineTest : public testing::DrivingTest {
 protected:
  // A sample car with every wheel in the air and its rear axle driven.
  std::unique_ptr<Car> Lifted() {
    auto car = Ready("VZA");
    if (!car) return nullptr;
    for (Wheel& w : car->wheels) {
      w.groundContact = 0;
      w.toe = 0;
      w.driven = w.axle == 0;
    }
    car->driveLayout = DRIVE_REAR;
    car->drivenWheelCount = 2;
    car->efficiency = 0.9f;
    car->gear = 2;
    car->engine.gearRatio = 10.0f;
    car->engine.clutchTorque = 100.0f;
    car->brake = car->handbrake = 0;
    return car;
  }
};

TEST_F(DrivelineTest, EachDifferentialSplitsTheAxleTorque) {
  // 0.9 x 100 N m x 10 through the rear axle: 900 N m, 450 N m a side.
  struct Case {
    const char* what;
    int gear;
    float clutchTorque;
    uint8_t type, viscous, driveLock, coastLock;
    float spin1, spin2;  // rad/s of the axle's first and second wheel
    float torque1, torque2;
  };
  const Case cases[] = {
      {"open, one wheel faster", 2, 100, DIFF_OPEN, 1, 25, 25, 10, 30, 450, 450},
      {"neutral", 1, 100, DIFF_OPEN, 1, 25, 25, 10, 30, 0, 0},
      {"clutch pack 100 %, first slower", 2, 100, DIFF_CLUTCH_PACK, 1, 100, 25, 10, 30, 900, 0},
      {"clutch pack 100 %, second slower", 2, 100, DIFF_CLUTCH_PACK, 1, 100, 25, 30, 10, 0, 900},
      {"clutch pack 50 %", 2, 100, DIFF_CLUTCH_PACK, 1, 50, 25, 10, 30, 675, 225},
      // Coasting: H = -450, lock = 40 % of 450 onto the slower wheel.
      {"clutch pack coasting", 2, -100, DIFF_CLUTCH_PACK, 1, 100, 40, 10, 30, -270, -630},
      {"viscous, equal speeds", 2, 100, DIFF_VISCOUS, 7, 25, 25, 20, 20, 450, 450},
      // 2 rad/s apart at 4 N m per rad/s: 8 N m to the slower wheel.
      {"viscous, 2 rad/s apart", 2, 100, DIFF_VISCOUS, 4, 25, 25, 10, 12, 458, 442},
  };
  for (const Case& c : cases) {
    auto car = Lifted();
    ASSERT_TRUE(car);
    AxleSetup& a = car->setup->axles[0];
    a.diffType = c.type;
    a.viscousStep = c.viscous;
    a.driveLock = c.driveLock;
    a.coastLock = c.coastLock;
    car->gear = c.gear;
    car->engine.clutchTorque = c.clutchTorque;
    Wheel& w1 = *car->tyreSpecs[0].left;
    Wheel& w2 = *car->tyreSpecs[0].right;
    w1.spinSpeed = c.spin1;
    w2.spinSpeed = c.spin2;
    car->StepDriveline(H, 0, DEFAULT_GRAVITY);
    EXPECT_NEAR(w1.wheelTorque, c.torque1, 0.01f) << c.what;
    EXPECT_NEAR(w2.wheelTorque, c.torque2, 0.01f) << c.what;
    // The undriven front axle gets nothing.
    EXPECT_EQ(car->tyreSpecs[1].left->wheelTorque, 0.0f) << c.what;
  }
}

TEST_F(DrivelineTest, FrontWheelsSteerAboutOneTurnCentre) {
  auto car = Lifted();
  ASSERT_TRUE(car);
  Wheel& left = *car->tyreSpecs[1].left;
  Wheel& right = *car->tyreSpecs[1].right;
  const float steer = 0.3f;
  const float wheelbase = car->wheelbase;
  ASSERT_GT(wheelbase, 1.0f);
  ASSERT_NE(left.lateralPosition, right.lateralPosition);
  for (float s : {steer, -steer}) {
    // Ackermann: each front wheel's axle passes through the point on the
    // rear axle's line wheelbase / tan(steer) from the centre line.
    car->setup->parallelSteer = 0;
    car->steerTarget = s;
    car->SetSteeringDirect();
    car->StepDriveline(H, 0, DEFAULT_GRAVITY);
    const float centre = wheelbase / std::tan(std::fabs(s));
    for (const Wheel* w : {&left, &right}) {
      const float a = std::fabs(w->steerAngle);
      ASSERT_GT(a, 0.0f);
      // The wheel nearer the centre of the turn sits less far from it.
      const float across = s > 0 ? centre + w->lateralPosition : centre - w->lateralPosition;
      EXPECT_NEAR(wheelbase / std::tan(a), across, 1e-3f) << s;
      EXPECT_EQ(w->steerAngle > 0, s > 0);
    }
    // Parallel steering: both at the steering angle.
    car->setup->parallelSteer = 100;
    car->StepDriveline(H, 0, DEFAULT_GRAVITY);
    EXPECT_FLOAT_EQ(left.steerAngle, s);
    EXPECT_FLOAT_EQ(right.steerAngle, s);
  }
  // The rear wheels never steer; toe turns every wheel by its side.
  car->setup->parallelSteer = 100;
  car->steerTarget = 0;
  car->SetSteeringDirect();
  for (Wheel& w : car->wheels) w.toe = 0.01f;
  car->StepDriveline(H, 0, DEFAULT_GRAVITY);
  for (const Wheel& w : car->wheels) EXPECT_FLOAT_EQ(w.steerAngle, 0.01f * w.side) << w.axle;
}

TEST_F(DrivelineTest, TheHandbrakeHoldsOnlyTheRearWheels) {
  auto car = Lifted();
  ASSERT_TRUE(car);
  car->gear = 1;  // no drive
  car->setup->brakeTorque = 2000.0f;
  car->handbrake = 1.0f;
  car->brake = 0.0f;
  for (Wheel& w : car->wheels) w.spinSpeed = 50.0f;
  car->StepDriveline(H, 0, DEFAULT_GRAVITY);
  for (const Wheel& w : car->wheels) {
    // With the pedal up every wheel still drags 0.1 N m; the rear ones
    // take the handbrake's 2000 N m as well.
    const float drag = w.axle == 0 ? 2000.1f : 0.1f;
    EXPECT_NEAR(w.spinSpeed, 50.0f - H * drag / w.inertia, 1e-4f) << w.axle;
  }
}

}  // namespace
}  // namespace qov
