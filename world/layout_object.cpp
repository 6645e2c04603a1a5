/*
 * Gives a layout object its model, bounds, detail levels and physics body. The object keeps only a
 * model index, which is looked up in the current world at each use. Load or AttachModel sets that
 * index, Build then derives the bounding sphere and detail levels from the model and the object's
 * place, and MakeBody turns the model's hull into a body that the object owns until FreeBody.
 * Changing the place or the model releases the lit mesh.
 */
#include "world/layout_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/data_file.h"
#include "core/safe_round.h"
#include "graphics/model_node.h"
#include "world/fixed_ops.h"
#include "world/physics_object.h"
#include "world/physics_world.h"
#include "world/point_set_shape.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

// The range check belongs here because AttachModel refuses only negative indices. A null result
// means no model, and the callers treat it so.
const WorldModel* ModelOf(int index) {
  if (!CurrentWorld || index < 0 || index >= static_cast<int>(CurrentWorld->models.size())) return nullptr;
  return &CurrentWorld->models[static_cast<size_t>(index)];
}

}  // namespace

LayoutObject::LayoutObject(int32_t px, int32_t py) : MeshWorldObject(px, py) {}

void LayoutObject::Destroy() {
  DetachModel();
  MeshWorldObject::Destroy();
}

bool LayoutObject::Load(DataFile& file, int version) {
  heading = file.ReadFloat();
  pitch = file.ReadFloat();
  roll = file.ReadFloat();
  height = file.ReadFloat();
  objectFlags = file.ReadInt();
  int16_t index = static_cast<int16_t>(file.ReadShort());
  markerIndex = static_cast<uint8_t>(file.ReadByte());
  markerWidth = static_cast<uint8_t>(file.ReadByte());
  // Checked once after the whole run of fields, before a truncated index can attach a model. The
  // base class then reads its own part, which follows in the file.
  if (file.Overrun()) return false;
  if (!(objectFlags & LAYOUT_NO_MODEL) && index != -1) AttachModel(index);
  return MeshWorldObject::Load(file, version);
}

// Takes x, y and heading only; height, tilt and an existing body stay as they were.
void LayoutObject::SetPosition(const FixedVector& position, float h) {
  x = position.x;
  y = position.y;
  heading = h;
  ReleaseLitMesh();
}

void LayoutObject::AttachModel(int index) {
  if (index < 0) {
    DetachModel();
    return;
  }
  modelIndex = static_cast<int16_t>(index);
  objectFlags &= ~LAYOUT_NO_MODEL;
  ReleaseLitMesh();
}

void LayoutObject::DetachModel() {
  // Comes before the early return, so that a body is freed even when no model is attached.
  FreeBody();
  if (modelIndex == -1) return;
  modelIndex = -1;
  ReleaseLitMesh();
  levelCount = 0;
}

void LayoutObject::FreeBody() {
  if (!body) return;
  // The physics world must not step a body that no longer exists.
  if (CurrentPhysicsWorld) CurrentPhysicsWorld->Remove(body);
  delete body;
  // Nulling the pointer lets FreeBody run repeatedly, as it does when ReleaseLayoutBodies is
  // followed by DetachModel.
  body = nullptr;
}

void LayoutObject::MakeBody() {
  const WorldModel* model = ModelOf(modelIndex);
  if (!model || model->flagBytes[MODEL_PHYSICS_MODE_BYTE] == 0) return;
  CollisionShape shape;
  const char* status = nullptr;
  const char* name = nullptr;
  if (model->kind == WORLD_MODEL_SHAPE && model->shape) {
    status = model->shape->BuildPhysicsHull(shape, model->scale);
    name = model->shape->name;
  } else if (model->kind == WORLD_MODEL_OBJECT && model->node) {
    status = model->node->BuildPhysicsShape(shape, model->scale, 0xFFFFFFFFu);
    name = model->node->name;
  } else {
    return;
  }
  // The old body is replaced only once a hull source has been found; the returns above leave it in
  // place.
  FreeBody();
  auto* b = new PhysicsObject;
  b->InitContacts();
  b->Init(model->flagBytes[MODEL_PHYSICS_MODE_BYTE] == 2, 0, this);
  b->stiffness = model->stiffness;
  b->friction = model->friction;
  b->damping = model->damping;
  // Heading turns about z, pitch about x and roll about y. The order of the product matters, since
  // rotations do not commute.
  Matrix3 turn, tilt, lean;
  turn.SetAxisRotation(0, 0, 1, heading);
  tilt.SetAxisRotation(1, 0, 0, pitch);
  lean.SetAxisRotation(0, 1, 0, roll);
  // A hull without triangles, or one so flat that it has no mass or no
  // inertia to invert, cannot be stepped.
  bool ok = !shape.triangles.empty();
  // An empty hull never reaches MakeFromShape and keeps the hull builder's own message; only a
  // hull without usable mass gets this one.
  if (ok && !b->MakeFromShape(shape, model->density, {x, y, FixedOfMetres(height)}, Multiply(turn, Multiply(tilt, lean)))) {
    ok = false;
    status = ": No physics - Hull has no mass";
  }
  if (!ok) {
    char line[96];
    snprintf(line, sizeof line, "%.16s %s", name, status);
    WorldShowFlashingMessage(line);
    // Deleted directly, as it was never stored in `body`; BuildLayoutBodies then finds no body and
    // leaves the object out of the grid.
    delete b;
    return;
  }
  body = b;
}

int LayoutObject::LightingKind() const {
  const WorldModel* model = ModelOf(modelIndex);
  if (model && model->kind == WORLD_MODEL_OBJECT) return 2;
  if (model && model->kind == WORLD_MODEL_SHAPE) return 1;
  return 3;
}

// The sphere starts as a point at the object's place, and stays so when there is no model or its
// bounds cannot be computed.
void LayoutObject::Build() {
  SetBoxToPoint();
  sphereRadius = 0;
  sphereCentre = {x, y, SafeRound(height * 65536.0)};
  const WorldModel* model = ModelOf(modelIndex);
  if (!model) return;

  FixedMatrix m;
  m.SetRotationZYX(AngleOfRadians(heading), AngleOfRadians(pitch), AngleOfRadians(roll));
  // The scale goes into the rotation matrix, so turning the centre also scales it. The radius does
  // not pass through the matrix and is scaled separately at the end: at scale 2 a centre 1 m up
  // moves to 2 m and a radius of 0.5 m becomes 1 m.
  int32_t scale = SafeRound(model->scale * 65536.0);
  FixedMatrix scaled;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) scaled.m[r][c] = FixedMul(m.m[r][c], scale);
  }

  FixedVector centre;
  int32_t radius = 0;
  if (model->kind == WORLD_MODEL_SHAPE && model->shape) {
    const PointSetShape& shape = *model->shape;
    int segments = std::max(6, shape.segmentCount);
    int32_t first = SafeRound(shape.detailDistance * 65536.0);
    levelCount = 0;
    for (DetailLevel& level : levels) level = DetailLevel{};
    levels[levelCount++] = {-1, 0, first, static_cast<int16_t>(std::min(segments, 32767)), 0};
    // Half the segments are worth a level of their own only from 14 up: 14 / 2 = 7 is still finer
    // than the last level's 6, while 13 / 2 is already 6. A shape with 20 segments gets levels of
    // 20, 10 and 6.
    if (segments >= 14) levels[levelCount++] = {-1, 0, Low32(int64_t{first} * 2), static_cast<int16_t>(segments / 2), 0};
    levels[levelCount++] = {-1, 0, 0x10000000, 6, 0};
    float middle = 0, r = 0;
    shape.ProfileSphere(middle, r);
    centre = {0, 0, SafeRound(middle * 65536.0)};
    radius = SafeRound(r * 65536.0);
  } else if (model->kind == WORLD_MODEL_OBJECT && model->node) {
    const ModelNode& node = *model->node;
    for (DetailLevel& level : levels) level = DetailLevel{};
    // Held to the size of `levels`, which the loop below would otherwise overrun.
    levelCount = std::min<int>(node.lodCount, MESH_DETAIL_LEVELS);
    for (int i = 0; i < levelCount; ++i) levels[i].levelDistance = node.lodDistance[i];
    if (!model->ComputeBounds(centre, radius)) return;
  } else {
    return;
  }
  FixedVector turned;
  FixedMatrix::Rotate(scaled, centre, turned);
  sphereCentre = sphereCentre + turned;
  sphereRadius = SafeRound(radius * static_cast<double>(model->scale));
}

}  // namespace qov
