// A car on a graded road: put on the slope it stands on its wheels; it
// holds with its brakes where the tyres' grip allows and slides down
// beyond it; free in neutral it rolls down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/car/driving_fixture.h"
#include "tests/car/test_ground.h"

namespace qov {
namespace {

constexpr float G = 9.81f;  // m/s², the gravity the steps are given
constexpr float START_Y = 100;       // m along the pad
constexpr float START_HEIGHT = 30;   // m of the road there

class SlopeTest : public testing::DrivingTest {
 protected:
  // The car facing uphill at START_Y on a pad of `grade`, in neutral with
  // the automatic gears off. The road stands at START_HEIGHT there, inside
  // the heights the world finds ground at from above.
  std::unique_ptr<Car> OnSlope(float grade) {
    testing::GroundShape shape;
    shape.grade = grade;
    shape.length = 2 * START_Y;
    shape.baseHeight = START_HEIGHT - START_Y * grade;
    base = shape.baseHeight;
    slope = grade;
    if (!testing::LoadTestGround(pad, shape)) return nullptr;
    auto car = Ready("VZA", 0, START_Y);
    if (!car) return nullptr;
    car->autoGears = 0;
    car->controls[CTL_GEAR] = 255;
    car->gear = car->targetGear = 1;
    return car;
  }
  // Metres of the car's reference point above the road under it.
  float AboveRoad(const Car& car) const {
    const float y = static_cast<float>(car.position.y) / 65536.0f;
    return static_cast<float>(car.position.z) / 65536.0f - (base + y * slope);
  }
  static float Y(const Car& car) { return static_cast<float>(car.position.y) / 65536.0f; }
  // The cosine of the angle between the car's up axis and the road's
  // normal (0, -grade, 1) / sqrt(1 + grade²).
  float UpAlongNormal(const Car& car) const {
    const Matrix3& m = car.orientation;
    return (-slope * m.m[1][2] + m.m[2][2]) / std::sqrt(1 + slope * slope);
  }

  TrackWorld pad;
  float base = 0, slope = 0;
};

TEST_F(SlopeTest, PutOnAGradeItStandsOnItsWheelsAlongTheSlope) {
  for (float grade : {0.1f, 0.5f, 1.0f, 1.4f}) {
    SCOPED_TRACE("grade " + std::to_string(grade));
    auto car = OnSlope(grade);
    ASSERT_TRUE(car);
    // Just above the road, square to it: within 0.5 degrees.
    EXPECT_GT(AboveRoad(*car), 0.0f);
    EXPECT_LT(AboveRoad(*car), 1.0f);
    EXPECT_GT(UpAlongNormal(*car), std::cos(0.5f * 3.14159265f / 180));
    car->controls[CTL_HANDBRAKE] = 65535;
    Drive(*car, 0, 1);
    // It settles onto its wheels as on the level: no wheel is thrown off
    // the road, and it rises no higher than it was put.
    const float put = AboveRoad(*car);
    int wheelsOff = 0;
    float highest = put;
    for (int t = 0; t < 100; ++t) {
      Step(*car);
      if (t < 10) continue;  // the fall onto the springs
      for (const Wheel& w : car->wheels) wheelsOff += w.groundContact ? 0 : 1;
      highest = std::max(highest, AboveRoad(*car));
    }
    EXPECT_EQ(wheelsOff, 0);
    EXPECT_LT(highest, put + 0.01f);
    // Settled on its springs: within 2 degrees of the normal, the body
    // no lower than on the level pad (its reference point stays above
    // the road).
    EXPECT_EQ(car->outOfPlay, 0);
    EXPECT_GT(AboveRoad(*car), 0.0f);
    EXPECT_LT(AboveRoad(*car), 1.0f);
    EXPECT_GT(UpAlongNormal(*car), std::cos(2 * 3.14159265f / 180));
  }
}

// Holding means still after a second to settle: under a centimetre moved
// in the next three. Sliding means moving down the slope, faster at 2 s
// than at 1 s, yet slower than with no grip at all (g sin(angle) along the
// slope, so half g sin cos t² along y), and still on the road.
TEST_F(SlopeTest, BrakesHoldUpToTheTyresGripThenItSlidesDown) {
  struct Case {
    float grade;
    bool handbrake, footBrake;
    bool holds;
  };
  const Case cases[] = {
      {0.15f, true, false, true},   // 8.5 degrees, a steep street: the handbrake alone
      {0.3f, true, false, true},    // 16.7 degrees: the handbrake alone
      {0.6f, true, true, true},     // 31 degrees: every wheel braked
      {0.9f, true, false, false},   // 42 degrees: the rear wheels alone cannot
      {1.4f, true, true, false},    // 54 degrees: beyond the tyres' grip
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("grade " + std::to_string(c.grade) + (c.footBrake ? " both brakes" : " handbrake"));
    auto car = OnSlope(c.grade);
    ASSERT_TRUE(car);
    car->controls[CTL_HANDBRAKE] = c.handbrake ? 65535 : 0;
    Drive(*car, 0, c.footBrake ? 1.0f : 0.0f);
    const float y0 = Y(*car);
    Step(*car, 100);
    const float y1 = Y(*car), v1 = car->velocity.y;
    if (c.holds) {
      Step(*car, 300);
      EXPECT_LT(std::fabs(Y(*car) - y1), 0.01f);
      EXPECT_LT(std::fabs(car->velocity.y), 0.01f);
    } else {
      Step(*car, 100);
      const float angle = std::atan(c.grade);
      const float dy = Y(*car) - y0;
      EXPECT_LT(dy, -0.5f);
      EXPECT_LT(car->velocity.y, v1);  // faster down the slope
      EXPECT_GT(dy, -0.5f * G * std::sin(angle) * std::cos(angle) * 2 * 2);
      EXPECT_EQ(car->outOfPlay, 0);
      EXPECT_LT(AboveRoad(*car), 1.0f);
      EXPECT_GT(AboveRoad(*car), 0.0f);
      for (const Wheel& w : car->wheels) EXPECT_TRUE(w.groundContact) << "wheel " << w.axle << " side " << w.side;
    }
  }
}

TEST_F(SlopeTest, UnbrakedInNeutralItRollsDown) {
  // 0.15 rise per metre: g sin(angle) = 9.81 x 0.1483 = 1.455 m/s² down
  // the slope, 2.91 m/s after 2 s; rolling drag and the wheels' inertia
  // take a little of it.
  auto car = OnSlope(0.15f);
  ASSERT_TRUE(car);
  Drive(*car, 0, 0);
  Step(*car, 200);
  const float down = -car->velocity.y / std::cos(std::atan(0.15f));
  EXPECT_GT(down, 0.8f * 2.91f);
  EXPECT_LT(down, 2.91f);
  // Rolling, not sliding: every wheel turns at the road speed.
  for (const Wheel& w : car->wheels) {
    EXPECT_NEAR(std::fabs(w.spinSpeed) * car->SpecOf(w).radius, down, 0.05f * down) << "wheel " << w.axle;
  }
}

}  // namespace
}  // namespace qov
