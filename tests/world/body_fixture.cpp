#include "tests/world/body_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "graphics/model_node.h"
#include "tools/content/track_builder.h"
#include "world/fixed_ops.h"
#include "world/world.h"

namespace qov::testing {

CollisionShape CubeShape(float size, const FloatVector& corner) {
  // The box model of the content builder, through the shape builder the
  // layout objects use; its points run x, y, z by the bits of their index.
  const float half = size * 0.5f;
  ModelNode* box = content::MakeBoxModel("cube", half, half, half, {"wood"});
  CollisionShape s;
  EXPECT_STREQ(box->BuildPhysicsShape(s, 1.0f, 0xFFFFFFFFu), ": OK");
  box->Free();
  delete box;
  for (auto& p : s.points) p = {p[0] + half + corner.x, p[1] + half + corner.y, p[2] + corner.z};
  return s;
}

void MakeBody(PhysicsObject& body, CollisionShape shape, const BodyValues& v, const FixedVector& position,
              const Matrix3& orientation) {
  body.InitContacts();
  body.Init(v.movable, v.awake, v.owner);
  body.stiffness = v.stiffness;
  body.damping = v.damping;
  body.friction = v.friction;
  ASSERT_TRUE(body.MakeFromShape(shape, v.density, position, orientation));
}

PlaneGround::PlaneGround(int32_t originX, int32_t originY, float slopeAlongX, const WorldMaterial* m)
    : WorldObject(originX, originY), material(m) {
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
  if (!(above < 0) || !(along < above)) return 0;
  const int32_t f = static_cast<int32_t>(std::lround(above / along * 65536.0));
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
  CurrentWorld = world.get();
  return world;
}

void AddToWorld(TrackWorld& world, WorldObject* object) {
  world.objects[world.objectCount++] = object;
  world.BuildObjectGrid();
}

}  // namespace qov::testing
