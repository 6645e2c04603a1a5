// A car of every class row driven hard for a long time: every value of its
// state stays a number. The same car body and set-up take each class's
// engine limits, drive layout and gearbox.
#include <gtest/gtest.h>

#include <cmath>

#include "car/car_class.h"
#include "tests/car/driving_fixture.h"
#include "tests/support/path_driver.h"
#include "tests/car/test_ground.h"
#include "world/path_follower.h"

namespace qov {
namespace {

// 100000 steps (1000 s of driving) take a few seconds at release speed;
// under the sanitizers a fifth of them keeps the test run short.
#if defined(__SANITIZE_ADDRESS__)
constexpr int STEPS = 20000;
#else
constexpr int STEPS = 100000;
#endif

class CarClassRowTest : public testing::DrivingTest, public ::testing::WithParamInterface<int> {};

TEST_P(CarClassRowTest, DrivenHardEveryValueStaysANumber) {
  const int carClass = GetParam();
  TrackWorld track;
  ASSERT_TRUE(testing::LoadTrack(track, "DQ1", "DQ", 1));
  // The sample coupe (index 1), made a car of this class.
  auto car = LoadChanged(1, [&](content::CarDefinitionData& d) { d.carClass = carClass; });
  ASSERT_TRUE(car);
  ASSERT_EQ(car->carClass, carClass);
  FixedVector start;
  float heading = 0;
  track.GetStartPosition(start, heading, 0, true, nullptr);
  car->fuel = car->tankCapacity;
  car->UpdateMassProperties();
  car->SetPosition(start.x, start.y, start.z);
  car->ResetAtPosition(heading, 1, 0);
  car->pathFollower->FindPosition(car->position, false);
  car->engine.Start();
  car->autoClutch = 1;
  car->gear = car->targetGear = 2;
  testing::PathDriver driver(*track.drivingPath, 6.0f);
  for (int t = 0; t < STEPS; ++t) {
    driver.Drive(*car);
    // Abuse on top of the driving: locked brakes, the handbrake, the
    // clutch kicked, shifts by hand with and without the gearbox, the
    // engine stopped and started, the driving helps switched about.
    const int phase = t % 3000;
    if (phase > 2500 && phase < 2600) car->controls[CTL_BRAKE] = 65535;
    if (phase > 1200 && phase < 1260) car->controls[CTL_HANDBRAKE] = 65535;
    if (phase > 400 && phase < 430) car->controls[CTL_CLUTCH] = 65535;
    car->controls[CTL_SHIFT_DOWN] = phase > 1800 && phase < 1805;
    car->controls[CTL_SHIFT_UP] = phase > 1900 && phase < 1905;
    if (phase == 2000) car->autoGears = !car->autoGears;
    if (phase == 2200 && t % 9000 == 2200) car->controls[CTL_IGNITION] = 1;
    if (phase == 2300 && t % 9000 == 2300) car->controls[CTL_IGNITION] = 1;
    if (phase == 100) {
      car->tractionHelp = !car->tractionHelp;
      car->brakeHelp = !car->tractionHelp;
    }
    Step(*car);
    ASSERT_TRUE(testing::CarStateFinite(*car)) << "step " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryClass, CarClassRowTest, ::testing::Range(0, CAR_CLASS_COUNT));

}  // namespace
}  // namespace qov
