// The air on the car at the strongest coefficients a definition may hold:
// the step stays a number whichever way the air meets the car.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/car/driving_fixture.h"

namespace qov {
namespace {

class CarAeroTest : public testing::DrivingTest {};

TEST_F(CarAeroTest, TheLargestCoefficientsKeepTheCarInOneStep) {
  struct Case {
    const char* what;
    content::AeroData body;  // lift, drag, off-axis drag (kg/m)
    FloatVector velocity;    // m/s; the car faces +y
  };
  const Case cases[] = {
      {"lift up, driving ahead", {10.0f, 0.36f, 0.9f}, {0, 60, 0}},
      {"lift down, driving ahead", {-10.0f, 0.36f, 0.9f}, {0, 60, 0}},
      {"drag, driving ahead", {0.05f, 10.0f, 10.0f}, {0, 60, 0}},
      {"off-axis drag, sliding sideways", {0.05f, 0.36f, 10.0f}, {30, 0, 0}},
      {"off-axis drag, reversing", {0.05f, 0.36f, 10.0f}, {0, -30, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // QW3, the lightest road car, takes the air's force hardest.
    ASSERT_TRUE(LoadChanged(8, [&](content::CarDefinitionData& d) { d.aero[3] = c.body; }));
    auto car = Ready("QW3", -20, 50);
    ASSERT_TRUE(car);
    car->velocity = c.velocity;
    for (int t = 0; t < 150; ++t) {
      Step(*car);
      ASSERT_TRUE(testing::CarStateFinite(*car)) << "step " << t;
    }
  }
}

}  // namespace
}  // namespace qov
