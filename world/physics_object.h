// The rigid body that every moving thing of a race is made of: cars (kind 1),
// the bodies of knocked layout objects (kind 0) and skeleton bones (kind 2).
// A body's place is a 16.16 world position; everything else is single
// precision in SI units. Collision is sampled at contact points fixed in the
// body, whose hull of triangles has those points as vertices; contacts are
// penalty springs with dampers and anchored friction, integrated in 20
// sub-steps of each 0.01 s race step.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/fixed.h"
#include "graphics/shape_mesh.h"
#include "world/contact_trace.h"
#include "world/float_vector.h"

namespace qov {

class LayoutObject;
class PhysicsWorld;
class WorldObject;

// One sample point of a body; also a vertex of its hull.
struct ContactPoint {
  FloatVector bodyPoint;          // m, body axes; the only field Clear keeps
  FloatVector force;              // N, world axes, of the current sub-step
  FloatVector anchor;             // m from position: where friction holds the point
  float lastPenetration = 0;      // m, of the previous sub-step
  uint8_t pressState = 0;         // 0 no force, 1 penetration growing, 2 no longer growing
  uint8_t sliding = 0;            // 1: friction reached its limit in the last sub-step
  uint8_t contactState = 0;       // 0 free, 1 touching, 2 touching a material with flag bit 0
  uint8_t spare = 0;
  ContactTrace trace;             // this step's contact test
  FloatVector prevSurfacePoint;   // m from position, previous step
  FloatVector surfacePoint;       // m from position, this step
  FloatVector stepSurfacePoint;   // m from position, blended for the sub-step
  float prevGrip = 0, grip = 0, stepGrip = 0;  // grip factor of the surface (1.0 for plain bodies)
  FloatVector prevNormal, normal, stepNormal;  // unit surface normal, likewise

  // Every field zero but the body point.
  void Clear();
  // The ground plane z = 0 as the last resort of a point with nothing
  // under it: records a crossing when the segment runs down through 0.
  static void HitGroundPlane(ContactTrace& trace);
};

// A face of the hull: the shape builders' triangle record, kept as the
// body's own. `normal` is the unit normal in body axes, `worldNormal` the
// same turned by the current or predicted orientation (turned only when the
// hull is tested: read it after PhysicsObject::TurnHull), and `points` the
// indices of the three contact points, wound so that (P1 - P0) x (P2 - P0)
// points along the normal.
using HullTriangle = CollisionTriangle;

// The wake a car drags behind it through the air, as the physics world
// combines it for the cars behind.
struct WakeShape {
  FloatVector airVelocity;  // m/s: the air moving with the car
  FloatVector direction;    // unit, downwind from the car
  float halfWidth = 0;      // m
  float frontReach = 0;     // m along the direction
  float rearReach = 0;      // m, negative
  float strength = 0;       // the car's first aerodynamic total
};

// Contact box entries.
enum { BOX_MAX_Y = 0, BOX_MIN_Y = 1, BOX_MAX_X = 2, BOX_MIN_X = 3 };

// Body kinds answered by GetKind.
enum { BODY_PLAIN = 0, BODY_CAR = 1, BODY_MOVABLE = 2 };

class PhysicsObject {
 public:
  PhysicsObject() = default;
  PhysicsObject(const PhysicsObject&) = delete;
  PhysicsObject& operator=(const PhysicsObject&) = delete;

  // The eight operations, in the order the body table has always kept.
  virtual int GetKind() const { return BODY_PLAIN; }
  // Tests the contact points against a world object's surface; a point is
  // offered when its flag is set: `upper` above the centre of mass, else
  // `front` ahead of the origin, else `rear`.
  virtual void TestWorldObject(WorldObject* object, int upper, int front, int rear);
  // Tests the contact points that face the other body (`toOther`, 16.16,
  // from this predicted position to the other's) against its hull.
  virtual void CollideBody(PhysicsObject* other, const FixedVector& toOther);
  // Nothing under the body: every point tests the ground plane.
  virtual void ClearContacts();
  // Turns the step's traces into contact data.
  virtual void EndContacts();
  // One race step of dt seconds (0.01) under gravity (m/s^2, negative),
  // in three parts: the physics world steps the bodies' motions side by
  // side, and their starts and finishes one after the other in list order.
  // StartStep and FinishStep do what reaches beyond the body (packets,
  // messages, sounds, the race's rules); StepMotion changes nothing but the
  // body's own state and hands what it does to others to step_effects.h.
  void Integrate(float dt, float gravity) {
    StartStep(dt, gravity);
    StepMotion(dt, gravity);
    FinishStep(dt);
  }
  virtual void StartStep(float /*dt*/, float /*gravity*/) {}
  // Asks the processor for the memory StartStep reads, a little before the
  // world's thread reaches the body: the body's lines lie in the caches of
  // the cores that collided and moved it, and fetched one by one as
  // StartStep meets them they hold up that thread, with every other
  // waiting. Changes nothing.
  virtual void PrefetchStepStart() const {}
  virtual void StepMotion(float dt, float gravity);
  virtual void FinishStep(float /*dt*/) {}
  // The first operation of every step: reactions of the previous step,
  // collision cylinders, and the prediction the contact tests start from.
  virtual void CollideFixed(float dt);
  // Moves the displacement gathered in the sub-steps into the position.
  virtual void MoveOrigin();

  virtual ~PhysicsObject() = default;

  // A car's share of the race step; other bodies have none.
  // Keeps a list of the world objects near it for its wheels while it
  // collides.
  virtual void ClearNearObjects() {}
  virtual void AddNearObject(WorldObject* /*object*/) {}
  // Before its first operation of a step: a reset the driver asked for.
  virtual void ServeResetRequest() {}
  // Before its first operation of a step, after a car's reset request,
  // on the physics world's own thread: a dented car body rebuilt.
  virtual void PrepareStep() {}
  // Its wake this step (false: none), and the wake of a car ahead felt
  // with weight f.
  virtual bool GetWake(WakeShape& /*wake*/) const { return false; }
  virtual void AddWake(const FloatVector& /*airVelocity*/, float /*f*/) {}
  // After its Integrate: the car's step counter and the first timed lap.
  virtual void CountRaceStep() {}

  // Plain operations.
  void Init(int isMovable, int isAwake, LayoutObject* ownerObject);
  void InitContacts();
  void FreeContacts();
  // Takes the contact points and hull of a shape built by the model or
  // point-set shape code; the shape is left empty. False, with the body
  // unchanged, when a triangle names a point the shape does not have.
  bool TakeShape(CollisionShape& shape);
  // A resting body made from a shape, as every maker does: the shape's
  // points and hull, mass properties of a shell of `arealDensity`, bounds,
  // placed at `at` turned by `turn`, motion reset. False when the shape
  // cannot be a body (no mass, no inertia to invert, a bad triangle).
  // Init comes first; stiffness, friction and damping are the maker's.
  bool MakeFromShape(CollisionShape& shape, float arealDensity, const FixedVector& at, const Matrix3& turn);
  void ResetMotion();
  // The impulses gathered for the next step dropped (the body stopped or
  // was put back): the physics world then drops those handed to it in the
  // step by bodies listed before it, as if they had come before the drop.
  void DropImpulses() {
    impulse = {};
    angularImpulse = {};
    impulsesDropped = 1;
  }
  // A body made at rest: its prediction is where it stands, with its
  // contact points and hull normals turned into the world.
  void TurnIntoWorld() { Predict(0.0f); }
  void ComputeContactBounds();
  // Mass, centre of mass, inertia and radius of a thin shell of the hull
  // triangles (kg per m^2). False when the shell has no mass or its inertia
  // cannot be inverted: such a body cannot be stepped.
  bool ComputeMassProperties(float arealDensity);
  // The collision phase of the body (dt is not used); `collectNear` lets
  // a colliding car gather its near world objects.
  void Collide(float dt, int collectNear);
  // The segment (point - probe) to point against this body's hull.
  void TestHullContacts(const FixedVector& point, const FixedVector& probe, ContactTrace& trace);
  // Brings the hull triangles' worldNormal and hullNormals up to the last
  // turn of the hull (a prediction or a reset).
  void TurnHull();
  // Quick test of a pair: false when the other body lies wholly beyond one
  // side of this body's contact box.
  bool MayTouchBody(const PhysicsObject& other) const;
  // Sub-step `subStep` of `subSteps`, h seconds each; the car's own step
  // calls them too. A free point (contact state 0) stays free until the
  // next contact test and nothing reads its fields in between: they are
  // set at the first sub-step and its anchor at the last, and the
  // sub-steps between work only the points of `touchingPoints`
  // (ListTouchingPoints). Alone, a call is a whole step's one sub-step.
  void ApplyContactForces(float h, int subStep = 0, int subSteps = 1);
  // Lists the points the contact test left touching (contact state not 0),
  // once a step before its sub-steps; the list holds until the next test.
  void ListTouchingPoints();
  void IntegrateMotion(float h, FloatVector* angularVelocityOut = nullptr);

  uint8_t movable = 0;   // can be woken by a touch; tests itself against other bodies
  uint8_t awake = 0;     // moves this step
  uint8_t woken = 0;     // a touch asked a sleeping body to run one step
  uint8_t enabled = 0;   // takes part in collisions
  uint8_t impulsesDropped = 0;  // DropImpulses ran in this step of the physics world
  int32_t listIndex = -1;  // place in the physics world's list during its integration
  int32_t restCount = 0;  // rest checks of a knocked layout body
  float radius = 0;       // m: sphere about the origin holding every contact point
  float mass = 0;         // kg
  float contactBox[4] = {0, 0, 0, 0};  // m, body axes: largest y, smallest y, largest x, smallest x
  FloatVector centreOfMass;            // m, body axes
  Matrix3 inertia;                     // kg m^2 about the centre of mass, body axes
  Matrix3 inverseInertia;
  FixedVector position;                // 16.16 world position of the origin
  Matrix3 orientation;                 // world = orientation x body vector
  FloatVector displacement;            // m from position gathered in the sub-steps
  FloatVector velocity;                // m/s of the origin
  FloatVector angularMomentum;         // kg m^2/s about the centre of mass, world axes
  FixedVector predictedPosition;       // 16.16 origin expected at the end of the step
  Matrix3 predictedOrientation;        // expected at the end of the step; asleep: the rest orientation
  FloatVector force;                   // N, current sub-step
  FloatVector torque;                  // N m about the origin, current sub-step
  FloatVector impulse;                 // N s gathered for the next CollideFixed
  FloatVector angularImpulse;          // N m s about the origin, likewise
  float stiffness = 0;                 // N/m contact spring
  float friction = 0;                  // coefficient
  float damping = 0;                   // N s/m contact damper
  std::vector<ContactPoint> contacts;      // owned
  std::vector<HullTriangle> hullTriangles; // owned
  LayoutObject* owner = nullptr;           // the layout object whose body this is; null for cars and bones
  std::vector<uint32_t> touchingPoints;    // indices into contacts, as ListTouchingPoints left them
  std::vector<FixedVector> hullNormals;    // 16.16 of each triangle's worldNormal, as TurnHull left them

  int ContactCount() const { return static_cast<int>(contacts.size()); }
  int HullTriangleCount() const { return static_cast<int>(hullTriangles.size()); }

 private:
  // The steps of CollideFixed and Collide.
  void PushFromCylinders(float dt);
  void Predict(float dt);
  // Most bodies' hulls are tested by no probe in a step, yet every step
  // turns them; so a turn only keeps its matrix, and the first test of the
  // hull after it (TurnHull) turns the normals, with that matrix whatever
  // has moved since, and works their 16.16 forms once for all its probes.
  void SetHullTurn(const Matrix3& turn);
  enum : uint8_t { HULL_READY, HULL_FIX, HULL_TURN };
  // Ready; worldNormal set, hullNormals due; both due (by hullTurn). Other
  // bodies' probes turn a hull while the world collides bodies side by
  // side: the first turns it under the lock, the rest see it ready.
  std::atomic<uint8_t> hullState{HULL_FIX};
  std::mutex hullLock;
  Matrix3 hullTurn;
  void CollideWithBodies(PhysicsWorld& world);
  // The waking and falling asleep of a layout body at the end of its step.
  void UpdateRest();
  // One touching point's spring, damper and anchored friction.
  void PressTouchingPoint(ContactPoint& c, float h);
};

// Mass model helpers shared with the car's: the inverse by cofactors
// (false for a singular or non-finite result), and a thin triangle's own
// spread about its centroid g for its mass w, added to an inertia tensor.
bool InvertByCofactors(const Matrix3& a, Matrix3& out);
void AddTriangleSpread(const FloatVector (&v)[3], const FloatVector& g, float w, Matrix3& inertia);

// The car whose collision phase runs on this thread; null otherwise.
PhysicsObject* CollidingCar();
void SetCollidingCar(PhysicsObject* car);
// Set by the car code while a remote car is stepped forward on its own
// (on this thread): it then tests no other bodies.
bool ExtrapolatingRemoteCar();
void SetExtrapolatingRemoteCar(bool extrapolating);

}  // namespace qov
