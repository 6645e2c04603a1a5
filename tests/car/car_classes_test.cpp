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
  // The sample coupe (index 1) made a car of this class; for the karts'
  // engines of 100 to 250 cc the junior single-seater (index 11).
  const int base = carClass >= CLASS_HIRE_KART && carClass <= CLASS_KART_250 ? 11 : 1;
  auto car = LoadChanged(base, [&](content::CarDefinitionData& d) { d.carClass = carClass; });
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
  double travelled = 0;
  FixedVector before = car->position;
  for (int t = 0; t < STEPS; ++t) {
    // Put back on the road's centre line, facing along it, when in 10 s
    // it has got no more than 3 m further (against a barrier, or on its
    // roof): the driver knows no reverse.
    if (t % 1000 == 999) {
      if (Length(MetresBetween(car->position, before)) < 3.0f) {
        const PathNode& node = track.drivingPath->nodes[static_cast<size_t>(driver.node())];
        car->SetPosition(node.position.x, node.position.y, node.position.z);
        car->ResetAtPosition(std::atan2(-node.direction.x, node.direction.y), 1, 0);
        car->pathFollower->FindPosition(car->position, false);
        car->engine.Start();
      }
      before = car->position;
    }
    driver.Drive(*car);
    // Abuse on top of the driving: locked brakes, the handbrake, the
    // clutch kicked, shifts by hand with and without the gearbox, the
    // engine stopped and started, the driving helps switched about.
    const int phase = t % 3000;
    if (phase > 2500 && phase < 2600) car->controls[CTL_BRAKE] = 65535;
    car->controls[CTL_HANDBRAKE] = phase > 1200 && phase < 1260 ? 65535 : 0;
    car->controls[CTL_CLUTCH] = phase > 400 && phase < 430 ? 65535 : 0;
    car->controls[CTL_SHIFT_DOWN] = phase > 1800 && phase < 1805;
    car->controls[CTL_SHIFT_UP] = phase > 1900 && phase < 1905;
    // A car left in neutral goes back into first: below neutral on a
    // gearbox without reverse, above it otherwise.
    if (phase == 2100 && car->gear <= 1) {
      car->controls[GetCarClass(carClass).noReverse ? CTL_SHIFT_DOWN : CTL_SHIFT_UP] = 1;
    }
    if (phase == 2150 && car->gear <= 1) car->controls[CTL_SHIFT_UP] = 1;
    if (phase == 2000) car->autoGears = !car->autoGears;
    if (phase == 2200 && t % 9000 == 2200) car->controls[CTL_IGNITION] = 1;
    if (phase == 2300 && t % 9000 == 2300) car->controls[CTL_IGNITION] = 1;
    if (phase == 100) {
      car->tractionHelp = !car->tractionHelp;
      car->brakeHelp = !car->tractionHelp;
    }
    Step(*car);
    ASSERT_TRUE(testing::CarStateFinite(*car)) << "step " << t;
    travelled += car->speed * 0.01;
  }
  // It drove all the while (at 1 m/s at least on average), still in play.
  EXPECT_EQ(car->outOfPlay, 0);
  EXPECT_GT(travelled, STEPS * 0.01);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, CarClassRowTest, ::testing::Range(0, CAR_CLASS_COUNT));

}  // namespace
}  // namespace qov
