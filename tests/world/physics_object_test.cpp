// Rigid bodies: mass properties of a shell, the hull and ground-plane
// tests, the contact forces of one point, a free point through a step, a
// box coming to rest on the ground, sticking and slipping on slopes, and
// collision cylinders.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/world/body_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/layout_object.h"
#include "world/physics_object.h"
#include "world/world.h"

namespace qov {
namespace {

using testing::BodyValues;
using testing::CubeShape;
using testing::M;

FixedVector At(double x, double y, double z) {
  return {static_cast<int32_t>(std::lround(x * M)), static_cast<int32_t>(std::lround(y * M)),
          static_cast<int32_t>(std::lround(z * M))};
}

class BodyTest : public testing::WorldTest {};

TEST_F(BodyTest, MassPropertiesOfAClosedUnitCubeShell) {
  PhysicsObject body;
  body.Init(1, 1, nullptr);
  CollisionShape shape = CubeShape(1.0f, {1, 2, 3});
  ASSERT_TRUE(body.TakeShape(shape));
  EXPECT_TRUE(shape.points.empty() && shape.triangles.empty());
  ASSERT_TRUE(body.ComputeMassProperties(2.0f));
  // Six unit faces at 2 kg/m^2; a hollow cube of mass m and side a has
  // I = 5 m a^2 / 18 about every axis through its centre.
  EXPECT_NEAR(body.mass, 12.0f, 1e-5);
  EXPECT_NEAR(body.centreOfMass.x, 1.5f, 1e-5);
  EXPECT_NEAR(body.centreOfMass.y, 2.5f, 1e-5);
  EXPECT_NEAR(body.centreOfMass.z, 3.5f, 1e-5);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(body.inertia.m[i][j], i == j ? 12.0f * 5 / 18 : 0.0f, 2e-4) << i << j;
      EXPECT_NEAR(body.inverseInertia.m[i][j], i == j ? 18.0f / 60 : 0.0f, 2e-5) << i << j;
    }
  }
  // From the body origin, not the centre of mass: the far corner (2, 3, 4).
  EXPECT_NEAR(body.radius, std::sqrt(29.0f), 1e-5);
}

TEST_F(BodyTest, DegenerateHullsAreRefusedWithoutInfinities) {
  struct Case {
    const char* what;
    CollisionShape shape;
  } cases[] = {
      {"no triangles", [] {
         CollisionShape s = CubeShape(1, {});
         s.triangles.clear();
         return s;
       }()},
      {"all points on one line", [] {
         CollisionShape s = CubeShape(1, {});
         for (auto& p : s.points) p = {p[0], 0, 0};
         return s;
       }()},
      // Area 1e-32 m^2 gives a mass, but the second moments underflow.
      {"a speck", [] {
         CollisionShape s = CubeShape(1e-16f, {});
         return s;
       }()},
  };
  for (Case& c : cases) {
    PhysicsObject body;
    body.Init(1, 1, nullptr);
    ASSERT_TRUE(body.TakeShape(c.shape)) << c.what;
    EXPECT_FALSE(body.ComputeMassProperties(1.0f)) << c.what;
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(std::isfinite(body.centreOfMass.x + body.centreOfMass.y + body.centreOfMass.z)) << c.what;
      for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(body.inverseInertia.m[i][j])) << c.what;
    }
  }
}

TEST_F(BodyTest, ShapeWithAPointOutsideItIsRefusedUnchanged) {
  PhysicsObject body;
  CollisionShape shape = CubeShape(1, {});
  shape.triangles[3].points[2] = 8;
  EXPECT_FALSE(body.TakeShape(shape));
  EXPECT_EQ(body.ContactCount(), 0);
  EXPECT_EQ(shape.points.size(), 8u);
}

TEST_F(BodyTest, ContactBoxAlwaysHoldsTheOrigin) {
  PhysicsObject body;
  CollisionShape shape = CubeShape(1, {1, 1, 0.5f});
  ASSERT_TRUE(body.TakeShape(shape));
  body.ComputeContactBounds();
  EXPECT_EQ(body.contactBox[BOX_MAX_Y], 2.0f);
  EXPECT_EQ(body.contactBox[BOX_MIN_Y], 0.0f);
  EXPECT_EQ(body.contactBox[BOX_MAX_X], 2.0f);
  EXPECT_EQ(body.contactBox[BOX_MIN_X], 0.0f);
}

TEST_F(BodyTest, GroundPlaneCrossings) {
  struct Case {
    int32_t pointZ, probeZ;
    int32_t fraction;  // 0: no crossing
  } cases[] = {
      {-M / 2, -2 * M, M / 4},  // from 1.5 m above to 0.5 m below: a quarter back
      {0, -2 * M, 0},           // exactly at height 0
      {-10, -64, 0},            // a probe of -1/1024 m says nothing
      {-10, -65, 10082},        // one unit more does: 10 / 65 of the way back
      {-M, -M, 0},              // the segment starts at 0, not above it
      {-M, M, 0},               // running upwards
  };
  for (const Case& c : cases) {
    ContactTrace t;
    t.point = {5, 7, c.pointZ};
    t.probe = {1, 2, c.probeZ};
    ContactPoint::HitGroundPlane(t);
    EXPECT_EQ(t.fraction, c.fraction) << c.pointZ << " " << c.probeZ;
    if (c.fraction) {
      EXPECT_EQ(t.hit, (FixedVector{5, 7, 0}));
      EXPECT_EQ(t.normal[2], 1.0f);
      EXPECT_EQ(t.body, nullptr);
    }
  }
  // A nearer crossing already held is kept.
  ContactTrace t;
  t.point = {0, 0, -M / 2};
  t.probe = {0, 0, -2 * M};
  t.fraction = M / 2;
  ContactPoint::HitGroundPlane(t);
  EXPECT_EQ(t.fraction, M / 2);
}

// A unit cube standing at (10, 10, 0) m.
class HullTest : public BodyTest {
 protected:
  void SetUp() override {
    BodyTest::SetUp();
    testing::MakeBody(cube, CubeShape(1, {}), {}, At(10, 10, 0), IdentityMatrix3());
  }
  PhysicsObject cube;
};

TEST_F(HullTest, ProbesAgainstTheFaces) {
  struct Case {
    const char* what;
    FixedVector point, probe;
    int32_t heldFraction;
    int32_t fraction;  // expected; 0 none
  } cases[] = {
      // From 2 m down to 0.5 m: the top face a third of the way back
      // (-32768 / -98304 as a 16.16 quotient).
      {"top face", At(10.75, 10.25, 0.5), At(0, 0, -1.5), 0, 21845},
      {"nearer crossing held", At(10.75, 10.25, 0.5), At(0, 0, -1.5), 30000, 30000},
      {"farther crossing replaced", At(10.25, 10.75, 0.5), At(0, 0, -1.5), 20000, 21845},
      {"outer edge of the top face", At(11, 10.5, 0.5), At(0, 0, -1.5), 0, 0},
      {"diagonal between the top triangles", At(10.5, 10.5, 0.5), At(0, 0, -1.5), 0, 0},
      {"probe of -64 along the normal", {10 * M + M / 4, 10 * M + M / 2, M - 30}, {0, 0, -64}, 0, 0},
      {"probe of -65", {10 * M + M / 4, 10 * M + M / 2, M - 30}, {0, 0, -65}, 0, 30247},
      {"from inside out", At(10.75, 10.25, 1.5), At(0, 0, 1), 0, 0},
      {"beside the cube", At(12, 10.5, 0.5), At(0, 0, -1.5), 0, 0},
  };
  for (const Case& c : cases) {
    ContactTrace t;
    t.fraction = c.heldFraction;
    cube.TestHullContacts(c.point, c.probe, t);
    EXPECT_EQ(t.fraction, c.fraction) << c.what;
    if (c.fraction != c.heldFraction) {
      EXPECT_EQ(t.body, &cube) << c.what;
      EXPECT_EQ(t.normal[2], 1.0f) << c.what;
      EXPECT_EQ(t.hit.z, M) << c.what;
    }
  }
}

// The hull's world normals are worked when it is first tested after a
// turn: with that turn's matrix even when the orientations have moved on
// since, and anew after the next turn.
TEST_F(HullTest, ProbesMeetTheNormalsOfTheLastTurn) {
  auto downOnto = [this](const FixedVector& point) {
    ContactTrace t;
    cube.TestHullContacts(point, At(0, 0, -1.5), t);
    return t;
  };
  // Half a turn about x: body (x, y, z) lies at world (x, -y, -z), so the
  // body's bottom face (normal 0, 0, -1) is the world's top, at z = 0.
  Matrix3 flip;
  flip.m[0][0] = 1;
  flip.m[1][1] = -1;
  flip.m[2][2] = -1;
  cube.orientation = flip;
  cube.TurnIntoWorld();
  cube.orientation = IdentityMatrix3();
  cube.predictedOrientation = IdentityMatrix3();
  // From z = 1 down to -0.5 m, off both diagonals of the face: a third of
  // the way back, as in ProbesAgainstTheFaces.
  ContactTrace t = downOnto(At(10.8, 9.9, -0.5));
  EXPECT_EQ(t.fraction, 21845);
  EXPECT_EQ(t.normal[2], 1.0f);
  EXPECT_EQ(t.hit.z, 0);

  cube.TurnIntoWorld();  // upright again: the top face at z = 1 m
  t = downOnto(At(10.8, 10.1, 0.5));
  EXPECT_EQ(t.fraction, 21845);
  EXPECT_EQ(t.normal[2], 1.0f);
  EXPECT_EQ(t.hit.z, M);
  // Tested again without a turn between: the same crossing.
  t = downOnto(At(10.8, 10.1, 0.5));
  EXPECT_EQ(t.fraction, 21845);
}

TEST_F(HullTest, MayTouchLooksAtPointsOnlyOutsideTheBox) {
  testing::StillBody other;
  other.Init(1, 1, nullptr);
  other.predictedPosition = At(10.5, 10.5, 0);
  EXPECT_TRUE(cube.MayTouchBody(other));  // origin inside the box, no points at all
  other.predictedPosition = At(13, 10.5, 0);
  EXPECT_FALSE(cube.MayTouchBody(other));
  other.contacts.resize(2);
  other.contacts[0].trace.point = At(14, 10.5, 0);
  other.contacts[1].trace.point = At(10.9, 10.5, 0);
  EXPECT_TRUE(cube.MayTouchBody(other));  // one point reaches back into it
  other.contacts[1].trace.point = At(13.5, 10.5, 0);
  EXPECT_FALSE(cube.MayTouchBody(other));
  // Each side is cleared by any point: one within the x range is enough
  // when the body lies only beyond the largest x.
  other.contacts[1].trace.point = At(10.9, 12, 0);
  EXPECT_TRUE(cube.MayTouchBody(other));
}

// One contact point at the body origin pressed `p` m into a floor whose
// normal is up; values by hand from the contact law.
struct ForceCase {
  const char* what;
  float p, lastPenetration;
  FloatVector anchor;
  float friction;
  FloatVector force;
  FloatVector anchorAfter;
  int sliding, pressState;
};

TEST_F(BodyTest, ContactForcesOfOnePoint) {
  const float h = 0.0005f;  // a sub-step
  const ForceCase cases[] = {
      {"resting, no rate", 0.01f, 0.01f, {0, 0, 0.01f}, 0.5f, {0, 0, 10}, {0, 0, 0.01f}, 0, 0},
      // Rate 20 m/s is clamped to 4: N = 1000 x 0.01 + 10 x 4.
      {"rate clamped", 0.01f, 0, {0, 0, 0.01f}, 0.5f, {0, 0, 50}, {0, 0, 0.01f}, 0, 1},
      // Anchor 1 mm behind: a pull of 1 N, inside the limit of 5 N.
      {"sticking", 0.01f, 0.01f, {0.001f, 0, 0.01f}, 0.5f, {1, 0, 10}, {0.001f, 0, 0.01f}, 0, 0},
      // A pull of 100 N against a limit of 5 N: the anchor slips to 5 mm.
      {"slipping", 0.01f, 0.01f, {0.1f, 0, 0.01f}, 0.5f, {5, 0, 10}, {0.005f, 0, 0.01f}, 1, 0},
      // A limit of 0.005 N holds nothing: the anchor comes along.
      {"limit below 0.01 N", 0.01f, 0.01f, {0.1f, 0, 0.01f}, 0.0005f, {0, 0, 10}, {0, 0, 0.01f}, 0, 0},
      // Leaving fast: N = 1 - 10 x 4 = -39, the limit -19.5, and the
      // friction turns round to point away from the anchor.
      {"damper pulling", 0.001f, 0.01f, {0.1f, 0, 0.001f}, 0.5f, {-19.5f, 0, -39}, {-0.0195f, 0, 0.001f}, 1, 0},
      {"not pressed", -0.01f, 0.01f, {0.1f, 0, 0}, 0.5f, {0, 0, 0}, {0, 0, 0}, 0, 0},
  };
  for (const ForceCase& c : cases) {
    PhysicsObject body;
    body.Init(1, 1, nullptr);
    body.contacts.resize(1);
    body.orientation = IdentityMatrix3();
    body.stiffness = 1000;
    body.damping = 10;
    body.friction = c.friction;
    ContactPoint& cp = body.contacts[0];
    cp.contactState = 1;
    cp.stepNormal = {0, 0, 1};
    cp.stepSurfacePoint = {0, 0, c.p};
    cp.stepGrip = 1;
    cp.lastPenetration = c.lastPenetration;
    cp.anchor = c.anchor;
    body.ApplyContactForces(h);
    EXPECT_NEAR(cp.force.x, c.force.x, 1e-3) << c.what;
    EXPECT_NEAR(cp.force.y, c.force.y, 1e-3) << c.what;
    EXPECT_NEAR(cp.force.z, c.force.z, 1e-3) << c.what;
    EXPECT_NEAR(cp.anchor.x, c.anchorAfter.x, 1e-6) << c.what;
    EXPECT_NEAR(cp.anchor.z, c.anchorAfter.z, 1e-6) << c.what;
    EXPECT_EQ(cp.sliding, c.sliding) << c.what;
    EXPECT_EQ(cp.pressState, c.pressState) << c.what;
    EXPECT_EQ(cp.lastPenetration, c.p > 0 ? c.p : 0.0f) << c.what;
  }
}

TEST_F(BodyTest, ContactWithABodyTakesTheSofterSpringAndLeavesItTheReaction) {
  PhysicsObject body, other;
  body.Init(1, 1, nullptr);
  other.Init(1, 1, nullptr);
  body.contacts.resize(1);
  body.orientation = IdentityMatrix3();
  body.stiffness = 1000;
  body.damping = 10;
  other.stiffness = 500;
  other.damping = 20;
  other.predictedPosition = At(1, 0, 0);
  ContactPoint& cp = body.contacts[0];
  cp.contactState = 1;
  cp.stepNormal = {0, 0, 1};
  cp.stepSurfacePoint = {0, 0, 0.01f};
  cp.stepGrip = 1;
  cp.lastPenetration = 0.01f;
  cp.anchor = {0, 0, 0.01f};
  cp.trace.body = &other;
  cp.trace.point = At(1, 2, 0);
  body.ApplyContactForces(0.0005f);
  EXPECT_NEAR(cp.force.z, 5.0f, 1e-4);  // 500 N/m x 0.01 m
  // J = h x force, taken from the other body at r = (0, 2, 0) from it.
  EXPECT_NEAR(other.impulse.z, -0.0025f, 1e-7);
  EXPECT_NEAR(other.angularImpulse.x, -0.005f, 1e-7);
}

// A point in the air through a whole step: last step's force is gone from
// the first sub-step on, and its anchor is where the point ends the step,
// so that friction starts from there if it lands in the next one.
TEST_F(BodyTest, AFreePointEndsTheStepAnchoredWhereItIs) {
  PhysicsObject body;
  body.Init(1, 1, nullptr);
  body.contacts.resize(1);
  body.orientation = IdentityMatrix3();
  // Heavy enough that the air drag (about 100 N) moves nothing measurable.
  body.mass = 1e6f;
  body.inverseInertia = IdentityMatrix3();
  for (auto& row : body.inverseInertia.m)
    for (float& e : row) e *= 1e-6f;
  body.velocity = {10, 0, 0};
  body.angularMomentum = {0, 0, 1e7f};  // 10 rad/s about z
  ContactPoint& cp = body.contacts[0];
  cp.bodyPoint = {1, 0, 0};
  // Left over from a step in which it touched.
  cp.force = {0, 0, 1e6f};
  cp.pressState = 1;
  cp.sliding = 1;
  cp.lastPenetration = 0.01f;
  body.Integrate(0.01f, 0.0f);
  // 0.1 m along x, 0.1 rad about z; the anchor is kept from the new
  // position: (cos 0.1, sin 0.1, 0).
  EXPECT_NEAR(static_cast<double>(body.position.x) / M, 0.1, 1e-4);
  EXPECT_NEAR(cp.anchor.x, 0.995004f, 2e-5);
  EXPECT_NEAR(cp.anchor.y, 0.0998334f, 2e-5);
  EXPECT_NEAR(cp.anchor.z, 0.0f, 1e-6);
  // 1e6 N for a single sub-step would have given 5e-4 m/s upwards.
  EXPECT_NEAR(body.velocity.z, 0.0f, 1e-6);
  EXPECT_EQ(cp.force.z, 0.0f);
  EXPECT_EQ(cp.pressState, 0);
  EXPECT_EQ(cp.sliding, 0);
  EXPECT_EQ(cp.lastPenetration, 0.0f);
}

// One step of a body with nothing but the ground plane under it.
void StepAlone(PhysicsObject& body) {
  body.CollideFixed(0.01f);
  body.Collide(0.01f, 0);
  body.Integrate(0.01f, -9.81f);
}

TEST_F(BodyTest, BoxDroppedOnTheGroundComesToRestAndSleeps) {
  // 6 kg on four corner springs of 20000 N/m: mg / 4k = 0.74 mm. The
  // dampers of 350 N s/m make the four corners about critically damped.
  LayoutObject owner(0, 0);
  BodyValues v;
  v.stiffness = 20000;
  v.damping = 350;
  v.owner = &owner;
  PhysicsObject box;
  testing::MakeBody(box, CubeShape(1, {-0.5f, -0.5f, 0}), v, At(0, 0, 0.3), IdentityMatrix3());
  ASSERT_NEAR(box.mass, 6.0f, 1e-5);
  const float expected = 6.0f * 9.81f / (4 * 20000.0f);
  // It falls 0.3 m in 0.247 s (25 steps), then settles within a few
  // periods of sqrt(6 / 80000) s.
  int asleepAt = 0;
  for (int step = 1; step <= 200 && !asleepAt; ++step) {
    StepAlone(box);
    if (!box.awake) asleepAt = step;
  }
  EXPECT_GT(asleepAt, 25);
  EXPECT_LE(asleepAt, 45);
  // It falls asleep on its way back to the rest depth, at 0.02 m/s: about
  // 0.02 / 115 m short of it, and a step's lag of the sampled surface.
  const float penetration = -static_cast<float>(box.position.z) / M;
  EXPECT_GT(penetration, expected * 0.9f);
  EXPECT_LT(penetration, expected + 2 * 0.02f / 115);
  EXPECT_EQ(box.velocity, FloatVector());
  EXPECT_EQ(box.angularMomentum, FloatVector());
  // Nothing moves while it sleeps.
  const FixedVector rest = box.position;
  for (int step = 0; step < 50; ++step) StepAlone(box);
  EXPECT_EQ(box.position, rest);
  EXPECT_FALSE(box.awake);
}

class SlopeTest : public BodyTest {
 protected:
  void SetUp() override {
    BodyTest::SetUp();
    world = testing::EmptyWorld();
  }
  std::unique_ptr<TrackWorld> world;
  WorldMaterial tarmac;
};

// The speed along the slope after `t` seconds of sliding from speed `v0`,
// for a body of `mass` kg pulled down the slope with `a0` m/s^2 against
// air drag of coefficient 1 (|v| v newtons): dv/dt = a0 - v^2 / mass, so
// v = V tanh(k t + atanh(v0 / V)) with V = sqrt(a0 mass), k = sqrt(a0 /
// mass).
double SlideSpeed(double a0, double mass, double v0, double t) {
  const double top = std::sqrt(a0 * mass), k = std::sqrt(a0 / mass);
  return top * std::tanh(k * t + std::atanh(v0 / top));
}

TEST_F(SlopeTest, StickOrSlipAtTheFrictionLimit) {
  // Friction 0.5: a box holds on slopes up to tan = 0.5 and slides on
  // steeper ones with g (sin - 0.5 cos): at tan 0.6, sin 0.514496 and cos
  // 0.857493, 9.81 x 0.085750 = 0.8412 m/s^2; at tan 0.8, sin 0.624695
  // and cos 0.780869, 9.81 x 0.234261 = 2.2981 m/s^2. The air drags too,
  // with |v| v newtons on the 6 kg box.
  struct Case {
    float slope;
    double pull;  // m/s^2 down the slope; 0: it holds
  } cases[] = {{0.0f, 0}, {0.3f, 0}, {0.45f, 0}, {0.6f, 0.8412}, {0.8f, 2.2981}};
  for (const Case& c : cases) {
    for (int i = 0; i < world->objectCount; ++i) delete world->objects[i];
    world->objectCount = 0;
    testing::AddToWorld(*world, new testing::PlaneGround(50 * M, 50 * M, c.slope, &tarmac));
    Matrix3 tilt;
    tilt.SetAxisRotation(0, 1, 0, -std::atan(c.slope));
    BodyValues v;
    v.damping = 350;
    PhysicsObject box;
    testing::MakeBody(box, CubeShape(1, {-0.5f, -0.5f, 0}), v, At(50, 50, 0), tilt);
    ASSERT_NEAR(box.mass, 6.0f, 1e-5);
    const FixedVector start = box.position;
    // Half a second to settle on the contacts, then one second measured.
    for (int step = 0; step < 50; ++step) StepAlone(box);
    const double v0 = Length(box.velocity);
    for (int step = 0; step < 100; ++step) StepAlone(box);
    const float moved = FixedDistance(start, box.position);
    if (c.pull > 0) {
      EXPECT_LT(box.position.x, start.x) << c.slope;  // downhill
      // The contact springs keep the box riding a little on and off its
      // rest depth: within 1 %.
      const double expected = SlideSpeed(c.pull, 6.0, v0, 1.0);
      EXPECT_NEAR(Length(box.velocity), expected, expected * 0.01) << c.slope << " from " << v0;
    } else {
      EXPECT_LT(moved, 0.01f) << c.slope;
    }
  }
}

// A post of the world: a vertical collision cylinder and nothing else.
class Post : public WorldObject {
 public:
  Post(int32_t px, int32_t py, uint8_t radius) : WorldObject(px, py) { collisionRadius = radius; }
  bool Load(DataFile&, int) override { return false; }
  void GetPosition(FixedVector& position, float& heading) const override { GetPlainPosition(position, heading); }
  void SetPosition(const FixedVector& position, float) override { SetPlainPosition(position); }
  int GetType() const override { return 98; }
  void Build() override {}
};

TEST_F(SlopeTest, CollisionCylinderPushesTheBodyAway) {
  // A unit cube of 6 kg centred on (50, 50) and a post of 0.5 m whose axis
  // is at (0.9, 0.3) m from the centre of mass, d = 0.948683, u = its unit
  // direction. The face x = 50.5 is met 0.527046 m out, seen at cosine
  // 0.948683: it lies p = 0.527046 - 0.948683 + 0.5 / 0.948683 = 0.105409 m
  // inside the post. The impulse p x 20000 x 0.01 = 21.08 N s along the
  // face normal, 0.1667 m beside the centre of mass, gives -21.08 / 6 m/s
  // and a spin of 21.08 x 0.1667 about z.
  struct Case {
    const char* what;
    double postX, postY;
    float velocityX, spinZ;
  } cases[] = {
      {"post beside the face", 50.9, 50.3, -3.5136f, 3.5136f},
      // The probe meets the face on the diagonal between its two
      // triangles: edge hits fail, so the post does not push.
      {"post straight out from the face centre", 50.9, 50.0, 0, 0},
      {"axis at the centre of mass", 50.0, 50.0, 0, 0},
      {"post clear of the face", 51.1, 50.3, 0, 0},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < world->objectCount; ++i) delete world->objects[i];
    world->objectCount = 0;
    testing::AddToWorld(*world, new Post(At(c.postX, c.postY, 0).x, At(c.postX, c.postY, 0).y, 50));
    PhysicsObject box;
    testing::MakeBody(box, CubeShape(1, {-0.5f, -0.5f, 0}), {}, At(50, 50, 0), IdentityMatrix3());
    box.CollideFixed(0.01f);
    EXPECT_NEAR(box.velocity.x, c.velocityX, 2e-3) << c.what;
    EXPECT_EQ(box.velocity.y, 0.0f) << c.what;
    EXPECT_NEAR(box.angularMomentum.y, 0.0f, 1e-4) << c.what;
    EXPECT_NEAR(box.angularMomentum.z, c.spinZ, 2e-3) << c.what;
  }
}

}  // namespace
}  // namespace qov
