#include "car/car.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "core/frame_clock.h"
#include "tests/car/car_fixture.h"
#include "tests/support/world_race_stand_in.h"
#include "world/track_queries.h"
#include "world/world_links.h"
#include "world/world_material.h"
#include "world/world_object.h"

namespace qov {
namespace {

// A world object that records the traces it is asked about.
class RecordingObject : public WorldObject {
 public:
  RecordingObject() : WorldObject(0, 0) {}
  int TestContact(const FixedVector&, const FixedVector&, ContactTrace& trace, uint32_t*, int32_t*,
                  int32_t*) override {
    // Only the address is kept; it later tells which of the car's probes were offered. The trace
    // is left as it came, and 0 is returned for no contact.
    seen.push_back(&trace);
    return 0;
  }
  bool Load(DataFile&, int) override { return true; }
  void GetPosition(FixedVector& p, float& h) const override { GetPlainPosition(p, h); }
  void SetPosition(const FixedVector& p, float) override { SetPlainPosition(p); }
  int GetType() const override { return 0; }
  void Build() override {}
  std::vector<const ContactTrace*> seen;
};

class CarTest : public testing::SampleCarTest {};

TEST(CarObjectTest, ConstructedAtRest) {
  Car car;
  EXPECT_EQ(car.GetKind(), BODY_CAR);
  EXPECT_EQ(car.mass, 1200.0f);
  EXPECT_EQ(car.controls[CTL_STEER], 0x8000);
  EXPECT_EQ(car.controls[CTL_GEAR], 255);
  EXPECT_EQ(car.controls[CTL_THROTTLE], 0);
  // Gear positions count neutral as 1 and first gear as 2.
  EXPECT_EQ(car.gear, 1);
  EXPECT_EQ(car.driveLayout, DRIVE_BOTH);
  EXPECT_EQ(car.wrongWay[0], 68);
  EXPECT_EQ(car.wrongWay[3], 0);
  EXPECT_EQ(car.viewPointCount, 1);
  EXPECT_EQ(car.viewPoints[3], (FloatVector{0, 0, 0.8f}));
  EXPECT_EQ(car.enginePosition, (FloatVector{0, 1.5f, 0}));
  EXPECT_EQ(car.tankPosition, (FloatVector{0, -1.5f, 0}));
  EXPECT_EQ(car.spareWheelPosition, (FloatVector{0, -2.0f, 0}));
  EXPECT_EQ(car.bestLap, -1);
  EXPECT_EQ(car.takeOver[0], 255);
  EXPECT_FLOAT_EQ(car.shiftTime, 0.6f);
  EXPECT_FLOAT_EQ(car.downShiftBlipTime, 0.2f);
  EXPECT_FLOAT_EQ(car.tractionConstants[1], 10.0f);
  EXPECT_TRUE(car.pathFollower);
  EXPECT_TRUE(car.rimOutline);
}

TEST(CarObjectTest, StoppedStateHasHysteresis) {
  struct Case {
    uint8_t stopped;
    float speed;
    uint8_t after;
    int changed;
  };
  // Between the two thresholds the old state stands: 1.0 leaves a moving car moving and a stopped
  // one stopped. The edges are pinned too: 0.8 is not yet slow enough to stop, while 1.2 is
  // already enough to start moving and 1.19 is not.
  const Case cases[] = {{0, 1.0f, 0, 0}, {1, 1.0f, 1, 0}, {0, 0.7f, 1, 1}, {1, 1.3f, 0, 1},
                        {0, 0.8f, 0, 0}, {1, 1.2f, 0, 1}, {1, 1.19f, 1, 0}};
  for (const Case& c : cases) {
    Car car;
    car.stopped = c.stopped;
    car.speed = c.speed;
    car.stepCounter = 77;
    EXPECT_EQ(car.UpdateStoppedState(), c.changed) << c.speed;
    EXPECT_EQ(car.stopped, c.after) << c.speed;
    if (c.changed && c.after) {
      EXPECT_EQ(car.stoppedStep, 77);
    }
  }
}

TEST(CarObjectTest, NearObjectsAreSixteenBelowTheCar) {
  Car car;
  car.radius = 2.0f;
  // The car's centre is at 1 m, so with its radius of 2 m it reaches up to 3 m. Object 0 has its
  // lowest point at 5 - 1 = 4 m and is left out. Of the other 19, objects 1 to 16 fill the list in
  // order and the last three are dropped.
  car.predictedPosition = {0, 0, 65536};
  std::vector<RecordingObject> objects(20);
  objects[0].sphereCentre = {0, 0, 5 * 65536};  // above the car's reach
  objects[0].sphereRadius = 65536;
  for (RecordingObject& o : objects) car.AddNearObject(&o);
  EXPECT_EQ(car.nearObjectCount, 16);
  EXPECT_EQ(car.nearObjects[0], &objects[1]);
  EXPECT_EQ(car.nearObjects[15], &objects[16]);
  car.ClearNearObjects();
  EXPECT_EQ(car.nearObjectCount, 0);
}

TEST(CarObjectTest, DistanceAndFuelAreReportedInParts) {
  Car car;
  car.beforeFirstLine = 0;
  car.displacement = {3000.0f, 0, 0};
  car.fuelUsedStep = 2.5f;
  car.MoveOrigin();
  EXPECT_EQ(car.stepDistance, 3000 * 65536);
  EXPECT_FLOAT_EQ(car.odometer, 3000.0f);
  // 2048 m and 192 hundredths of a litre go in one report; the rest waits.
  EXPECT_EQ(car.distanceToReport, 952 * 65536);
  // 2.5 litres are 250 hundredths, and 250 - 192 leaves 58.
  EXPECT_EQ(car.fuelToReport, 58 * 65536);
  EXPECT_EQ(car.position.x, 3000 * 65536);
  // Before the first crossing of the line the odometer does not run.
  Car early;
  early.displacement = {10.0f, 0, 0};
  early.MoveOrigin();
  EXPECT_EQ(early.odometer, 0.0f);
  EXPECT_EQ(early.distanceToReport, 10 * 65536);
  // A car out of play does not move.
  Car out;
  out.outOfPlay = 1;
  out.displacement = {10.0f, 0, 0};
  out.MoveOrigin();
  EXPECT_EQ(out.position.x, 0);
}

TEST(CarObjectTest, TheWeakestImpactMakesRoom) {
  Car car;
  for (int i = 0; i < MAX_DAMAGE_IMPACTS; ++i) {
    DamageImpact d;
    d.point = static_cast<uint8_t>(i);
    d.strength = static_cast<uint8_t>(i == 5 ? 10 : 20 + i);
    EXPECT_EQ(car.AddDamageImpact(d), 1);
  }
  DamageImpact weak;
  // This equals the weakest stored strength, in slot 5, and is refused: a newcomer has to be
  // stronger than the one it replaces.
  weak.strength = 10;
  EXPECT_EQ(car.AddDamageImpact(weak), 0);
  DamageImpact strong;
  strong.point = 99;
  strong.strength = 200;
  EXPECT_EQ(car.AddDamageImpact(strong), 1);
  EXPECT_EQ(car.impactCount, MAX_DAMAGE_IMPACTS);
  EXPECT_EQ(car.impacts[5].point, 6);  // the later ones moved down
  EXPECT_EQ(car.impacts[15].point, 99);
}

TEST(CarObjectTest, ImpactDirectionsPackFiveBitsAnAxis) {
  struct Case {
    FloatVector d;
    uint16_t packed;
    FloatVector back;
  };
  // Each component is multiplied by 15, rounded down and stored as a five-bit two's complement
  // number, x at bit 11, y at bit 6 and z at bit 1. So -1 becomes -15, stored as 17; 0.5 gives 7.5
  // and then 7; -0.25 gives -3.75 and then -4, stored as 28. Unpacking divides by 15, hence -4/15.
  const Case cases[] = {
      {{1, 0, 0}, 15 << 11, {1, 0, 0}},
      {{-1, 0.5f, -0.25f}, (17 << 11) | (7 << 6) | (28 << 1), {-1, 7.0f / 15, -4.0f / 15}},
      {{0, 0, -1}, 17 << 1, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DamageImpact::PackDirection(c.d), c.packed);
    FloatVector u = DamageImpact::UnpackDirection(c.packed);
    EXPECT_NEAR(u.x, c.back.x, 1e-6);
    EXPECT_NEAR(u.y, c.back.y, 1e-6);
    EXPECT_NEAR(u.z, c.back.z, 1e-6);
  }
  DamageImpact d;
  d.point = 3;
  d.strength = 200;
  d.direction = 0x1234;
  uint8_t bytes[4];
  d.Write(bytes);
  EXPECT_EQ(bytes[2], 0x34);
  DamageImpact back;
  back.Read(bytes);
  EXPECT_EQ(back.direction, 0x1234);
  EXPECT_EQ(back.strength, 200);
}

// A plane rising along y by 10 degrees through the origin.
const double SLOPE = 10.0 * 3.14159265358979 / 180.0;
// The probe runs from point - probe to point, and the fraction is measured back from its end.
// Starting 3 m above the plane and ending 1 m below it gives 1 / (3 + 1) = 0.25.
bool SlopeProbe(const FixedVector& point, const FixedVector& probe, ContactTrace& trace) {
  double n[3] = {0, -std::sin(SLOPE), std::cos(SLOPE)};
  auto height = [&](double x, double y, double z) { return n[0] * x + n[1] * y + n[2] * z; };
  double ex = point.x / 65536.0, ey = point.y / 65536.0, ez = point.z / 65536.0;
  double sx = ex - probe.x / 65536.0, sy = ey - probe.y / 65536.0, sz = ez - probe.z / 65536.0;
  double above = height(sx, sy, sz), below = height(ex, ey, ez);
  // Only a crossing from above counts, which also keeps the divisor below greater than zero.
  if (!(above > 0 && below <= 0)) return false;
  double f = -below / (above - below);
  trace.fraction = static_cast<int32_t>(std::lround(f * 65536));
  trace.hit = {static_cast<int32_t>(point.x - f * probe.x), static_cast<int32_t>(point.y - f * probe.y),
               static_cast<int32_t>(point.z - f * probe.z)};
  for (int i = 0; i < 3; ++i) trace.normal[i] = static_cast<float>(n[i]);
  return true;
}

TEST_F(CarTest, AResetOnASlopeFollowsTheGroundAndKeepsTheHeading) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  WorldRaceStandIn race;
  race.sessionRunning = true;
  UseWorldRaceStandIn(&race);
  UseWorldProbe(SlopeProbe);
  const float heading = 0.3f;
  // Searched from above, or near where the car is.
  car->SetPosition(10 * 65536, 20 * 65536, 0);
  car->velocity = {5, 5, 5};
  car->ResetAtPosition(heading, 1, 0);
  auto near = Load("VZA");
  ASSERT_TRUE(near);
  // At y = 20 m the slope is 20 * tan(10 degrees) = 3.53 m high, so this start lies about half a
  // metre under the surface. Both ways of searching must still end at the same spot.
  near->SetPosition(10 * 65536, 20 * 65536, 3 * 65536);
  near->ResetAtPosition(heading, 0, 0);
  EXPECT_EQ(near->position, car->position);
  // Both links are global and race is a local object, so they are put back before it goes out of
  // scope.
  UseWorldProbe(ProbeObjectGrid);
  UseWorldRaceStandIn(nullptr);
  const Matrix3& m = car->orientation;
  EXPECT_NEAR(m.m[0][2], 0.0, 1e-5);
  // The third column is the car's up axis, which has to match the slope's normal.
  EXPECT_NEAR(m.m[1][2], -std::sin(SLOPE), 1e-5);
  EXPECT_NEAR(m.m[2][2], std::cos(SLOPE), 1e-5);
  // The forward axis lies in the ground and points along the heading.
  EXPECT_NEAR(std::atan2(-m.m[0][1], m.m[1][1]), heading, 1e-5);
  EXPECT_NEAR(m.m[0][1] * m.m[0][2] + m.m[1][1] * m.m[1][2] + m.m[2][1] * m.m[2][2], 0.0, 1e-5);
  // At the ground's height under the car, lifted so no tyre is in it.
  float lift = 0;
  for (const Wheel& w : car->wheels) lift = std::max(lift, car->SpecOf(w).radius - w.restHeight);
  EXPECT_NEAR(car->position.z / 65536.0, 20 * std::tan(SLOPE) + 0.05 + lift, 2e-3);
  EXPECT_EQ(car->predictedPosition, car->position);
  EXPECT_EQ(car->velocity, (FloatVector{0, 0, 0}));
  EXPECT_EQ(car->stopped, 1);
  EXPECT_EQ(car->gear, 1);
  EXPECT_EQ(car->enabled, 1);
}

TEST_F(CarTest, ARemoteCarWithoutAPositionStaysOutOfThePhysics) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  car->drivenElsewhere = 1;
  // With -1 the reset keeps the car disabled. With 1 it enables the car and uses the state up,
  // leaving 0.
  car->remoteState = -1;
  car->ResetAtPosition(0, 0, 1);
  EXPECT_EQ(car->enabled, 0);
  EXPECT_EQ(car->reducedPhysics, 1);
  car->remoteState = 1;
  car->ResetAtPosition(0, 0, 1);
  EXPECT_EQ(car->enabled, 1);
  EXPECT_EQ(car->remoteState, 0);
}

TEST_F(CarTest, ReducedPhysicsTestsWhatTheCarNeeds) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  car->CollideFixed(0.01f);
  std::set<const ContactTrace*> body, ground, hub;
  for (const ContactPoint& c : car->contacts) body.insert(&c.trace);
  for (const Wheel& w : car->wheels) {
    ground.insert(&w.ground.trace);
    hub.insert(&w.hub.trace);
  }
  struct Counts {
    size_t body, ground, hub;
  };
  auto run = [&](uint8_t reduced, float up, int lane, int brokenRear) {
    car->reducedPhysics = reduced;
    car->orientation.m[2][2] = up;
    car->lane = lane;
    for (Wheel& w : car->wheels) w.damage[PART_STRUT] = (brokenRear && w.axle == 0) ? DAMAGE_BROKEN : DAMAGE_NONE;
    RecordingObject o;
    car->TestWorldObject(&o, 1, 1, 1);
    Counts n{0, 0, 0};
    for (const ContactTrace* t : o.seen) {
      n.body += body.count(t);
      n.ground += ground.count(t);
      n.hub += hub.count(t);
    }
    return n;
  };
  size_t rearPoints = 0;
  for (const ContactPoint& c : car->contacts) {
    // Points level with the centre of mass or exactly at y = 0 count among the low rear ones.
    if (!(c.bodyPoint.z > car->centreOfMass.z) && !(c.bodyPoint.y > 0)) ++rearPoints;
  }
  Counts full = run(0, 1, 3, 0);
  EXPECT_EQ(full.body, car->contacts.size());
  EXPECT_EQ(full.ground, 4u);
  EXPECT_EQ(full.hub, 4u);
  // Upright and away from the edge lane, a car in reduced physics tests just its four wheel-ground
  // probes. Each case below changes one condition: the edge lane adds the body, being upside down
  // swaps ground for body, and a broken rear strut adds the hubs and the low rear points.
  Counts onRoad = run(1, 1, 3, 0);
  EXPECT_EQ(onRoad.body, 0u);
  EXPECT_EQ(onRoad.ground, 4u);
  EXPECT_EQ(onRoad.hub, 0u);
  Counts edge = run(1, 1, 0, 0);
  EXPECT_EQ(edge.body, car->contacts.size());
  Counts upsideDown = run(1, -1, 3, 0);
  EXPECT_EQ(upsideDown.body, car->contacts.size());
  EXPECT_EQ(upsideDown.ground, 0u);
  Counts broken = run(1, 1, 3, 1);
  EXPECT_EQ(broken.body, rearPoints);
  EXPECT_EQ(broken.ground, 4u);
  EXPECT_EQ(broken.hub, 4u);
}

TEST_F(CarTest, AWheelsSurfaceKindIndexesTheGripTable) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  WorldMaterial material;
  struct Case {
    int32_t kind;
    int surface;
    float grip;  // of the sample hatch's road compound 5
  };
  // A kind from the world file outside the 17 of the table counts as no
  // surface object.
  for (Case c : {Case{0, 0, 1.05f}, Case{16, 16, 1.05f}, Case{3, 3, 0.6f}, Case{17, 13, 0.1f}, Case{-3, 13, 0.1f},
                 Case{1 << 30, 13, 0.1f}}) {
    // Kinds 0 and 16 are the ends of the valid range. Values past either end must become 13 before
    // they index the table, or the lookup would read outside it.
    material.surfaceKind = c.kind;
    Wheel& w = car->wheels[0];
    w.ground.trace.fraction = 1000;
    w.ground.trace.material = &material;
    car->EndContacts();
    EXPECT_EQ(w.surfaceType, c.surface) << c.kind;
    EXPECT_EQ(w.groundContact, 1);
    EXPECT_FLOAT_EQ(w.ground.grip, c.grip);
  }
}

TEST_F(CarTest, WheelProbesHangBelowTheWheels) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  car->SetPosition(0, 0, 0);
  // With the car at the origin and unrotated, body and world coordinates agree, so the wheel
  // positions below compare directly with the probes.
  car->orientation = car->predictedOrientation = IdentityMatrix3();
  car->CollideFixed(0.01f);
  for (const Wheel& w : car->wheels) {
    const TyreSpec& t = car->SpecOf(w);
    // One metre straight down, ending the detail distance below the tyre's
    // lowest point.
    EXPECT_EQ(w.ground.trace.probe, (FixedVector{0, 0, -65536}));
    FloatVector bottom = w.pivot + w.centreOffset;
    EXPECT_NEAR(w.ground.trace.point.z / 65536.0, bottom.z - t.detailDistance / 65536.0, 1e-4);
    // The hub probe points out of the wheel's side.
    EXPECT_EQ(w.hub.trace.probe.x > 0, w.side > 0);
  }
}

TEST_F(CarTest, RepairAndANewRace) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  car->contacts[0].bodyPoint.x += 0.1f;
  car->engine.health = 0.3f;
  DamageImpact d;
  d.strength = 100;
  car->AddDamageImpact(d);
  car->wheels[2].damage[PART_STEERING] = DAMAGE_BENT;
  car->wheels[2].toe = 0.2f;
  car->bestLap = 5000;
  car->fuel = 20;
  car->ResetRaceState(100);
  EXPECT_EQ(car->impactCount, 0);
  EXPECT_EQ(car->contacts[0].bodyPoint, car->restPoints[0]);
  EXPECT_EQ(car->engine.health, 1.0f);
  EXPECT_EQ(car->wheels[2].damage[PART_STEERING], DAMAGE_NONE);
  // Set-up toe 9 means straight ahead and each step is 0.1 degrees, so a value of 10 would give
  // about 0.00175 radians.
  EXPECT_NEAR(car->wheels[2].toe, (car->setup->axles[1].toe - 9) * 0.1 * 3.14159265 / 180, 1e-7);
  EXPECT_EQ(car->bestLap, -1);
  EXPECT_EQ(car->fuel, 0.0f);
  EXPECT_EQ(car->timingDisplayState, 2);
  EXPECT_EQ(car->takeOver[1], 255);
}

TEST_F(CarTest, RunToTimeCatchesUpAtMostATenthOfASecond) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  int steps = car->stepCounter;
  FrameGameMs = 30;
  car->RunToTime();
  EXPECT_EQ(car->stepCounter - steps, 3);
  // One step covers 10 ms, so 30 ms gave 3. These 500 ms are cut to 100 ms, which adds 10 and
  // makes 13.
  FrameGameMs = 500;
  car->RunToTime();
  EXPECT_EQ(car->stepCounter - steps, 13);
  // The frame time is global, so it is cleared for whatever test runs next.
  FrameGameMs = 0;
  EXPECT_TRUE(std::isfinite(car->velocity.z));
}

}  // namespace
}  // namespace qov
