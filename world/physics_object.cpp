#include "world/physics_object.h"

namespace qov {

PhysicsObject* CollidingCar = nullptr;
int ExtrapolatingRemoteCar = 0;

void ContactPoint::Clear() {
  const FloatVector keep = bodyPoint;
  *this = ContactPoint{};
  bodyPoint = keep;
}

void ContactPoint::HitGroundPlane(ContactTrace&) {}

void PhysicsObject::TestWorldObject(WorldObject*, int, int, int) {}
void PhysicsObject::CollideBody(PhysicsObject*, const FixedVector&) {}
void PhysicsObject::ClearContacts() {}
void PhysicsObject::EndContacts() {}
void PhysicsObject::Integrate(float, float) {}
void PhysicsObject::CollideFixed(float) {}
void PhysicsObject::MoveOrigin() {}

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
}

void PhysicsObject::FreeContacts() {
  contacts = {};
  hullTriangles = {};
}

bool PhysicsObject::TakeShape(CollisionShape&) { return false; }
void PhysicsObject::ResetMotion() {}
void PhysicsObject::ComputeContactBounds() {}
bool PhysicsObject::ComputeMassProperties(float) { return false; }
void PhysicsObject::Collide(float, int) {}
void PhysicsObject::TestHullContacts(const FixedVector&, const FixedVector&, ContactTrace&) {}
bool PhysicsObject::MayTouchBody(const PhysicsObject&) const { return true; }
void PhysicsObject::ApplyContactForces(float) {}
void PhysicsObject::IntegrateMotion(float, FloatVector*) {}

}  // namespace qov
