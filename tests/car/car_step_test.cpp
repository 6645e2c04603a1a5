// The car step on the test pad: gears, clutch, pedals and steering from
// the controls, the shift sequence, the handbrake latch, the pit limiter's
// taper and the fuel.
#include <gtest/gtest.h>

#include <cmath>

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
  EXPECT_GT(to100, 6.0f);
  EXPECT_LT(to100, 14.0f);
}

}  // namespace
}  // namespace qov
