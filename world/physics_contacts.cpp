// The collision half of a body's step: the reactions and collision
// cylinders that start it, the prediction every contact test starts from,
// the tests against world objects, other bodies' hulls and the ground
// plane, and the contact data made from them. Contact geometry works in
// 16.16 integers with 64-bit intermediates; no memory is taken.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/safe_round.h"
#include "world/fixed_ops.h"
#include "world/layout.h"
#include "world/physics_object.h"
#include "world/physics_world.h"
#include "world/track_world.h"
#include "world/world_links.h"
#include "world/world_material.h"

namespace qov {

namespace {

// The gathering lists of one body's tests hold at most this many objects.
constexpr int MAX_GATHERED = 64;
// 16.16 distance that a collision radius byte stands for.
constexpr int32_t COLLISION_RADIUS_UNIT = 655;
// 1/1024 m: a probe or face product this small says the segment runs
// along the surface, where a crossing fraction means nothing.
constexpr int32_t PARALLEL_LIMIT = -64;
// 0.01 m squared: a cylinder this close to the centre of mass gives no
// direction to push along.
constexpr float CYLINDER_AXIS_LIMIT = 0.0001f;
// cos 60 degrees: a face seen more slanted from a cylinder counts as this.
constexpr float CYLINDER_SLANT_LIMIT = 0.5f;
// Surface kinds that count towards driving off the track.
constexpr int32_t ZNOP_KIND_A = 6, ZNOP_KIND_B = 10;

FixedVector Minus(const FixedVector& a, const FixedVector& b) { return a - b; }

// 16.16 dot product: the three 64-bit products summed, then shifted.
int32_t Dot16(const FixedVector& a, const FixedVector& b) { return FixedDot3(a.x, b.x, a.y, b.y, a.z, b.z); }

// 16.16 cross product, each component one 64-bit difference shifted.
FixedVector Cross16(const FixedVector& a, const FixedVector& b) {
  return {Low32((int64_t{a.y} * b.z - int64_t{a.z} * b.y) >> 16), Low32((int64_t{a.z} * b.x - int64_t{a.x} * b.z) >> 16),
          Low32((int64_t{a.x} * b.y - int64_t{a.y} * b.x) >> 16)};
}

// FixedOf(Rotate(m, v)) for the many points one turn places each step: the
// turn's lanes (Rotate's bits) go on to FixedOf's lanes without leaving the
// register. What FixedOf's lanes do not take goes the scalar way.
class PointTurn {
 public:
  explicit PointTurn(const Matrix3& m) : m_(m), lanes_(m) {}
  FixedVector FixedOfTurned(const FloatVector& v) const {
#if defined(__SSE2__)
    FixedVector out;
    if (FixedOfLanes(lanes_.Lanes(v), out)) return out;
#endif
    return FixedOf(Rotate(m_, v));
  }

 private:
  const Matrix3& m_;
  RotateLanes lanes_;
};

// Adds `o` to the list unless it is there already or the list is full.
void Gather(WorldObject* o, WorldObject** list, int& count) {
  for (int k = 0; k < count; ++k) {
    if (list[k] == o) return;
  }
  if (count < MAX_GATHERED) list[count++] = o;
}

}  // namespace

void ContactPoint::HitGroundPlane(ContactTrace& trace) {
  // Only a segment that starts above z = 0 and ends below it.
  if (!(trace.probe.z < PARALLEL_LIMIT && trace.point.z < 0 && trace.probe.z < trace.point.z)) return;
  const int32_t t = FixedDiv(trace.point.z, trace.probe.z);
  if (t <= trace.fraction) return;
  trace.normal[0] = trace.normal[1] = 0;
  trace.normal[2] = 1;
  trace.hit = {trace.point.x, trace.point.y, 0};
  trace.material = nullptr;
  trace.body = nullptr;
  trace.fraction = t;
}

void PhysicsObject::TestHullContacts(const FixedVector& point, const FixedVector& probe, ContactTrace& trace) {
  TurnHull();
  for (size_t i = 0; i < hullTriangles.size(); ++i) {
    const HullTriangle& tri = hullTriangles[i];
    const FixedVector& n = hullNormals[i];
    // The probe must run into the face.
    const int32_t dn = Dot16(probe, n);
    if (!(dn < PARALLEL_LIMIT)) continue;
    const FixedVector& p0 = contacts[static_cast<size_t>(tri.points[0])].trace.point;
    const FixedVector& p1 = contacts[static_cast<size_t>(tri.points[1])].trace.point;
    const FixedVector& p2 = contacts[static_cast<size_t>(tri.points[2])].trace.point;
    // The point behind the face's plane and the segment's start in front.
    const int32_t dp = Dot16(Minus(point, p0), n);
    if (!(dp < 0 && dn < dp)) continue;
    const int32_t t = FixedDiv(dp, dn);
    if (!(t > trace.fraction)) continue;
    const FixedVector hit = {Low32(int64_t{point.x} - FixedMul(t, probe.x)), Low32(int64_t{point.y} - FixedMul(t, probe.y)),
                             Low32(int64_t{point.z} - FixedMul(t, probe.z))};
    // Inside every edge; a hit on an edge itself fails.
    const FixedVector* v[3] = {&p0, &p1, &p2};
    bool inside = true;
    for (int e = 0; e < 3 && inside; ++e) {
      const FixedVector& a = *v[e];
      const FixedVector& b = *v[(e + 1) % 3];
      inside = Dot16(Cross16(Minus(b, a), Minus(hit, a)), n) > 0;
    }
    if (!inside) continue;
    trace.normal[0] = tri.worldNormal[0];
    trace.normal[1] = tri.worldNormal[1];
    trace.normal[2] = tri.worldNormal[2];
    trace.hit = hit;
    trace.material = nullptr;
    trace.body = this;
    trace.fraction = t;
  }
}

bool PhysicsObject::MayTouchBody(const PhysicsObject& other) const {
  auto side = [this](const FixedVector& p) {
    return RotateBack(orientation, MetresBetween(p, predictedPosition));
  };
  const FloatVector o = side(other.predictedPosition);
  int flags = 0;
  if (o.y > contactBox[BOX_MAX_Y]) flags |= 1;
  if (o.y < contactBox[BOX_MIN_Y]) flags |= 2;
  if (o.x > contactBox[BOX_MAX_X]) flags |= 4;
  if (o.x < contactBox[BOX_MIN_X]) flags |= 8;
  if (flags == 0) return true;
  // The other body may still reach into the box with some of its points.
  for (const ContactPoint& c : other.contacts) {
    const FloatVector q = side(c.trace.point);
    if (q.y < contactBox[BOX_MAX_Y]) flags &= ~1;
    if (q.y > contactBox[BOX_MIN_Y]) flags &= ~2;
    if (q.x < contactBox[BOX_MAX_X]) flags &= ~4;
    if (q.x > contactBox[BOX_MIN_X]) flags &= ~8;
    if (flags == 0) return true;
  }
  return false;
}

void PhysicsObject::TestWorldObject(WorldObject* object, int upper, int front, int rear) {
  for (ContactPoint& c : contacts) {
    const int flag = c.bodyPoint.z > centreOfMass.z ? upper : c.bodyPoint.y > 0 ? front : rear;
    if (!flag) continue;
    const FixedVector point = c.trace.point, probe = c.trace.probe;
    object->TestContact(point, probe, c.trace, nullptr, nullptr, nullptr);
  }
}

void PhysicsObject::CollideBody(PhysicsObject* other, const FixedVector& toOther) {
  for (ContactPoint& c : contacts) {
    if (Dot16(c.trace.probe, toOther) <= 0) continue;
    const FixedVector point = c.trace.point, probe = c.trace.probe;
    other->TestHullContacts(point, probe, c.trace);
  }
}

void PhysicsObject::ClearContacts() {
  for (ContactPoint& c : contacts) ContactPoint::HitGroundPlane(c.trace);
}

void PhysicsObject::EndContacts() {
  int offTrack = 0;
  for (ContactPoint& c : contacts) {
    const ContactTrace& t = c.trace;
    if (t.fraction <= 0) {
      c.contactState = 0;
      continue;
    }
    if (c.pressState != 0) {
      c.prevSurfacePoint = c.surfacePoint;
      c.prevNormal = c.normal;
    }
    c.surfacePoint = MetresBetween(t.hit, position);
    c.normal = {t.normal[0], t.normal[1], t.normal[2]};
    if (c.pressState == 0) {
      c.prevSurfacePoint = c.surfacePoint;
      c.prevNormal = c.normal;
    }
    c.prevGrip = c.grip;
    c.grip = 1.0f;
    if (t.body && (awake || t.body->awake)) {
      if (movable) woken = 1;
      if (t.body->movable) {
        t.body->woken = 1;
        if (t.body->GetKind() == BODY_CAR) WorldNoteCarTouch(t.body, CollidingCar);
      }
      c.contactState = 1;
    } else if (t.material) {
      c.contactState = static_cast<uint8_t>(1 + (t.material->flags & 1));
      if (t.material->surfaceKind == ZNOP_KIND_A || t.material->surfaceKind == ZNOP_KIND_B) ++offTrack;
    } else {
      c.contactState = 1;  // the ground plane, or two sleeping bodies
    }
  }
  if (offTrack > 2 && WorldRaceChecksZnop()) WorldReportZnopFailure(1);
}

namespace {

// The collision cylinders of the world objects under the body's circle:
// their square of half side collisionRadius x 655 must meet the square of
// the body's radius about its position (strictly).
int GatherCylinders(const TrackWorld& world, const FixedVector& position, int32_t r, WorldObject** list) {
  int count = 0, x0, x1, y0, y1;
  if (!world.GetCellRange(x0, x1, y0, y1, position.x, position.y, r)) return 0;
  for (int row = y0; row <= y1; ++row) {
    for (int column = x0; column <= x1; ++column) {
      const GridCell& cell = world.gridCells[column + GRID_CELLS * row];
      for (int k = 0; k < cell.radiusObjectCount; ++k) {
        WorldObject* o = cell.radiusObjects[k];
        const int64_t reach = int64_t{o->collisionRadius} * COLLISION_RADIUS_UNIT + r;
        if (std::llabs(int64_t{o->x} - position.x) < reach && std::llabs(int64_t{o->y} - position.y) < reach) {
          Gather(o, list, count);
        }
      }
    }
  }
  return count;
}

// The world objects of the track area whose box meets the square of the
// body's radius about its predicted position (strictly).
int GatherAreaObjects(const TrackWorld& world, const FixedVector& p, int32_t r, WorldObject** list) {
  int count = 0, x0, x1, y0, y1;
  if (!world.GetCellRange(x0, x1, y0, y1, p.x, p.y, r)) return 0;
  const int64_t left = int64_t{p.x} - r, right = int64_t{p.x} + r, low = int64_t{p.y} - r, high = int64_t{p.y} + r;
  for (int row = y0; row <= y1; ++row) {
    for (int column = x0; column <= x1; ++column) {
      const GridCell& cell = world.gridCells[column + GRID_CELLS * row];
      for (int k = 0; k < cell.areaObjectCount; ++k) {
        WorldObject* o = cell.areaObjects[k];
        if (o->boxMinX < right && o->boxMaxX > left && o->boxMinY < high && o->boxMaxY > low) Gather(o, list, count);
      }
    }
  }
  return count;
}

}  // namespace

void PhysicsObject::CollideFixed(float dt) {
  if (!awake && !woken) {
    // Asleep: the traces keep the last active step's crossings, but not
    // what they pointed at, which may be gone.
    for (ContactPoint& c : contacts) {
      c.trace.material = nullptr;
      c.trace.body = nullptr;
    }
    return;
  }
  woken = 0;
  if (awake && CurrentWorld) PushFromCylinders(dt);

  // The reactions that other bodies' contacts left in this one.
  velocity += FloatVector(impulse.x / mass, impulse.y / mass, impulse.z / mass);
  const FloatVector c = Rotate(orientation, centreOfMass);
  angularMomentum += angularImpulse - Cross(c, impulse);
  impulse = {};
  angularImpulse = {};

  Predict(dt);
}

void PhysicsObject::PushFromCylinders(float dt) {
  WorldObject* cylinders[MAX_GATHERED];
  const int32_t r = FixedOfMetres(radius);
  const int count = GatherCylinders(*CurrentWorld, position, r, cylinders);
  for (int k = 0; k < count; ++k) {
    const WorldObject& o = *cylinders[k];
    const float rc = static_cast<float>(o.collisionRadius) * 0.01f;
    const float reach = rc + radius;
    const FixedVector centre = position + FixedOf(Rotate(orientation, centreOfMass));
    const FloatVector off = MetresBetween(centre, {o.x, o.y, 0});
    const float d2 = off.x * off.x + off.y * off.y;
    if (d2 <= CYLINDER_AXIS_LIMIT) continue;
    const float d = std::sqrt(d2);
    const float ux = off.x / d, uy = off.y / d;
    // From beyond the axis out to the centre of mass: where the segment
    // enters the hull is the face the cylinder pushes on.
    ContactTrace t;
    t.point = centre;
    t.probe = {FixedOfMetres(reach * ux), FixedOfMetres(reach * uy), 0};
    const FixedVector from = t.point, probe = t.probe;
    TestHullContacts(from, probe, t);
    if (t.fraction == 0) continue;
    float facing = -(t.normal[0] * ux + t.normal[1] * uy);
    if (!(facing > 0)) continue;
    facing = std::max(facing, CYLINDER_SLANT_LIMIT);
    const float p = static_cast<float>(t.fraction) * (1.0f / 65536.0f) * reach - d + rc / facing;
    if (!(p > 0)) continue;
    const float f = p * stiffness * dt;
    const float g = (ux * velocity.x + uy * velocity.y) * damping * dt;
    const FloatVector J = FloatVector(t.normal[0], t.normal[1], t.normal[2]) * f + FloatVector(ux, uy, 0) * g;
    impulse -= J;
    angularImpulse -= Cross(MetresBetween(t.hit, position), J);
  }
}

void PhysicsObject::Predict(float dt) {
  const float step = dt * 65536.0f;
  predictedPosition = position + FixedVector{SafeRound(step * velocity.x), SafeRound(step * velocity.y),
                                             SafeRound(step * velocity.z)};
  const FloatVector w = Rotate(orientation, Rotate(inverseInertia, RotateBack(orientation, angularMomentum)));
  const FloatVector a = w * dt;
  const float turn = Length(a);
  if (turn <= 0.00001f) {
    predictedOrientation = orientation;
  } else {
    // The turn is about the centre of mass: the origin moves round it.
    Matrix3 r;
    r.SetAxisRotation(a.x / turn, a.y / turn, a.z / turn, turn);
    const Matrix3 next = Multiply(r, orientation);
    const FloatVector shift = Rotate(predictedOrientation, centreOfMass) - Rotate(next, centreOfMass);
    predictedPosition = predictedPosition + FixedOf(shift);
    predictedOrientation = next;
  }
  displacement = {};
  // Each point is probed from the predicted centre of mass out to it: a
  // test keeps the surface met first on the way out.
  const PointTurn turned(predictedOrientation);
  const FixedVector centre = turned.FixedOfTurned(centreOfMass);
  for (ContactPoint& c : contacts) {
    const FixedVector q = turned.FixedOfTurned(c.bodyPoint);
    c.trace = ContactTrace{};
    c.trace.point = predictedPosition + q;
    c.trace.probe = q - centre;
  }
  SetHullTurn(predictedOrientation);
}

void PhysicsObject::Collide(float /*dt*/, int collectNear) {
  if (!enabled) return;
  if (!CurrentWorld) {
    ClearContacts();
    EndContacts();
    return;
  }
  WorldObject* near[MAX_GATHERED];
  const int32_t r = FixedOfMetres(radius);
  const int count = GatherAreaObjects(*CurrentWorld, predictedPosition, r, near);
  const bool collecting = collectNear && CollidingCar;
  if (collecting) CollidingCar->ClearNearObjects();
  if (count == 0) {
    // The ground plane only where the track has nothing at all.
    ClearContacts();
  }
  for (int k = 0; k < count; ++k) {
    if (!near[k]->MayTouch(predictedPosition.x, predictedPosition.y, r)) continue;
    TestWorldObject(near[k], 1, 1, 1);
    if (collecting) CollidingCar->AddNearObject(near[k]);
  }
  if (CurrentPhysicsWorld && !ExtrapolatingRemoteCar && movable) CollideWithBodies(*CurrentPhysicsWorld);
  EndContacts();
}

void PhysicsObject::CollideWithBodies(PhysicsWorld& world) {
  for (int i = 0; i < world.count; ++i) {
    PhysicsObject* b = world.bodies[i];
    if (b == this || !b->enabled || !(awake || b->awake)) continue;
    const FixedVector d = b->predictedPosition - predictedPosition;
    const FloatVector m = MetresBetween(b->predictedPosition, predictedPosition);
    const float reach = b->radius + radius;
    if (!(LengthSquared(m) < reach * reach)) continue;
    if (MayTouchBody(*b) && b->MayTouchBody(*this)) CollideBody(b, d);
  }
}

}  // namespace qov
