// The car step on the test pad: gears, clutch, pedals and steering from
// the controls, the shift sequence, the handbrake latch, the pit limiter's
// taper and the fuel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "car/car_class.h"
#include "core/car_tables.h"
#include "tests/car/car_figures.h"
#include "tests/car/driving_fixture.h"

namespace qov {
namespace {

class CarStepTest : public testing::DrivingTest {};

TEST_F(CarStepTest, AutomaticGearsLaunchThroughTheGears) {
  auto car = Ready("VZA");
  ASSERT_TRUE(car);
  car->controls[CTL_SHIFT_UP] = 1;  // into first
  Step(*car);
  car->controls[CTL_SHIFT_UP] = 0;
  int highest = car->gear;
  float to100 = 0;
  for (int t = 0; t < 3000; ++t) {
    Drive(*car, 1, 0);
    Step(*car);
    highest = std::max(highest, car->gear);
    if (to100 == 0 && car->speed >= 100 / 3.6f) to100 = t * 0.01f;
  }
  EXPECT_GE(highest, 5);  // fourth gear at least
  // Inside the hatch's real-world band (tests/car/car_figures.cpp, for the
  // car with a driver and half a tank), scaled by the mass this car has
  // without the driver and with a full tank: a run limited by power takes
  // time in proportion to the mass it moves.
  const testing::FigureBand* band = testing::BandOf("VZA");
  ASSERT_NE(band, nullptr);
  const float roadTestMass = car->mass + 70.0f - car->tankCapacity * 0.5f * 0.74f;
  EXPECT_GE(to100, band->to100[0] * car->mass / roadTestMass);
  EXPECT_LE(to100, band->to100[1] * car->mass / roadTestMass);
}

TEST_F(CarStepTest, TheAutomaticGearboxShiftsUpOnceTheClutchHoldsAgain) {
  // The single-seater: a shift of 0.1 s, after which the engine flares
  // past the wheels' speed while the clutch closes. Without the up-shift
  // throttle cut the flare used to look like revs for the next gear, and
  // it went from third to sixth in half a second.
  auto car = Ready("WQ6");
  ASSERT_TRUE(car);
  ASSERT_EQ(car->upShiftCut, 0);
  car->gear = car->targetGear = 2;
  float engaged = 0;
  int upShifts = 0;
  testing::Launcher driver;  // no wheelspin in first, flat out from second
  for (int t = 0; t < 1500 && car->gear < car->gearCount - 1; ++t) {
    driver.Drive(*car);
    if (car->gear > 2) Drive(*car, 1, 0);
    const int gear = car->gear;
    const bool steady = car->gear == car->targetGear;
    const float engine = car->engine.speed, wheels = car->WheelDrivenEngineSpeed(car->gear);
    Step(*car);
    if (steady && car->targetGear == gear + 1) {
      ++upShifts;
      EXPECT_LT(engine - wheels, 0.02f * engine) << "shift from position " << gear << " with the clutch slipping";
      // After each shift the engine drops by the ratio step (at least 11 %
      // here) and takes a while to climb back past its power peak: more
      // than 0.2 s even with the tyres spun up by the flare (shifting on
      // the flare, each gear lasted 0.1 s).
      EXPECT_GT(t * 0.01f - engaged, 0.2f) << "position " << gear << " held " << t * 0.01f - engaged << " s";
    }
    if (car->gear != gear && car->gear != 1) engaged = t * 0.01f;
  }
  EXPECT_EQ(car->gear, car->gearCount - 1);
  EXPECT_EQ(upShifts, car->gearCount - 3);  // first to top, one gear at a time
}

TEST_F(CarStepTest, TheGearboxWaitsForAnEngineFlaringPastItsWheels) {
  // Third gear, the clutch closed, the engine near its rev limit and so
  // well past its power peak: fourth gives more power, so up, but not
  // while the engine still turns a tenth faster than the wheels it
  // drives (the flare after a shift), only once the clutch holds it.
  auto car = Ready("WQ6");
  ASSERT_TRUE(car);
  car->gear = car->targetGear = 4;
  car->engine.clutchEngagement = 1.0f;
  const float w = 0.95f * car->engine.revLimit;
  ASSERT_GT(w, car->engine.maxPowerSpeed);
  car->engine.speed = w;
  auto wheelsAt = [&](float engine) {
    for (Wheel& wheel : car->wheels) {
      wheel.groundContact = 1;
      wheel.combinedSlip = 0;
      if (wheel.driven) wheel.spinSpeed = engine / car->GearRatio(car->gear);  // one driven axle
    }
  };
  wheelsAt(w / 1.1f);
  EXPECT_NEAR(car->WheelDrivenEngineSpeed(car->gear), w / 1.1f, w * 1e-5f);
  EXPECT_EQ(car->DecideGearChange(), 0);
  wheelsAt(w);
  EXPECT_EQ(car->DecideGearChange(), 2);
}

// Sequential shifting by hand, the car moving in third.
class ShiftTest : public CarStepTest {
 protected:
  std::unique_ptr<Car> InThird() {
    auto car = Ready("VZA");
    if (!car) return nullptr;
    car->autoGears = 0;
    car->controls[CTL_GEAR] = 255;
    car->gear = car->targetGear = 2;
    for (int t = 0; t < 2000 && car->gear < 4; ++t) {
      Drive(*car, 1, 0);
      car->controls[CTL_SHIFT_UP] = t % 100 == 99 && car->engine.speed > 500.0f;
      Step(*car);
    }
    car->controls[CTL_SHIFT_UP] = 0;
    Step(*car);
    return car;
  }
};

TEST_F(ShiftTest, PressingBothShiftInputsCancels) {
  auto car = InThird();
  ASSERT_TRUE(car);
  ASSERT_EQ(car->gear, 4);
  car->controls[CTL_SHIFT_UP] = car->controls[CTL_SHIFT_DOWN] = 1;
  Drive(*car, 0.5f, 0);
  for (int t = 0; t < 50; ++t) {
    Step(*car);
    EXPECT_EQ(car->targetGear, 4);
  }
  EXPECT_EQ(car->gear, 4);
  // Held, neither moves the target; released and pressed again, each does.
  car->controls[CTL_SHIFT_UP] = car->controls[CTL_SHIFT_DOWN] = 0;
  Step(*car);
  car->controls[CTL_SHIFT_DOWN] = 1;
  Step(*car);
  EXPECT_EQ(car->targetGear, 3);
}

TEST_F(ShiftTest, ThirdToSecondPassesNeutralAndEngagesAtMatchingRevs) {
  auto car = InThird();
  ASSERT_TRUE(car);
  ASSERT_EQ(car->gear, 4);
  // By hand, the clutch pedal up: second engages from neutral only once
  // the engine turns within 2 % of what the wheels give in second.
  car->autoClutch = 0;
  car->controls[CTL_CLUTCH] = 0;
  Drive(*car, 0.3f, 0);
  Step(*car, 50);  // the clutch closed again
  ASSERT_EQ(car->gear, 4);
  ASSERT_GT(car->engine.clutchEngagement, 0.99f);
  car->controls[CTL_SHIFT_DOWN] = 1;
  bool neutral = false;
  float mismatch = 1.0f;
  for (int steps = 0; steps < 500 && car->gear != 3; ++steps) {
    // Blip the throttle in neutral to bring the engine up.
    Drive(*car, car->gear == 1 ? 0.4f : 0.0f, 0);
    float w = 0;
    for (const Wheel& wheel : car->wheels) {
      if (wheel.driven) w += wheel.spinSpeed;
    }
    w /= static_cast<float>(car->drivenWheelCount);
    const float engine = car->engine.speed;
    mismatch = std::fabs((engine - car->gearRatios[3] * car->finalDrive * w) / engine);
    Step(*car);
    car->controls[CTL_SHIFT_DOWN] = 0;
    ASSERT_TRUE(car->gear == 4 || car->gear == 1 || car->gear == 3) << car->gear;
    if (car->gear == 1) neutral = true;
  }
  EXPECT_TRUE(neutral);
  ASSERT_EQ(car->gear, 3) << "second never engaged";
  // The engine and the wheels as the step found them when it engaged.
  EXPECT_LT(mismatch, 0.02f);
}

TEST_F(CarStepTest, AnEngineWithoutAnIdleSpeedLaunchesOnTheSlippingClutch) {
  // The GT class has no idle speed, so no idle governor and no anti-stall,
  // but the automatic clutch still lets the engine run up to two thirds of
  // its peak-torque speed (at full throttle) before it takes the car.
  auto car = Ready("JEP");
  ASSERT_TRUE(car);
  ASSERT_EQ(car->engine.idleSpeed, 0.0f);
  car->gear = car->targetGear = 2;  // first
  // At rest with no throttle the clutch has no slip band: nothing may
  // come out of it but numbers.
  for (int t = 0; t < 50; ++t) {
    Drive(*car, 0, 0);
    Step(*car);
  }
  ASSERT_TRUE(testing::CarStateFinite(*car));
  const float revs = 0.666f * car->engine.maxNetTorqueSpeed;
  float highest = 0, slipping = 0;
  for (int t = 0; t < 100; ++t) {
    Drive(*car, 1, 0);
    Step(*car);
    ASSERT_TRUE(testing::CarStateFinite(*car)) << "step " << t;
    highest = std::max(highest, car->engine.speed);
    if (car->engine.speed > car->WheelDrivenEngineSpeed(car->gear) + 10.0f) slipping += 0.01f;
  }
  // The engine ran well ahead of its wheels while the clutch slipped (a
  // clutch held closed from standstill ties it to them), reached the
  // speed the clutch slips it up to, and the car got away.
  EXPECT_GT(slipping, 0.1f);
  EXPECT_GT(highest, 0.8f * revs);
  EXPECT_GT(car->speed, 3.0f);
}

TEST_F(CarStepTest, TheHandbrakeLatchesOnlyWhenStoppedInNeutral) {
  auto car = Ready("VZA");
  ASSERT_TRUE(car);
  Step(*car, 100);  // settled and stopped
  ASSERT_TRUE(car->stopped);
  car->gear = car->targetGear = 1;
  car->autoGears = 0;
  car->controls[CTL_HANDBRAKE] = 65535;
  Step(*car);
  EXPECT_EQ(car->handbrake, 1.0f);
  car->controls[CTL_HANDBRAKE] = 0;
  Step(*car, 10);
  EXPECT_EQ(car->handbrake, 1.0f);  // latched
  // In gear it follows the lever.
  car->gear = car->targetGear = 2;
  car->controls[CTL_HANDBRAKE] = 32768;
  Step(*car);
  EXPECT_NEAR(car->handbrake, 32768.0f / 65535.0f, 1e-6f);
}

TEST_F(CarStepTest, ThePitLimiterHoldsEightyKilometresAnHour) {
  // The taper starts an eighth below the limit (70 km/h) and the throttle
  // is shut at it.
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    auto car = Ready(CarCodes[i]);
    ASSERT_TRUE(car);
    // A GT car: a formula car's first gear spins its wheels at full throttle.
    if (car->carClass != CLASS_GT) continue;
    car->gear = car->targetGear = 2;
    car->pitLimiterKmh = 80;
    float top = 0;
    for (int t = 0; t < 2000; ++t) {
      Drive(*car, 0.6f, 0);
      Step(*car);
      top = std::max(top, car->speed * 3.6f);
      if (car->speed * 3.6f > 80.0f) {
        EXPECT_EQ(car->engine.throttle, 0.0f) << CarCodes[i] << " step " << t;
      }
    }
    EXPECT_GT(top, 72.0f) << CarCodes[i];
    EXPECT_LT(top, 82.0f) << CarCodes[i];
    // Held in the taper: the pedal's 0.6 times 1 - (v - L + L / 8) / (L / 8).
    const float limit = 80.0f / 3.6f, band = limit * 0.125f;
    EXPECT_NEAR(car->engine.throttle, 0.6f * (1.0f - (car->speed - limit + band) / band), 0.02f) << CarCodes[i];
    return;
  }
  FAIL() << "no sample car has a pit limiter";
}

TEST_F(CarStepTest, AnEmptyTankStopsTheEngine) {
  auto car = Ready("VZA");
  ASSERT_TRUE(car);
  Step(*car, 10);
  ASSERT_TRUE(car->engine.running);
  car->fuel = 0;
  Drive(*car, 1, 0);
  Step(*car);
  EXPECT_FALSE(car->engine.running);
  EXPECT_EQ(car->fuel, 0.0f);
}

}  // namespace
}  // namespace qov
