/*
 * Builds the pieces the rigid-body tests collide: a closed cube shell, a body ready to move, a
 * sloped plane as ground and a small world to hold them. A test makes the world first, which also
 * makes it the current one, and then adds objects, each addition rebuilding the grid. Positions
 * are 16.16 fixed point, while the plane test works in metres and converts back at the end.
 */
#include "tests/world/body_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "world/fixed_ops.h"
#include "world/world.h"

namespace qov::testing {

CollisionShape CubeShape(float size, const FloatVector& corner) {
  CollisionShape s;
  for (int i = 0; i < 8; ++i) {
    s.points.push_back({corner.x + size * static_cast<float>(i & 1), corner.y + size * static_cast<float>((i >> 1) & 1),
                        corner.z + size * static_cast<float>((i >> 2) & 1)});
  }
  // Point i has x = bit 0, y = bit 1, z = bit 2. Each face as a quad
  // (a, b, c, d) counter-clockwise seen from outside.
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  // Row f is the outward normal of row f of the faces, so the two tables must keep the same order.
  const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (int f = 0; f < 6; ++f) {
    for (int half = 0; half < 2; ++half) {
      CollisionTriangle t;
      t.normal = {normals[f][0], normals[f][1], normals[f][2]};
      // The quad (a, b, c, d) is split along a-c into (a, b, c) and (a, c, d): the first face
      // gives 0, 2, 3 and 0, 3, 1. Both halves keep the winding.
      t.points = {faces[f][0], faces[f][1 + half], faces[f][2 + half]};
      s.triangles.push_back(t);
    }
  }
  return s;
}

void MakeBody(PhysicsObject& body, CollisionShape shape, const BodyValues& v, const FixedVector& position,
              const Matrix3& orientation) {
  body.InitContacts();
  body.Init(v.movable, v.awake, v.owner);
  // The shape came in by value, so the caller's own is untouched. A failed ASSERT returns from
  // this function only; the calling test goes on with a half-made body unless it checks.
  ASSERT_TRUE(body.TakeShape(shape));
  ASSERT_TRUE(body.ComputeMassProperties(v.density));
  body.stiffness = v.stiffness;
  body.damping = v.damping;
  body.friction = v.friction;
  body.ComputeContactBounds();
  body.position = position;
  body.orientation = orientation;
  // Set to match, so the body does not start with a turn between its present and predicted
  // orientation.
  body.predictedOrientation = orientation;
  body.ResetMotion();
  body.TurnIntoWorld();
}

PlaneGround::PlaneGround(int32_t originX, int32_t originY, float slopeAlongX, const WorldMaterial* m)
    : WorldObject(originX, originY), material(m) {
  // The upward normal of z = s x is (-s, 0, 1) over its length: a slope of 0.75 gives 1.25 and so
  // (-0.6, 0, 0.8).
  const float length = std::sqrt(1 + slopeAlongX * slopeAlongX);
  normal[0] = -slopeAlongX / length;
  normal[1] = 0;
  normal[2] = 1 / length;
  boxMinX = boxMinY = 0;
  boxMaxX = boxMaxY = 160 * 65536;
}

int PlaneGround::TestContact(const FixedVector& point, const FixedVector& probe, ContactTrace& trace, uint32_t*,
                             int32_t*, int32_t*) {
  // Heights above the plane along its normal, in metres.
  const double px = (static_cast<double>(point.x) - x) / 65536.0, pz = point.z / 65536.0;
  const double above = px * normal[0] + pz * normal[2];
  const double along = (probe.x / 65536.0) * normal[0] + (probe.z / 65536.0) * normal[2];
  // There is contact only if the point is below the plane and the probe's start, point - probe, is
  // above it. That also keeps along below zero, so the division is never by zero.
  if (!(above < 0) || !(along < above)) return 0;
  // The share of the probe to go back to reach the plane: on flat ground, a point 0.1 m deep with
  // a probe 0.4 m downwards gives 0.25, or 16384.
  const int32_t f = static_cast<int32_t>(std::lround(above / along * 65536.0));
  // The trace keeps the largest fraction among the objects tested, so its fraction must be set
  // before the first test.
  if (f <= trace.fraction) return 0;
  trace.hit = {Low32(int64_t{point.x} - FixedMul(f, probe.x)), Low32(int64_t{point.y} - FixedMul(f, probe.y)),
               Low32(int64_t{point.z} - FixedMul(f, probe.z))};
  trace.normal[0] = normal[0];
  trace.normal[1] = normal[1];
  trace.normal[2] = normal[2];
  trace.material = material;
  trace.body = nullptr;
  trace.fraction = f;
  return 1;
}

std::unique_ptr<TrackWorld> EmptyWorld() {
  auto world = std::make_unique<TrackWorld>();
  world->configs.resize(1);
  world->configCount = 1;
  world->configIndex = 1;
  world->gravity = -9.81f;
  world->BuildObjectGrid();
  // A plain pointer without ownership: the caller must keep the returned world alive while
  // anything uses CurrentWorld.
  CurrentWorld = world.get();
  return world;
}

void AddToWorld(TrackWorld& world, WorldObject* object) {
  world.objects[world.objectCount++] = object;
  // The count is already raised here, so the new grid takes in the added object.
  world.BuildObjectGrid();
}

}  // namespace qov::testing
