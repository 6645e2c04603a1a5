// The tyre's grip: the two slip curves against the cubics they are made
// of, where a leaning tyre's crown meets the ground, the steering column's
// pull in the two physics modes and from the two axles, and the tread that
// sliding wears away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "car/tyre_slip_curve.h"
#include "tests/car/driving_fixture.h"
#include "world/physics_world.h"

namespace qov {
namespace {

// The Hermite cubic from p0 (slope s0) to p1 (slope s1) on 0..1, from its
// four basis functions.
double Hermite(double p0, double p1, double s0, double s1, double t) {
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * s0 + (-2 * t3 + 3 * t2) * p1 + (t3 - t2) * s1;
}

TEST(TyreSlipCurveTest, SamplesFollowTheRiseAndTheFall) {
  BuildTyreSlipCurves();
  struct Case {
    const char* what;
    int index;
    double a, b, c, d, e, f;
  };
  // Tarmac: up at slope 2 to 1.0 at 1.25 (flat there), down to 0.9 at
  // 2.1875. Loose: up at 1.5 to 0.85 at 8/3, on to 1.0 at 14/3.
  const Case cases[] = {{"tarmac", 0, 2.0, 1.25, 0.0, 1.0, 1.75 * 1.25, 0.9},
                        {"loose", 1, 1.5, 4.0 / 1.5, 0.15, 0.85, 1.75 * 4.0 / 1.5, 1.0}};
  for (const Case& c : cases) {
    const TyreSlipCurve& curve = TyreSlipCurves[c.index];
    EXPECT_FLOAT_EQ(curve.peakSlip, static_cast<float>(c.b)) << c.what;
    EXPECT_FLOAT_EQ(curve.range, static_cast<float>(c.e)) << c.what;
    EXPECT_FLOAT_EQ(curve.shape, static_cast<float>(c.a * c.b)) << c.what;
    EXPECT_FLOAT_EQ(curve.step, static_cast<float>(c.e / 64)) << c.what;
    for (int k = 1; k <= SLIP_CURVE_SAMPLES; ++k) {
      const double x = k * c.e / 64;
      const double want = x < c.b ? Hermite(0, c.d, c.a, c.b * c.c, x / c.b)
                                  : Hermite(c.d, c.f, c.c * (c.e - c.b), 0, (x - c.b) / (c.e - c.b));
      EXPECT_NEAR(curve.samples[k - 1], want, 2e-5) << c.what << " sample " << k;
    }
    EXPECT_NEAR(curve.samples[63], c.f, 1e-5) << c.what;
    // Lookup: a straight line to the first sample, between samples, and
    // the last sample past the range.
    EXPECT_FLOAT_EQ(curve.Lookup(curve.step * 0.5f), curve.samples[0] * 0.5f) << c.what;
    EXPECT_NEAR(curve.Lookup(curve.step * 10.25f), curve.samples[9] * 0.75f + curve.samples[10] * 0.25f, 1e-6)
        << c.what;
    EXPECT_FLOAT_EQ(curve.Lookup(curve.range * 3.0f), curve.samples[63]) << c.what;
  }
}

class TyreGripTest : public testing::DrivingTest {};

TEST_F(TyreGripTest, OnlyTheFullPhysicsPullsTheSteering) {
  for (int reduced : {0, 1}) {
    auto car = Ready("VZA");
    ASSERT_TRUE(car);
    car->reducedPhysics = static_cast<uint8_t>(reduced);
    car->gear = car->targetGear = 2;
    float largest = 0;
    for (int t = 0; t < 400; ++t) {
      Drive(*car, 0.4f, 0, t > 200 ? 0.5f : 0.0f);
      Step(*car);
      largest = std::max(largest, std::fabs(car->aligningTorqueTotal));
    }
    if (reduced) {
      EXPECT_EQ(largest, 0.0f);
    } else {
      EXPECT_GT(largest, 1.0f);
    }
  }
}

// One wheel of a sample car over level ground at the origin, its ground
// contact set by hand: the contact step alone, with no world and no car
// step around it. The wheel is upright in its rolling direction (+y) and
// leans by `camberDegrees` about it; its centre is 1 cm below the
// surface, at rest, with new tyres and no tread deflection.
class WheelOnGroundTest : public testing::SampleCarTest {
 protected:
  static constexpr float DT = 0.0005f;  // one of the 20 sub-steps
  const FloatVector pivot{0, 0, -0.01f};

  Wheel Standing(Car& car, int axle, float camberDegrees) {
    Wheel w;
    for (const Wheel& each : car.wheels) {
      if (each.axle == axle) w = each;
    }
    w.axle = axle;
    w.ResetTemperatures(car.SpecOf(w), false);
    const float lean = camberDegrees * 3.14159265f / 180.0f;
    w.camberAxis = {std::cos(lean), 0, std::sin(lean)};
    w.steeringAxis = {0, 0, 1};
    w.centreOffset = {};
    w.steerAngle = w.rotationAngle = w.angleStep = w.spinSpeed = 0;
    w.lateralDeflection = w.longitudinalDeflection = w.tyreDeflection = 0;
    w.treadDeflection = {};
    w.flat = 0;
    w.surfaceType = 0;
    w.groundContact = 1;
    w.hubContactActive = 0;
    w.ground = WheelContact();
    w.ground.stepNormal = {0, 0, 1};
    w.ground.stepGrip = 1;
    w.previousCentre = pivot;
    return w;
  }

  static Matrix3 Level() {
    Matrix3 r;
    r.m[0][0] = r.m[1][1] = r.m[2][2] = 1;
    return r;
  }

  // One sub-step of full physics of the wheel with tyre `spec`; the
  // steering torque it adds to `torque`.
  void Step(Wheel& w, const TyreSpec& spec, const Car& car, float* torque) {
    FloatVector axleForce{};
    w.StepContact(spec, Level(), pivot, 0.1f, torque, DT, 1.0f / DT, DEFAULT_GRAVITY, car, axleForce);
  }
};

TEST_F(WheelOnGroundTest, TheCrownShrinksPastSixtyDegreesOfCamber) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  // The crown offset is crown radius x (e n - d l - n), with d the sine of
  // the camber and e its cosine; here n = +z and l = +x, so it is
  // crown x (-d, 0, e - 1). It is held to the half width (0.1 m) across
  // the tread, then scaled by (1 - d) / (1 - 0.866) once d passes 0.866
  // (60 degrees), so that a tyre on its side touches at its centre plane.
  // Worked by hand:
  struct Case {
    float degrees, crown;
    double x, z;  // the offset from the wheel centre to the contact centre, m
    double d;     // the camber sine the wheel keeps for its displays
  };
  const Case cases[] = {
      // d 0.5, e 0.8660254: the whole offset.
      {30, 0.05f, -0.025, -0.00669873, 0.5},
      // d 0.8571673, e 0.5150381: still below 0.866.
      {59, 0.05f, -0.04285837, -0.02424810, 0.8571673},
      // d 0.8746197, e 0.4848096: factor 0.1253803 / 0.134 = 0.9356738.
      {61, 0.05f, -0.04091794, -0.02410251, 0.8746197},
      // d 0.9659258, e 0.2588190: factor 0.0340742 / 0.134 = 0.2542849.
      {75, 0.05f, -0.01228102, -0.00942356, 0.9659258},
      // d 0.9396926: 0.15 x d = 0.1409539 passes the half width, so first
      // x 0.1 / 0.1409539 = 0.7094518, then x 0.0603074 / 0.134 = 0.4500551.
      {70, 0.15f, -0.04500551, -0.03151320, 0.9396926},
  };
  for (const Case& c : cases) {
    TyreSpec& spec = car->tyreSpecs[1];
    spec.crownRadius = c.crown;
    spec.width = 0.2f;
    Wheel w = Standing(*car, 1, c.degrees);
    float torque = 0;
    Step(w, spec, *car, &torque);
    ASSERT_GT(w.contactWidth, 0.0f) << c.degrees;
    // At rest the tread has not moved, so the contact position is the
    // contact centre pushed out to the surface along n: its x is the
    // offset's. The depth is measured from the contact centre: with new
    // tread (0.03 x radius) it is the centre's 1 cm under the surface less
    // the offset's z.
    EXPECT_EQ(w.lateralDeflection, 0.0f) << c.degrees;
    EXPECT_NEAR(w.contactPosition.x - pivot.x, c.x, 2e-6) << c.degrees;
    EXPECT_NEAR(w.tyreDeflection, -pivot.z - c.z, 2e-6) << c.degrees;
    EXPECT_NEAR(w.camberSine, c.d, 1e-6) << c.degrees;
  }
}

TEST_F(WheelOnGroundTest, OnlyTheFrontAxlePullsTheSteering) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  // The same wheel and tyre marked as either axle, leaning 5 degrees, its
  // centre moved 2 mm sideways and 0.5 mm forwards since the last
  // sub-step (slow enough for the holding tread): the tread deflects and
  // pulls with a lever about the steering axis.
  float torque[2] = {};
  FloatVector force[2];
  for (int axle : {0, 1}) {
    Wheel w = Standing(*car, 1, 5);
    w.axle = axle;
    w.previousCentre = pivot - FloatVector{0.002f, 0.0005f, 0};
    torque[axle] = 3.0f;  // what the other wheels added before
    Step(w, car->tyreSpecs[1], *car, &torque[axle]);
    force[axle] = w.force;
  }
  // Both tyres push alike; only the front one's pull reaches the column.
  EXPECT_EQ(force[0].x, force[1].x);
  EXPECT_EQ(force[0].y, force[1].y);
  EXPECT_GT(std::fabs(force[0].x), 1.0f);
  EXPECT_EQ(torque[0], 3.0f);
  EXPECT_GT(std::fabs(torque[1] - 3.0f), 0.01f);
}

TEST_F(WheelOnGroundTest, SlidingWearsTheTreadByTheCompoundsRate) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  // The wheel's centre moves 5 cm sideways in one sub-step: far past what
  // the holding tread takes, so it slides the rest of the way. The work
  // of friction, force x sliding distance, is shared by the zones by their
  // loads and wears each by the compound's rate in metres per joule.
  constexpr float MOVE = 0.05f;
  struct Case {
    const char* what;
    int compound;
    int surface;      // 4: gravel, loose
    bool elsewhere;   // a car driven on another computer
    double rate;      // m of tread per J of friction work
  };
  const Case cases[] = {
      {"compound 0 on tarmac", 0, 0, false, 3.5e-8}, {"compound 1", 1, 0, false, 3.0e-8},
      {"compound 2", 2, 0, false, 2.5e-8},           {"compound 3", 3, 0, false, 2.0e-8},
      {"compound 4", 4, 0, false, 1.5e-8},           {"compound 5", 5, 0, false, 1.0e-8},
      {"compound 6", 6, 0, false, 2.0e-8},           {"compound 7", 7, 0, false, 1.0e-8},
      // Loose ground gives dirt, not wear; another computer's car keeps
      // the tread its packets give.
      {"compound 0 on gravel", 0, 4, false, 0},      {"driven elsewhere", 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TyreSpec& spec = car->tyreSpecs[1];
    spec.compound = c.compound;
    car->drivenElsewhere = c.elsewhere ? 1 : 0;
    Wheel w = Standing(*car, 1, 0);
    w.surfaceType = c.surface;
    w.previousCentre = pivot - FloatVector{MOVE, 0, 0};
    const Wheel before = w;
    float torque = 0;
    Step(w, spec, *car, &torque);
    ASSERT_GT(w.frictionLimit, 0.0f);
    // The tread held at the limit: what is left of the move slid.
    ASSERT_LT(std::fabs(w.lateralDeflection), MOVE);
    const double work = w.frictionLimit * (MOVE - std::fabs(w.lateralDeflection));
    const double loads = w.zoneLoad[0] + w.zoneLoad[1] + w.zoneLoad[2];
    ASSERT_GT(loads, 0.0);
    int worn = 0;
    for (int g = 0; g < TREAD_SEGMENTS; ++g) {
      for (int z = 0; z < TREAD_ZONES; ++z) {
        const double lost = before.segments[g].zones[z].thickness - w.segments[g].zones[z].thickness;
        if (lost != 0) ++worn;
        if (g != 0 || c.rate == 0) {
          EXPECT_EQ(lost, 0.0) << "segment " << g << " zone " << z;
          continue;
        }
        // Segment 0 is on the ground: the wheel has not turned.
        const double expected = w.zoneLoad[z] / loads * work * c.rate;
        EXPECT_NEAR(lost, expected, expected * 0.002 + 1e-12) << "zone " << z;
      }
    }
    if (c.rate > 0) {
      EXPECT_GT(worn, 0);
    }
  }
  car->drivenElsewhere = 0;
}

// A wheel lying flat on the ground (its axle along the ground's normal)
// has no rolling direction to take a contact from: it carries nothing and
// the car's body points take its weight, with every value a number. One
// degree short of flat it still touches at the centre of its tread.
TEST_F(WheelOnGroundTest, AWheelLyingFlatCarriesNothing) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  struct Case {
    float degrees;
    bool touches;
  } cases[] = {{89, true}, {90, false}};
  for (const Case& c : cases) {
    Wheel w = Standing(*car, 1, c.degrees);
    float torque = 0;
    Step(w, car->tyreSpecs[1], *car, &torque);
    EXPECT_EQ(w.contactWidth > 0.0f, c.touches) << c.degrees;
    EXPECT_EQ(w.load > 0.0f, c.touches) << c.degrees;
    EXPECT_TRUE(std::isfinite(w.force.x) && std::isfinite(w.force.y) && std::isfinite(w.force.z)) << c.degrees;
    EXPECT_TRUE(std::isfinite(torque)) << c.degrees;
  }
}

// A tyre's radial stiffness is its stiffness factor times its pressure,
// and never less than 1000 N/m: a flat tyre runs at a tenth of its set
// pressure, and a flat one set to nothing would have no spring at all,
// while the tread's deflection divides by it.
TEST_F(WheelOnGroundTest, TheRadialStiffnessNeverFallsBelow1000NPerMetre) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  const TyreSpec& spec = car->tyreSpecs[1];
  struct Case {
    const char* what;
    float setPressure;  // Pa
    float k;            // N/m
  } cases[] = {
      // 200 kPa run flat: 20 kPa.
      {"flat at 200 kPa", 200000.0f, spec.stiffnessFactor * 20000.0f},
      {"flat at nothing", 0.0f, 1000.0f},
  };
  for (const Case& c : cases) {
    Wheel w = Standing(*car, 1, 0);
    w.flat = 1;
    w.setPressure = c.setPressure;
    float torque = 0;
    Step(w, spec, *car, &torque);
    EXPECT_FLOAT_EQ(w.cache.k, std::max(c.k, 1000.0f)) << c.what;
    EXPECT_TRUE(std::isfinite(w.force.z) && std::isfinite(w.tyreDeflection)) << c.what;
  }
}

// A strut of no strength (a wheel beyond its axle's share of the car)
// takes no damage: measured against nothing, any load would break it at
// once. The same load bends a strut of 1 N.
TEST_F(WheelOnGroundTest, AStrutOfNoStrengthTakesNoDamage) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  struct Case {
    float strength;  // N
    bool bends;
  } cases[] = {{0.0f, false}, {1.0f, true}};
  for (const Case& c : cases) {
    Wheel w = Standing(*car, 1, 0);
    w.strutStrength = c.strength;
    float torque = 0;
    for (int i = 0; i < 20; i++) Step(w, car->tyreSpecs[1], *car, &torque);
    ASSERT_GT(w.load, 1.0f) << c.strength;
    EXPECT_EQ(w.strutBend > 0.0f, c.bends) << c.strength;
    EXPECT_EQ(w.damage[PART_STRUT] != DAMAGE_NONE, c.bends) << c.strength;
    EXPECT_TRUE(std::isfinite(w.strutBend)) << c.strength;
  }
}

// A sliding tyre wears its tread and heats the tread's surface only on a
// firm surface (tarmac, kind 0); on a loose one (gravel, kind 2) the same
// slide neither wears nor heats it: the ground gives way under it.
TEST_F(WheelOnGroundTest, TreadWearsAndHeatsFromSlidingOnFirmGroundOnly) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  struct Case {
    const char* what;
    int surface;
    bool wears;
  } cases[] = {{"tarmac", 0, true}, {"gravel", 2, false}};
  for (const Case& c : cases) {
    Wheel w = Standing(*car, 1, 0);
    w.surfaceType = static_cast<uint8_t>(c.surface);
    w.ground.stepGrip = 1;
    const TreadSegment before = w.segments[0];
    float torque = 0;
    // Sliding sideways at 10 m/s: 5 mm a sub-step, far past what the tread
    // holds.
    for (int i = 0; i < 20; i++) {
      w.previousCentre = pivot - FloatVector{0.005f, 0, 0};
      Step(w, car->tyreSpecs[1], *car, &torque);
    }
    ASSERT_GT(w.load, 1.0f) << c.what;
    const TreadSegment& after = w.segments[0];
    for (int z = 0; z < 3; z++) {
      EXPECT_EQ(after.zones[z].thickness < before.zones[z].thickness, c.wears) << c.what << " zone " << z;
      EXPECT_EQ(after.zones[z].surfaceEnergy > before.zones[z].surfaceEnergy, c.wears) << c.what << " zone " << z;
    }
  }
}

}  // namespace
}  // namespace qov
