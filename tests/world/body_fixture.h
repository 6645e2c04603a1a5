// Bodies for the rigid-body tests: cube shells made by hand, a still body
// that can be placed anywhere, and a flat or tilted plane as the only
// ground of a small world.
#pragma once
#include <cstdint>
#include <memory>

#include "graphics/shape_mesh.h"
#include "world/physics_object.h"
#include "world/track_world.h"
#include "world/world_material.h"

namespace qov::testing {

// The closed shell of a cube of side `size` whose lowest corner is
// `corner` (body axes, m): 8 points, 12 outward-wound triangles.
CollisionShape CubeShape(float size, const FloatVector& corner);

struct BodyValues {
  float density = 1.0f;       // kg per m^2 of shell
  float stiffness = 20000.0f; // N/m
  float damping = 500.0f;     // N s/m
  float friction = 0.5f;
  int movable = 1, awake = 1;
  LayoutObject* owner = nullptr;
};

// A body made as the makers do: shape, mass properties, bounds, placed at
// `position` (16.16) with `orientation`, motion reset and turned into the
// world.
void MakeBody(PhysicsObject& body, CollisionShape shape, const BodyValues& values, const FixedVector& position,
              const Matrix3& orientation);

// A body that keeps to where it is put: it predicts no motion and
// integrates nothing, but takes part in collisions.
class StillBody : public PhysicsObject {
 public:
  void StepMotion(float, float) override {}
  void MoveOrigin() override {}
};

// The ground z = slope x (x - origin x) through (originX, originY, 0), of
// material `material`, for every point of a world's track area.
class PlaneGround : public WorldObject {
 public:
  PlaneGround(int32_t originX, int32_t originY, float slopeAlongX, const WorldMaterial* material);
  bool MayTouch(int32_t, int32_t, int32_t) override { return true; }
  int TestContact(const FixedVector& point, const FixedVector& probe, ContactTrace& trace, uint32_t*, int32_t*,
                  int32_t*) override;
  bool Load(DataFile&, int) override { return false; }
  void GetPosition(FixedVector& position, float& heading) const override { GetPlainPosition(position, heading); }
  void SetPosition(const FixedVector& position, float) override { SetPlainPosition(position); }
  int GetType() const override { return 99; }
  void Build() override {}
  bool InTrackArea() const override { return true; }

  float normal[3];  // unit, upwards
  const WorldMaterial* material;
};

// A world whose grid covers 0..160 m both ways (cells of 10 m), with one
// configuration and nothing in it; current while it lives.
std::unique_ptr<TrackWorld> EmptyWorld();
// Adds an object to the world and rebuilds the object grid.
void AddToWorld(TrackWorld& world, WorldObject* object);

}  // namespace qov::testing
