// The fuel an engine burns: a litre for every 9 MJ it gives (1.111e-7
// litres per joule), summed over the sub-steps of each step and taken from
// the tank at the step's end.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/car/driving_fixture.h"

namespace qov {
namespace {

class FuelUseTest : public testing::DrivingTest {};

TEST_F(FuelUseTest, ALitreForEveryNineMegajoulesTheEngineGives) {
  struct Case {
    const char* what;
    float throttle;
    int gear;  // 0: as the automatic gears leave it (neutral at rest)
    // How far one step's fuel may stand from its last sub-step's power: an
    // idling engine keeps its power, an accelerating one changes it by
    // about 1 % a step.
    float stepTolerance;
  };
  const Case cases[] = {
      {"idling", 0, 0, 0.001f},
      {"full throttle in first gear", 1, 2, 0.005f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto car = Ready("VZA");
    ASSERT_TRUE(car);
    if (c.gear) car->gear = car->targetGear = c.gear;
    Drive(*car, c.throttle, 0);
    Step(*car, 100);
    // Five centilitres in the tank, so that the float holds each step's few
    // microlitres to the last of them.
    car->fuel = 0.05f;
    const float start = car->fuel;
    double used = 0, energy = 0;
    for (int t = 0; t < 100; ++t) {
      Step(*car);
      ASSERT_GT(car->enginePower, 0.0f) << t;
      const double joules = car->enginePower * 0.01;  // the step's 0.01 s
      EXPECT_NEAR(car->fuelUsedStep, joules * 1.111e-7, joules * 1.111e-7 * c.stepTolerance) << t;
      used += car->fuelUsedStep;
      energy += joules;
    }
    // Over a second the sub-steps' changes of power even out.
    EXPECT_NEAR(used, energy * 1.111e-7, energy * 1.111e-7 * 0.005);
    // The tank loses what the steps used, each step rounded to the float's
    // last bit at that level.
    const double lastBit = std::nextafter(start, 1.0f) - start;
    EXPECT_NEAR(start - car->fuel, used, 100 * lastBit);
  }
}

}  // namespace
}  // namespace qov
