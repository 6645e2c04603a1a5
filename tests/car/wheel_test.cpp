#include "car/wheel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "car/tyre_spec.h"

namespace qov {
namespace {

constexpr float R = 0.3f;     // tyre radius
constexpr float HUB = 0.04f;  // hub offset

TyreSpec& Mounts(TyreSpec& t, int type) {
  t.suspensionType = type;
  t.radius = R;
  t.hubOffset = HUB;
  t.lowerArmLength = 0.4f;
  t.upperArmLength = 0.3f;
  t.hubHeight = 0.12f;
  t.uprightAngle = 0.0f;
  return t;
}

// A right or left wheel with its mounts as the set-up leaves them.
Wheel Mounted(int type, float side) {
  Wheel w;
  w.Init();
  w.suspensionType = type;
  w.side = side;
  w.restPosition = {0.7f * side, 1.2f, 0.3f};
  w.restHeight = 0.25f;
  w.suspensionAxis = {0, 0, 1};
  // Swinging arm: pivot at the centre line, strut top above it.
  // Wishbones: arms level, the upper shorter, the upright 0.24 m.
  w.lowerPivot = {0.3f * side, 1.2f, 0.1f};
  w.upperPivot = {0.4f * side, 1.2f, 0.34f};
  w.strutTop = {0.6f * side, 1.2f, 0.6f};
  float angle = 1.5707963f * side;
  w.armCos = std::cos(angle);
  w.armSin = std::sin(angle);
  FloatVector other = type == 3 ? w.strutTop : w.upperPivot;
  w.instantReference = {other.x - w.lowerPivot.x, 0, other.z - w.lowerPivot.z};
  return w;
}

float PlaneDistance(const FloatVector& a, const FloatVector& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(WheelGeometryTest, RigidAndSliders) {
  TyreSpec tyre;
  for (float travel : {0.0f, 0.04f, -0.02f}) {
    Wheel rigid = Mounted(0, 1);
    rigid.travel = travel;
    rigid.UpdateGeometry(Mounts(tyre, 0));
    EXPECT_EQ(rigid.pivot, (FloatVector{0.7f, 1.2f, 0.25f}));
    for (int type : {1, 2, 5}) {
      Wheel w = Mounted(type, 1);
      w.suspensionAxis = {0.1f, 0.0f, 0.99498744f};
      w.travel = travel;
      w.strutBend = 0.01f;
      w.UpdateGeometry(Mounts(tyre, type));
      float d = travel + 0.01f;
      EXPECT_FLOAT_EQ(w.pivot.x, 0.7f + 0.1f * d) << type;
      EXPECT_FLOAT_EQ(w.pivot.z, 0.25f + 0.99498744f * d) << type;
    }
  }
}

TEST(WheelGeometryTest, SwingingArm) {
  TyreSpec tyre;
  Mounts(tyre, 3);
  // At rest: the arm's end at (0.7, 0.1), the strut from there to the top
  // at (0.6, 0.6): steering axis (-0.196116, 0, 0.980581); the pivot the
  // hub height along it.
  Wheel w = Mounted(3, 1);
  w.UpdateGeometry(tyre);
  EXPECT_NEAR(w.steeringAxis.x, -0.196116, 1e-5);
  EXPECT_NEAR(w.steeringAxis.z, 0.980581, 1e-5);
  EXPECT_NEAR(w.pivot.x, 0.7 - 0.12 * 0.196116, 1e-5);
  EXPECT_NEAR(w.pivot.z, 0.1 + 0.12 * 0.980581, 1e-5);
  for (float side : {1.0f, -1.0f}) {
    for (float travel : {-0.03f, 0.0f, 0.05f, 0.1f}) {
      SCOPED_TRACE(travel);
      Wheel m = Mounted(3, side);
      m.travel = travel;
      m.lowerArmDamage = 0.02f;
      m.UpdateGeometry(tyre);
      // The arm's end keeps its (damaged) length from the pivot and turns
      // by travel / length.
      FloatVector end = m.pivot - m.steeringAxis * tyre.hubHeight;
      EXPECT_NEAR(PlaneDistance(end, m.lowerPivot), 0.38, 1e-5);
      EXPECT_NEAR(std::atan2(end.z - 0.1f, (end.x - m.lowerPivot.x) * side), travel / 0.38f, 1e-5);
      EXPECT_NEAR(Length(m.steeringAxis), 1.0, 1e-5);
      EXPECT_NEAR(Length(m.camberAxis), 1.0, 1e-5);
      EXPECT_NEAR(Length(m.suspensionAxis), 1.0, 1e-5);
      // Rising travel lifts the wheel.
      EXPECT_GT(m.suspensionAxis.z, 0.5f);
    }
  }
}

TEST(WheelGeometryTest, WishboneKeepsBothArmsAndTheUpright) {
  TyreSpec tyre;
  Mounts(tyre, 4);
  for (float side : {1.0f, -1.0f}) {
    Wheel w = Mounted(4, side);
    w.UpdateGeometry(tyre);
    // At rest the upright stands straight between (0.7, 0.1) and (0.7, 0.34).
    EXPECT_NEAR(w.pivot.x, 0.7 * side, 1e-5);
    EXPECT_NEAR(w.pivot.z, 0.22, 1e-5);
    EXPECT_NEAR(w.steeringAxis.x, 0.0, 1e-5);
    EXPECT_NEAR(w.steeringAxis.z, 1.0, 1e-5);
    EXPECT_NEAR(w.camberAxis.x, 1.0, 1e-5);
    EXPECT_NEAR(w.centreOffset.x, HUB * side, 1e-5);
    EXPECT_NEAR(w.centreOffset.z, -R, 1e-5);
    EXPECT_NEAR(w.suspensionAxis.z, 1.0, 1e-5);
    for (float travel : {-0.04f, 0.02f, 0.06f, 0.1f}) {
      SCOPED_TRACE(travel);
      Wheel m = Mounted(4, side);
      m.travel = travel;
      m.upperArmDamage = 0.01f;
      m.UpdateGeometry(tyre);
      FloatVector lower = m.pivot - m.steeringAxis * tyre.hubHeight;
      FloatVector upper = m.pivot + m.steeringAxis * tyre.hubHeight;
      EXPECT_NEAR(PlaneDistance(lower, m.lowerPivot), 0.4, 1e-5);
      EXPECT_NEAR(PlaneDistance(upper, m.upperPivot), 0.29, 1e-5);
      EXPECT_NEAR(PlaneDistance(upper, lower), 0.24, 1e-5);
      EXPECT_NEAR(Length(m.camberAxis), 1.0, 1e-5);
      EXPECT_NEAR(Length(m.suspensionAxis), 1.0, 1e-5);
      // The shorter upper arm tilts the top of the wheel in as it rises:
      // the axle's outer end (+x on the right, -x on the left) goes up.
      if (travel > 0.0f) {
        EXPECT_GT(m.camberAxis.z * side, 0.0f);
      }
    }
  }
}

TEST(WheelGeometryTest, UnknownTypesAndImpossibleArmsChangeNothing) {
  TyreSpec tyre;
  Mounts(tyre, 6);
  Wheel w = Mounted(6, 1);
  w.pivot = {1, 2, 3};
  w.travel = 0.05f;
  w.UpdateGeometry(tyre);
  EXPECT_EQ(w.pivot, (FloatVector{1, 2, 3}));
  // An arm damaged to nothing, and an upper arm that cannot reach.
  Mounts(tyre, 3);
  Wheel broken = Mounted(3, 1);
  broken.pivot = {1, 2, 3};
  broken.lowerArmDamage = 0.4f;
  broken.UpdateGeometry(tyre);
  EXPECT_EQ(broken.pivot, (FloatVector{1, 2, 3}));
  Mounts(tyre, 4);
  tyre.upperArmLength = 0.05f;
  Wheel reach = Mounted(4, 1);
  reach.pivot = {1, 2, 3};
  reach.UpdateGeometry(tyre);
  EXPECT_EQ(reach.pivot, (FloatVector{1, 2, 3}));
  // The shortest arm that still swings is 0.1 mm: one damaged to 0.05 mm
  // is as good as gone, one of 0.2 mm still places the wheel.
  Mounts(tyre, 3);
  for (float left : {0.00005f, 0.0002f}) {
    Wheel shortArm = Mounted(3, 1);
    shortArm.pivot = {1, 2, 3};
    shortArm.lowerArmDamage = tyre.lowerArmLength - left;
    shortArm.UpdateGeometry(tyre);
    EXPECT_EQ(shortArm.pivot == (FloatVector{1, 2, 3}), left < 0.0001f) << left;
    EXPECT_TRUE(std::isfinite(shortArm.pivot.x) && std::isfinite(shortArm.pivot.z)) << left;
  }
}

TEST(WheelTest, NeedsTyresByWearAndLimit) {
  struct Case {
    float limit;
    uint8_t wear[3];
    uint8_t flat;
    bool needs;
  };
  const Case cases[] = {
      {100, {7, 7, 1}, 0, false}, {100, {7, 0, 7}, 0, true}, {100, {7, 7, 7}, 1, true},
      // round(50 x 0.07) = 4 (the half goes to the even neighbour).
      {50, {7, 5, 7}, 0, false},  {50, {7, 4, 7}, 0, true},  {0, {7, 7, 7}, 0, true},
      {0, {7, 7, 7}, 0, true},
  };
  for (const Case& c : cases) {
    Wheel w;
    w.Init();
    for (int i = 0; i < 3; ++i) w.wearDisplay[i] = c.wear[i];
    w.flat = c.flat;
    EXPECT_EQ(w.NeedsTyres(c.limit), c.needs) << c.limit;
  }
}

TEST(WheelTest, NewTyresStartNearTheirIdealTemperature) {
  struct Case {
    int compound;
    double ideal;  // C
    uint8_t display;
  };
  // Ideal less 20 K, not below 293.15 K; 63 steps over 180 K (3.5 goes
  // to the even 4).
  const Case cases[] = {{5, 50, 4}, {7, 40, 0}, {3, 100, 21}, {1, 80, 14}};
  for (const Case& c : cases) {
    TyreSpec tyre;
    tyre.compound = c.compound;
    tyre.radius = 0.3f;
    tyre.zoneArea = 0.003f;
    tyre.sidewallArea = 0.01f;
    tyre.rimVolume = 0.0001f;
    Wheel w;
    w.Init();
    w.airMass = 0.02f;
    w.ResetTemperatures(tyre, false);
    for (uint8_t b : w.temperatureDisplay) EXPECT_EQ(b, c.display) << c.compound;
    EXPECT_EQ(w.wearDisplay[2], 7);
    double t = std::max(293.15, c.ideal - 20.0 + 273.15);
    EXPECT_NEAR(w.segments[15].zones[1].thickness, 0.009, 1e-7);
    EXPECT_NEAR(w.segments[15].zones[1].treadEnergy, t * 0.003 * 0.009 * 910 * 2000, 1e-2);
    EXPECT_NEAR(w.airHeat, t * 0.02 * 1005, 1e-2);
    EXPECT_NEAR(w.rimHeat, t * 0.0001 * 1000 * 2700, 1e-2);
  }
}

TEST(WheelTest, HeldHeatPacksForOneSegmentAndBack) {
  Wheel w;
  w.Init();
  w.segments[0].zones[2].treadEnergy = 100.0f;
  w.segments[0].sidewallEnergy[1] = 20.0f;
  w.segments[0].dirt = 0.1f;
  w.PackHeld();
  EXPECT_EQ(w.segments[0].zones[2].treadEnergy, 1600.0f);
  EXPECT_EQ(w.segments[0].sidewallEnergy[1], 320.0f);
  w.UnpackHeld();
  for (const TreadSegment& s : w.segments) {
    EXPECT_EQ(s.zones[2].treadEnergy, 100.0f);
    EXPECT_EQ(s.dirt, 0.1f);
  }
}

TEST(WheelTest, ClearWearRestoresTheDefinition) {
  Wheel w;
  w.Init();
  w.definitionPosition = {0.7f, 1.2f, 0.3f};
  w.restPosition = {0.6f, 1.0f, 0.2f};
  w.damage[PART_LOWER_ARM] = DAMAGE_BROKEN;
  w.strutBend = 0.01f;
  w.flat = 1;
  w.ClearWear();
  EXPECT_EQ(w.restPosition, w.definitionPosition);
  EXPECT_EQ(w.damage[PART_LOWER_ARM], DAMAGE_NONE);
  EXPECT_EQ(w.strutBend, 0.0f);
  EXPECT_EQ(w.flat, 0);
  w.springRate = 30000;
  w.BreakSuspension();
  EXPECT_EQ(w.damage[PART_STRUT], DAMAGE_BROKEN);
  EXPECT_EQ(w.springRate, 0.0f);
}

}  // namespace
}  // namespace qov
