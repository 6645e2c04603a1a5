// Making a body: its contact points and hull from a collision shape, its
// mass properties as a thin shell of the hull, its bounds and its reset.
#include "world/physics_object.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qov {

namespace {

// Per thread: the physics world collides and moves bodies on several. (In
// this file alone, and read through the functions: some toolchains check
// a thread variable of another file wrongly under the sanitizers.)
thread_local PhysicsObject* collidingCar = nullptr;
thread_local bool extrapolatingRemoteCar = false;

}  // namespace

PhysicsObject* CollidingCar() { return collidingCar; }
void SetCollidingCar(PhysicsObject* car) { collidingCar = car; }
bool ExtrapolatingRemoteCar() { return extrapolatingRemoteCar; }
void SetExtrapolatingRemoteCar(bool extrapolating) { extrapolatingRemoteCar = extrapolating; }

void ContactPoint::Clear() {
  const FloatVector keep = bodyPoint;
  *this = ContactPoint{};
  bodyPoint = keep;
}

void PhysicsObject::Init(int isMovable, int isAwake, LayoutObject* ownerObject) {
  movable = static_cast<uint8_t>(isMovable);
  awake = static_cast<uint8_t>(isAwake);
  owner = ownerObject;
  mass = 0;
  centreOfMass = {};
  inertia = Matrix3{};
}

void PhysicsObject::InitContacts() {
  contacts.clear();
  hullTriangles.clear();
  hullState = HULL_FIX;
}

void PhysicsObject::FreeContacts() {
  contacts = {};
  hullTriangles = {};
  hullNormals = {};
  hullState = HULL_FIX;
}

bool PhysicsObject::TakeShape(CollisionShape& shape) {
  const size_t pointCount = shape.points.size();
  for (const CollisionTriangle& t : shape.triangles) {
    for (int32_t p : t.points) {
      if (p < 0 || static_cast<size_t>(p) >= pointCount) return false;
    }
  }
  FreeContacts();
  contacts.resize(pointCount);
  for (size_t i = 0; i < pointCount; ++i) contacts[i].bodyPoint = FloatVector(shape.points[i]);
  hullTriangles = std::move(shape.triangles);
  shape.Free();
  // Until its first turn the hull is tested with the world normals it came
  // with (a collision cylinder can push a car before its first prediction).
  hullState = HULL_FIX;
  return true;
}

bool PhysicsObject::MakeFromShape(CollisionShape& shape, float arealDensity, const FixedVector& at, const Matrix3& turn) {
  if (!TakeShape(shape) || !ComputeMassProperties(arealDensity)) return false;
  ComputeContactBounds();
  orientation = turn;
  predictedOrientation = turn;
  position = at;
  ResetMotion();
  TurnIntoWorld();
  return true;
}

void PhysicsObject::ResetMotion() {
  woken = 0;
  enabled = 1;
  restCount = 0;
  velocity = {};
  angularMomentum = {};
  DropImpulses();
  displacement = {};
  for (ContactPoint& c : contacts) c.Clear();
  SetHullTurn(orientation);
}

void PhysicsObject::SetHullTurn(const Matrix3& turn) {
  hullTurn = turn;
  hullState.store(HULL_TURN, std::memory_order_relaxed);
}

void PhysicsObject::TurnHull() {
  // Every change of the hull's triangles leaves the state other than ready.
  if (hullState.load(std::memory_order_acquire) == HULL_READY) return;
  const std::lock_guard<std::mutex> lock(hullLock);
  const uint8_t state = hullState.load(std::memory_order_relaxed);
  if (state == HULL_READY) return;
  hullNormals.resize(hullTriangles.size());
  for (size_t i = 0; i < hullTriangles.size(); ++i) {
    HullTriangle& t = hullTriangles[i];
    if (state == HULL_TURN) {
      const FloatVector n = Rotate(hullTurn, FloatVector(t.normal));
      t.worldNormal = {n.x, n.y, n.z};
    }
    hullNormals[i] = FixedOf(FloatVector(t.worldNormal));
  }
  hullState.store(HULL_READY, std::memory_order_release);
}

void PhysicsObject::ComputeContactBounds() {
  // The box starts at the origin, so it always holds it.
  for (float& b : contactBox) b = 0;
  for (const ContactPoint& c : contacts) {
    contactBox[BOX_MAX_Y] = std::max(contactBox[BOX_MAX_Y], c.bodyPoint.y);
    contactBox[BOX_MIN_Y] = std::min(contactBox[BOX_MIN_Y], c.bodyPoint.y);
    contactBox[BOX_MAX_X] = std::max(contactBox[BOX_MAX_X], c.bodyPoint.x);
    contactBox[BOX_MIN_X] = std::min(contactBox[BOX_MIN_X], c.bodyPoint.x);
  }
}

// The inverse by cofactors over the determinant; false when the matrix is
// singular or the result is not finite (a flat or broken hull), which
// would turn every later step of the body into inf and NaN.
bool InvertByCofactors(const Matrix3& a, Matrix3& out) {
  const float (&m)[3][3] = a.m;
  Matrix3 c;
  c.m[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  c.m[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
  c.m[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  c.m[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  c.m[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  c.m[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
  c.m[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  c.m[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  c.m[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  const float det = m[0][0] * c.m[0][0] + m[0][1] * c.m[1][0] + m[0][2] * c.m[2][0];
  if (!(det != 0.0f) || !std::isfinite(det)) return false;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      c.m[i][j] = c.m[i][j] / det;
      if (!std::isfinite(c.m[i][j])) return false;
    }
  }
  out = c;
  return true;
}

// The triangle's own second moments about its centroid g, times w / 18:
// sum over the vertices of d.a d.b less half the cross sums, d = v - g.
void AddTriangleSpread(const FloatVector (&v)[3], const FloatVector& g, float w, Matrix3& inertia) {
  const float s = w * 0.055555556f;
  float d[3][3];
  for (int i = 0; i < 3; ++i) {
    d[i][0] = v[i].x - g.x;
    d[i][1] = v[i].y - g.y;
    d[i][2] = v[i].z - g.z;
  }
  float q[3][3];
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      float same = 0, cross = 0;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          if (i == j) {
            same += d[i][a] * d[j][b];
          } else {
            cross += d[i][a] * d[j][b];
          }
        }
      }
      q[a][b] = s * (same - 0.5f * cross);
    }
  }
  inertia.m[0][0] += q[1][1] + q[2][2];
  inertia.m[1][1] += q[0][0] + q[2][2];
  inertia.m[2][2] += q[0][0] + q[1][1];
  inertia.m[0][1] -= q[0][1];
  inertia.m[1][0] -= q[0][1];
  inertia.m[0][2] -= q[0][2];
  inertia.m[2][0] -= q[0][2];
  inertia.m[1][2] -= q[1][2];
  inertia.m[2][1] -= q[1][2];
}

bool PhysicsObject::ComputeMassProperties(float arealDensity) {
  // Each triangle is a plate of its area at its centroid.
  struct Plate {
    FloatVector v[3];
    FloatVector g;
    float w;
  };
  std::vector<Plate> plates;
  plates.reserve(hullTriangles.size());
  FloatVector moment;
  for (const HullTriangle& t : hullTriangles) {
    Plate p;
    for (int i = 0; i < 3; ++i) p.v[i] = contacts[static_cast<size_t>(t.points[static_cast<size_t>(i)])].bodyPoint;
    p.g = (p.v[0] + p.v[1] + p.v[2]) * 0.33333334f;
    p.w = Length(Cross(p.v[1] - p.v[0], p.v[2] - p.v[0])) * 0.5f * arealDensity;
    mass += p.w;
    moment += p.w * p.g;
    plates.push_back(p);
  }
  // A body without area has no centre of mass to divide out.
  if (!(mass > 0.0f) || !std::isfinite(mass)) return false;
  centreOfMass = {moment.x / mass, moment.y / mass, moment.z / mass};

  Matrix3& I = inertia;
  for (const Plate& p : plates) {
    const FloatVector& g = p.g;
    const float w = p.w;
    I.m[0][0] += w * (g.y * g.y + g.z * g.z);
    I.m[1][1] += w * (g.x * g.x + g.z * g.z);
    I.m[2][2] += w * (g.x * g.x + g.y * g.y);
    I.m[0][1] -= w * g.x * g.y;
    I.m[1][0] -= w * g.x * g.y;
    I.m[0][2] -= w * g.x * g.z;
    I.m[2][0] -= w * g.x * g.z;
    I.m[1][2] -= w * g.y * g.z;
    I.m[2][1] -= w * g.y * g.z;
    AddTriangleSpread(p.v, g, w, I);
  }
  // From the body origin to the centre of mass.
  const FloatVector& c = centreOfMass;
  const float m = mass;
  I.m[0][0] -= m * (c.y * c.y + c.z * c.z);
  I.m[1][1] -= m * (c.x * c.x + c.z * c.z);
  I.m[2][2] -= m * (c.x * c.x + c.y * c.y);
  I.m[0][1] += m * c.x * c.y;
  I.m[1][0] += m * c.x * c.y;
  I.m[0][2] += m * c.x * c.z;
  I.m[2][0] += m * c.x * c.z;
  I.m[1][2] += m * c.y * c.z;
  I.m[2][1] += m * c.y * c.z;
  if (!InvertByCofactors(I, inverseInertia)) return false;

  float largest = 0;
  for (const ContactPoint& p : contacts) largest = std::max(largest, LengthSquared(p.bodyPoint));
  radius = std::sqrt(largest);
  return true;
}

}  // namespace qov
