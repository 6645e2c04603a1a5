// The placed models that face the wind, the knocked layout objects drawn
// at their bodies' places, and the renderable of a world model that both
// the knocked objects and the layout editor's preview draw.
#include <algorithm>

#include "core/safe_round.h"
#include "graphics/camera.h"
#include "graphics/mesh_object.h"
#include "graphics/model_node.h"
#include "world/layout_object.h"
#include "world/model_instance.h"
#include "world/object_draw.h"
#include "world/physics_object.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

constexpr int MAX_CATCH_UP_STEPS = 4;

// The renderable of a mesh drawn with a world transform, for the camera.
void DrawAt(MeshObject& mesh, const FixedMatrix& matrix, const FixedVector& position) {
  FixedTransform place;
  FixedMatrix::Multiply(CameraMatrix, matrix, place.matrix);
  place.position = InCameraAxes(position);
  mesh.Draw(1, place);
}

MeshObject* BuildModelMesh(ModelNode& node, int32_t scale) {
  node.ResolveTextures(true, false, 0, 0xFFFFFFFFu);
  MeshObject* mesh = new MeshObject;
  mesh->Reset();
  node.BuildMesh(*mesh, nullptr, 0, true, 0, nullptr, scale, scale, 0xFFFFFFFFu, 0);
  Object3D::RemoveEmptyChildren(*mesh);
  return mesh;
}

}  // namespace

MeshObject* WorldModel::BuildRenderable() {
  if (renderable || WorldRunMode() >= 2) return renderable;
  // A point-set shape has no mesh builder here: only object models draw.
  if (kind != WORLD_MODEL_OBJECT || !node) return nullptr;
  renderable = BuildModelMesh(*node, SafeRound(scale * 65536.0));
  return renderable;
}

void WorldModel::FreeRenderable() {
  if (!renderable) return;
  Object3D::FreeTree(*renderable);
  delete renderable;
  renderable = nullptr;
}

void ModelInstanceObject::Destroy() {
  if (!builtMesh) return;
  Object3D::FreeTree(*builtMesh);
  delete builtMesh;
  builtMesh = nullptr;
}

void ModelInstanceObject::Draw() {
  TrackWorld* world = CurrentWorld;
  if (!world || modelIndex < 0 || modelIndex >= static_cast<int32_t>(world->models.size()) || !CurrentCamera) return;
  if (SphereInView(sphereCentre, sphereRadius) == SPHERE_OUTSIDE) return;
  WorldModel& model = world->models[static_cast<size_t>(modelIndex)];
  if (!builtMesh) {
    if (model.kind != WORLD_MODEL_OBJECT || !model.node || WorldRunMode() >= 2) return;
    builtMesh = BuildModelMesh(*model.node, FIXED_ONE);
  }
  transform.matrix.SetRotationZ(static_cast<uint32_t>(static_cast<int32_t>(world->windBaseHeading * 10430.0f)) & 0xFFFF);
  if (!builtMesh->children.empty()) {
    const uint8_t now = static_cast<uint8_t>(WorldRaceStep());
    const int steps = std::min<int>(static_cast<uint8_t>(now - lastStep), MAX_CATCH_UP_STEPS);
    lastStep = now;
    spin = static_cast<int16_t>(spin - SafeRound(0.01 * 6953.368 * world->windStrengthRoot * steps));
    builtMesh->children[0]->rest.matrix.SetRotationY(static_cast<uint16_t>(spin));
  }
  DrawAt(*builtMesh, transform.matrix, transform.position);
}

void LayoutObject::DrawWithBody() {
  if (!body || !CurrentWorld || modelIndex < 0 || modelIndex >= static_cast<int>(CurrentWorld->models.size())) return;
  MeshObject* mesh = CurrentWorld->models[static_cast<size_t>(modelIndex)].BuildRenderable();
  if (!mesh) return;
  FixedMatrix matrix;
  body->orientation.ToFixed(matrix);
  DrawAt(*mesh, matrix, body->position);
}

}  // namespace qov
