// The air on the car: lift and drag of each element worked out by hand for
// air from ahead, from aside and from behind, wings that hand their
// vertical force to the wheels, and the step that stays a number at the
// strongest coefficients a definition may hold.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/car/driving_fixture.h"

namespace qov {
namespace {

class CarAeroTest : public testing::DrivingTest {};

TEST_F(CarAeroTest, LiftAndDragOfEachElementByHand) {
  // The body element: lift -0.5 (down), drag 0.3 with the air from ahead
  // and 0.9 from elsewhere, at (0, 0.2, 0.3) m; a rear wing, lift -1.2 and
  // drag 0.2, hands its vertical force to the wheels. L = s lift v^2 and
  // D = ((0.3 - 0.9) s + 0.9) v^2 along the air, s the squared cosine of
  // the air's angle from ahead (0 from behind).
  AeroElement body;
  body.flags = AERO_ACTIVE;
  body.lift = -0.5f;
  body.onAxisDrag = 0.3f;
  body.offAxisDrag = 0.9f;
  body.position = {0, 0.2f, 0.3f};
  AeroElement wing;
  wing.flags = AERO_ACTIVE | AERO_TO_REAR_WHEELS;
  wing.lift = -1.2f;
  wing.onAxisDrag = wing.offAxisDrag = 0.2f;
  wing.position = {0, -2, 0.8f};
  AeroElement idle = body;
  idle.flags = 0;  // inactive: nothing at all
  const FloatVector east{1, 0, 0}, north{0, 1, 0}, west{-1, 0, 0};
  struct Case {
    const char* what;
    FloatVector facing, velocity, wind;  // m/s
    bool withWing;
    FloatVector force, torque, wingVertical;  // N, N m; world axes
  };
  const Case cases[] = {
      // v^2 1600, s 1: L -800, D 480. Torque (0, 0.2, 0.3) x (0, -480,
      // -800) = (-160 + 144, 0, 0).
      {"from ahead at 40 m/s", north, {0, 40, 0}, {}, false, {0, -480, -800}, {-16, 0, 0}, {}},
      // The same air: 30 m/s into a 10 m/s head wind.
      {"into a head wind", north, {0, 30, 0}, {0, -10, 0}, false, {0, -480, -800}, {-16, 0, 0}, {}},
      // Facing east: the lever turns with the car, (0.2, 0, 0.3) x
      // (-480, 0, -800) = (0, -144 + 160, 0).
      {"facing east", east, {40, 0, 0}, {}, false, {-480, 0, -800}, {0, 16, 0}, {}},
      // v^2 1800 at 45 degrees, s 0.5: L -450; D ((0.3 - 0.9) x 0.5 +
      // 0.9) x 1800 = 1080 along (0.7071, 0.7071, 0). Torque (0.2 x -450 +
      // 0.3 x 763.6753, -0.3 x 763.6753, 0.2 x 763.6753).
      {"45 degrees from ahead", north, {30, 30, 0}, {}, false, {-763.6753f, -763.6753f, -450},
       {139.1026f, -229.1026f, 152.7351f}, {}},
      // From behind: no lift, all off-axis drag, 0.9 x 900 = 810 forwards;
      // torque (-0.3 x 810, 0, 0).
      {"reversing at 30 m/s", north, {0, -30, 0}, {}, false, {0, 810, 0}, {-243, 0, 0}, {}},
      // Still air on the car: nothing.
      {"carried by the wind", west, {-5, 0, 0}, {-5, 0, 0}, false, {}, {}, {}},
      // The wing at 40 m/s: lift -1920 to the wheels, its drag 320 on the
      // body at (0, -2, 0.8): torque (0.8 x 320, 0, 0) more.
      {"with a wing", north, {0, 40, 0}, {}, true, {0, -800, -800}, {240, 0, 0}, {0, 0, -1920}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto car = Load("VZA");
    ASSERT_TRUE(car);
    const FloatVector up{0, 0, 1};
    const FloatVector right = Cross(c.facing, up);
    for (int i = 0; i < 3; ++i) {
      car->orientation.m[i][0] = (&right.x)[i];
      car->orientation.m[i][1] = (&c.facing.x)[i];
      car->orientation.m[i][2] = (&up.x)[i];
    }
    car->velocity = c.velocity;
    car->wind = c.wind;
    for (AeroElement& e : car->aero) e = idle;
    car->aero[3] = body;
    if (c.withWing) car->aero[0] = wing;
    car->StepAerodynamics();
    auto near = [](const FloatVector& a, const FloatVector& b, const char* what) {
      EXPECT_NEAR(a.x, b.x, 0.01f) << what;
      EXPECT_NEAR(a.y, b.y, 0.01f) << what;
      EXPECT_NEAR(a.z, b.z, 0.01f) << what;
    };
    near(car->aeroForce, c.force, "force");
    near(car->aeroTorque, c.torque, "torque");
    near(car->aero[0].verticalPart, c.wingVertical, "the wing's share for the wheels");
    EXPECT_EQ(car->aero[1].force, FloatVector()) << "an inactive element";
  }
}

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
