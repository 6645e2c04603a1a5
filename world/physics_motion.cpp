// The motion half of a body's step: twenty sub-steps of contact forces
// (penalty springs, dampers and anchored friction per point) and motion,
// then the waking or resting of a layout body and the move of its origin.
#include <algorithm>
#include <cmath>

#include "world/layout.h"
#include "world/layout_object.h"
#include "world/physics_object.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

constexpr int SUB_STEPS = 20;
// m/s: the damper never sees the penetration change faster than this.
constexpr float MAX_PENETRATION_RATE = 4.0f;
// N^2: a friction limit below 0.01 N holds nothing.
constexpr float FRICTION_LIMIT_FLOOR = 0.0001f;
// (m/s)^2: a layout body at 0.02 m/s or slower comes to rest.
constexpr float REST_SPEED_SQUARED = 0.0004f;
// Turns this small (rad) leave the orientation as it is.
constexpr float SMALLEST_TURN = 0.00001f;

}  // namespace

void PhysicsObject::IntegrateMotion(float h, FloatVector* angularVelocityOut) {
  displacement += velocity * h;
  // The orientation turns two vectors before it changes.
  const RotateLanes axes(orientation);
  const FloatVector w = axes(Rotate(inverseInertia, RotateBack(orientation, angularMomentum)));
  if (angularVelocityOut) *angularVelocityOut = w;
  const FloatVector a = w * h;
  const float turn = Length(a);
  if (!(turn > SMALLEST_TURN)) return;
  // About the centre of mass: the origin moves round it.
  const FloatVector c0 = axes(centreOfMass);
  Matrix3 r;
  r.SetAxisRotation(a.x / turn, a.y / turn, a.z / turn, turn);
  orientation = Multiply(r, orientation);
  const FloatVector c1 = Rotate(orientation, centreOfMass);
  displacement += c0 - c1;
}

void PhysicsObject::ListTouchingPoints() {
  touchingPoints.clear();
  for (size_t i = 0; i < contacts.size(); ++i) {
    if (contacts[i].contactState != 0) touchingPoints.push_back(static_cast<uint32_t>(i));
  }
}

void PhysicsObject::ApplyContactForces(float h, int subStep, int subSteps) {
  if (subStep != 0 && subStep != subSteps - 1) {
    for (uint32_t i : touchingPoints) PressTouchingPoint(contacts[i], h);
    return;
  }
  const bool anchorFreePoints = subStep == subSteps - 1;
  for (ContactPoint& c : contacts) {
    if (c.contactState == 0) {
      c.sliding = 0;
      c.force = {};
      c.lastPenetration = 0;
      if (anchorFreePoints) c.anchor = Rotate(orientation, c.bodyPoint) + displacement;
      c.pressState = 0;
      continue;
    }
    PressTouchingPoint(c, h);
  }
}

void PhysicsObject::PressTouchingPoint(ContactPoint& c, float h) {
  c.sliding = 0;
  const FloatVector w = Rotate(orientation, c.bodyPoint) + displacement;
  const float p = Dot(c.stepSurfacePoint - w, c.stepNormal);
  if (!(p > 0)) {
    c.force = {};
    c.lastPenetration = 0;
    c.anchor = w;
    c.pressState = 0;
    return;
  }
  // The point pushed out onto the surface.
  const FloatVector pushed = w + c.stepNormal * p;
  float k = stiffness, damper = damping;
  if (c.trace.body) {
    k = std::min(k, c.trace.body->stiffness);
    damper = std::min(damper, c.trace.body->damping);
  }
  FloatVector pull = (c.anchor - pushed) * k;
  const float previous = c.lastPenetration;
  const float rate = std::clamp((p - previous) / h, -MAX_PENETRATION_RATE, MAX_PENETRATION_RATE);
  c.lastPenetration = p;
  const float normalForce = k * p + damper * rate;
  c.force = c.stepNormal * normalForce;
  // The anchor slips along with the point once friction gives way. While
  // the damper pulls (a negative normal force) the limit is negative and
  // the scaled pull turns round: the contact lets go by pushing the anchor
  // ahead of the point.
  const float limit = c.stepGrip * friction * normalForce;
  if (limit * limit >= FRICTION_LIMIT_FLOOR) {
    const float pull2 = LengthSquared(pull);
    if (pull2 > limit * limit) {
      pull = pull * (limit / std::sqrt(pull2));
      c.anchor = pushed + FloatVector(pull.x / k, pull.y / k, pull.z / k);
      c.sliding = 1;
    }
  } else {
    pull = {};
    c.anchor = pushed;
  }
  c.force += pull;
  if (c.trace.body) {
    // The reaction waits in the other body for its next step.
    PhysicsObject& other = *c.trace.body;
    const FloatVector J = c.force * h;
    other.impulse -= J;
    other.angularImpulse -= Cross(MetresBetween(c.trace.point, other.predictedPosition), J);
  }
  if (p > previous) {
    c.pressState = 1;
  } else if (c.pressState == 1) {
    c.pressState = 2;
  }
}

void PhysicsObject::Integrate(float dt, float gravity) {
  const float h = dt * 0.05f;
  // Air drag with coefficient 1 at the origin, fixed for the step.
  FloatVector wind;
  if (CurrentWorld) wind = {CurrentWorld->windX, CurrentWorld->windY, 0};
  const FloatVector air = velocity - wind;
  const FloatVector drag = air * -Length(air);
  ListTouchingPoints();
  for (int i = 0; i < SUB_STEPS; ++i) {
    const float a = static_cast<float>(SUB_STEPS - i) * 0.05f, b = static_cast<float>(i) * 0.05f;
    if (awake) IntegrateMotion(h);
    for (uint32_t n : touchingPoints) BlendContactSurface(contacts[n], a, b);
    ApplyContactForces(h, i, SUB_STEPS);
    if (!awake && !woken) continue;
    force = drag;
    torque = {};
    // Only a touching point can press.
    for (uint32_t n : touchingPoints) {
      const ContactPoint& c = contacts[n];
      if (c.pressState == 0) continue;
      force += c.force;
      torque += Cross(c.anchor - displacement, c.force);
    }
    const FloatVector centre = Rotate(orientation, centreOfMass);
    const float weight = gravity * mass;
    force.z += weight;
    torque += Cross(centre, FloatVector(0, 0, weight));
    velocity += FloatVector(force.x * h / mass, force.y * h / mass, force.z * h / mass);
    angularMomentum += (torque - Cross(centre, force)) * h;
  }
  if (owner) UpdateRest();
  // A body that fell asleep keeps its position: the last step's
  // displacement is dropped.
  if (awake) MoveOrigin();
}

void PhysicsObject::UpdateRest() {
  const bool moving = LengthSquared(velocity) > REST_SPEED_SQUARED;
  TrackWorld* world = CurrentWorld;
  if (awake && !moving) {
    awake = 0;
    predictedOrientation = orientation;
    if (world) world->AddBodyToGrid(owner);
  } else if (!awake && moving) {
    awake = 1;
    // A knocked object costs the car that hit it time in a race timed by
    // the layout's own lines, and counts against a lesson's car once.
    if (LayoutCheckpointCount != 0 || (WorldLessonRunning() && !owner->knocked)) NearestCarTo(position, radius);
    if (WorldRaceChecksZnop()) WorldReportZnopFailure(2);
    owner->knocked = 1;
    if (world) world->RemoveBodyFromGrid(owner);
  }
  if (!awake) {
    velocity = {};
    angularMomentum = {};
    impulse = {};
    angularImpulse = {};
  }
}

void PhysicsObject::MoveOrigin() {
  position = position + FixedOf(displacement);
  for (ContactPoint& c : contacts) {
    c.anchor -= displacement;
    c.surfacePoint -= displacement;
  }
}

}  // namespace qov
