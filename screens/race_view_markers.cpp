// The race view's drawings in the world, over the scene: the measuring
// poles, the markers of the layout (start position, finish and checkpoint
// gates) and the preview of the model or marker about to be placed under
// the mouse. Everything goes through the world batch in camera axes.
#include <memory>

#include "core/colour.h"
#include "graphics/arm_drawing.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/colours.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_object.h"
#include "graphics/model_node.h"
#include "graphics/render_states.h"
#include "graphics/transforms.h"
#include "screens/race_view.h"
#include "screens/race_view_internal.h"
#include "world/fixed_ops.h"
#include "world/layout.h"
#include "world/layout_object.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_model.h"

namespace qov {

namespace {

constexpr float FIXED = 65536.0f;
constexpr int32_t MARKER_LIFT = 8192;       // 0.125 m above the ground
constexpr int32_t POLE_HEIGHT = 2 << 16;    // m
constexpr float POLE_THICKNESS = 0.04f;     // m
constexpr int32_t POLE_DISC = 5243;         // 0.08 m

// The preview's mesh of a layout model, built on first use and kept while
// the same model of the same world is chosen.
struct PreviewMesh {
  const TrackWorld* world = nullptr;
  const ModelNode* node = nullptr;
  std::unique_ptr<MeshObject> mesh;
  void Free() {
    if (mesh) Object3D::FreeTree(*mesh);
    mesh.reset();
    world = nullptr;
    node = nullptr;
  }
};
PreviewMesh preview;

// A point-set shape (a cone, a tyre) has no model tree to draw from: its
// preview is a layout object of its own, made where the pointer is and
// made again when the pointer moves.
struct PreviewShape {
  const TrackWorld* world = nullptr;
  int index = -1;
  FixedVector at{};
  float heading = 0, pitch = 0, roll = 0;
  std::unique_ptr<LayoutObject> object;
  void Free() {
    if (object) object->Destroy();
    object.reset();
    world = nullptr;
    index = -1;
  }
  bool Holds(const TrackWorld* w, int model, const FixedVector& p, float h, float tilt, float lean) const {
    return object && world == w && index == model && at.x == p.x && at.y == p.y && at.z == p.z && h == heading &&
           tilt == pitch && lean == roll;
  }
};
PreviewShape previewShape;

void DrawShapePreview(int index, const FixedVector& at, float heading, float pitch, float roll) {
  const TrackWorld* w = CurrentWorld;
  if (!previewShape.Holds(w, index, at, heading, pitch, roll)) {
    previewShape.Free();
    auto object = std::make_unique<LayoutObject>(at.x, at.y);
    object->heading = heading;
    object->pitch = pitch;
    object->roll = roll;
    object->height = static_cast<float>(at.z) / FIXED;
    object->AttachModel(index);
    object->Build();
    previewShape.world = w;
    previewShape.index = index;
    previewShape.at = at;
    previewShape.heading = heading;
    previewShape.pitch = pitch;
    previewShape.roll = roll;
    previewShape.object = std::move(object);
  }
  // Drawn at once: the scene's list of blended objects (cones are) has been
  // drawn already, and the preview object may be gone by the next frame.
  previewShape.object->DrawNow();
  GfxSetWorldMatrix(nullptr);
  GfxSetViewMatrix(&CameraViewMatrix);
}

FixedTransform Identity() {
  FixedTransform t;
  t.matrix.Set(FIXED_ONE, 0, 0, 0, FIXED_ONE, 0, 0, 0, FIXED_ONE);
  t.position = {0, 0, 0};
  return t;
}

FixedVector InCamera(const FixedVector& world) {
  FixedVector out;
  FixedMatrix::Rotate(CameraMatrix, world - CurrentCamera->position, out);
  return out;
}

int Vertex(const FixedVector& world, uint32_t colour) {
  const FixedVector c = InCamera(world);
  return BatchWorldVertex(c.x / FIXED, c.y / FIXED, c.z / FIXED, 0.0f, 0.0f, colour);
}

FixedVector Along(const FixedVector& from, const FixedVector& ahead, const FixedVector& across, float forward,
                  float side) {
  const int32_t f = FixedOfMetres(forward), s = FixedOfMetres(side);
  return {Low32(int64_t{from.x} + ((int64_t{ahead.x} * f + int64_t{across.x} * s) >> 16)),
          Low32(int64_t{from.y} + ((int64_t{ahead.y} * f + int64_t{across.y} * s) >> 16)),
          Low32(int64_t{from.z} + ((int64_t{ahead.z} * f + int64_t{across.z} * s) >> 16))};
}

// A flat quadrilateral from `back` to `front` metres along ahead and
// from `left` to `right` across.
void Quad(const FixedVector& at, const FixedVector& ahead, const FixedVector& across, float back, float front,
          float left, float right, uint32_t colour) {
  const int a = Vertex(Along(at, ahead, across, back, left), colour);
  const int b = Vertex(Along(at, ahead, across, back, right), colour);
  const int c = Vertex(Along(at, ahead, across, front, right), colour);
  const int d = Vertex(Along(at, ahead, across, front, left), colour);
  BatchTriangle(a, b, c);
  BatchTriangle(a, c, d);
}

uint32_t MarkerColour(int kind) {
  static const int colours[] = {COLOUR_MUTED_GREEN, COLOUR_MUTED_RED, COLOUR_BLUE, COLOUR_PASTEL_BLUE, COLOUR_CYAN};
  const Colour& c = NamedColours[colours[kind - 1]];
  return PackColour(c.red, c.green, c.blue);
}

// Solid and depth-tested, seen from above or below alike, whatever the
// scene's last object left in force; put back after.
struct MarkerStates {
  static constexpr uint32_t STATES[5][2] = {{RS_CULLMODE, CULL_NONE},
                                            {RS_ZENABLE, 1},
                                            {RS_ZWRITEENABLE, 1},
                                            {RS_ALPHABLENDENABLE, 0},
                                            {RS_ALPHATESTENABLE, 0}};
  uint32_t kept[5];
  MarkerStates() {
    for (int i = 0; i < 5; ++i) {
      kept[i] = GfxGetRenderState(STATES[i][0]);
      GfxSetRenderState(STATES[i][0], STATES[i][1]);
    }
  }
  ~MarkerStates() {
    for (int i = 0; i < 5; ++i) GfxSetRenderState(STATES[i][0], kept[i]);
  }
};

bool Drawable() { return CurrentCamera && CurrentWorld; }

// The model's mesh for the preview; null when it has none to draw.
MeshObject* PreviewMeshOf(int index) {
  const TrackWorld* w = CurrentWorld;
  if (!w || index < 0 || index >= w->modelCount || static_cast<size_t>(index) >= w->models.size()) return nullptr;
  const WorldModel& model = w->models[static_cast<size_t>(index)];
  if (model.kind != WORLD_MODEL_OBJECT || !model.node) return nullptr;
  if (preview.mesh && preview.world == w && preview.node == model.node) return preview.mesh.get();
  preview.Free();
  auto mesh = std::make_unique<MeshObject>();
  mesh->Reset();
  model.node->ResolveTextures(true, false, 0, 0xFFFFFFFFu);
  model.node->BuildMesh(*mesh, nullptr, 0, true, 0, nullptr, FIXED_ONE, FIXED_ONE, 0xFFFFFFFFu, 0);
  Object3D::RemoveEmptyChildren(*mesh);
  mesh->rest = Identity();
  preview.world = w;
  preview.node = model.node;
  preview.mesh = std::move(mesh);
  return preview.mesh.get();
}

}  // namespace

void DrawLayoutModelPreview(int index, const FixedVector& at, float heading, float pitch, float roll) {
  const TrackWorld* w = CurrentWorld;
  if (w && index >= 0 && index < w->modelCount && static_cast<size_t>(index) < w->models.size() &&
      w->models[static_cast<size_t>(index)].kind == WORLD_MODEL_SHAPE && w->models[static_cast<size_t>(index)].shape) {
    return DrawShapePreview(index, at, heading, pitch, roll);
  }
  MeshObject* mesh = PreviewMeshOf(index);
  if (!mesh) return;
  const WorldModel& model = CurrentWorld->models[static_cast<size_t>(index)];
  FixedMatrix turn;
  turn.SetRotationZYX(AngleOfRadians(heading), AngleOfRadians(pitch), AngleOfRadians(roll));
  const int32_t scale = FixedOfMetres(model.scale);
  for (auto& row : turn.m) {
    for (int32_t& v : row) v = FixedMul(v, scale);
  }
  FixedTransform inCamera;
  FixedMatrix::Multiply(CameraMatrix, turn, inCamera.matrix);
  inCamera.position = InCamera(at);
  mesh->Draw(1, inCamera);
  GfxSetViewMatrix(&CameraViewMatrix);
}

void DrawLayoutMarker(const FixedVector& at, float heading, float halfWidth, int kind) {
  if (!CurrentCamera || kind < 1 || kind > 5) return;
  FixedMatrix turn;
  turn.SetRotationZ(AngleOfRadians(heading));
  FixedVector ahead, across;
  FixedMatrix::Rotate(turn, {0, 65536, 0}, ahead);
  FixedMatrix::Rotate(turn, {65536, 0, 0}, across);
  const FixedVector base{at.x, at.y, Low32(int64_t{at.z} + MARKER_LIFT)};
  const uint32_t colour = MarkerColour(kind);
  GfxSetViewMatrix(nullptr);
  SetWorldBatchMaterial(DefaultMaterial);
  {
    MarkerStates states;
    if (kind == 1) {
      const int left = Vertex(Along(base, ahead, across, 0.0f, -1.0f), colour);
      const int right = Vertex(Along(base, ahead, across, 0.0f, 1.0f), colour);
      const int tip = Vertex(Along(base, ahead, across, 2.0f, 0.0f), colour);
      BatchTriangle(left, right, tip);
      Quad(base, ahead, across, -2.0f, 0.0f, -0.5f, 0.5f, colour);
    } else {
      Quad(base, ahead, across, 0.0f, 1.0f, -halfWidth, halfWidth, colour);
      Quad(base, ahead, across, -1.0f, 0.0f, -halfWidth, -halfWidth + 1.0f, colour);
      Quad(base, ahead, across, -1.0f, 0.0f, halfWidth - 1.0f, halfWidth, colour);
    }
    FlushWorldBatch();
  }
  GfxSetViewMatrix(&CameraViewMatrix);
}

void DrawMeasurePole(const FixedVector& point) {
  if (!CurrentCamera) return;
  const FixedVector foot = InCamera(point);
  const FixedVector top = InCamera({point.x, point.y, Low32(int64_t{point.z} + POLE_HEIGHT)});
  GfxSetViewMatrix(nullptr);
  SetWorldBatchMaterial(DefaultMaterial);
  {
    MarkerStates states;
    DrawArmBeam(Identity(), foot, top, POLE_THICKNESS);
    DrawArmDisc(top, POLE_DISC, 0xFF000000u);
    FlushWorldBatch();
  }
  GfxSetViewMatrix(&CameraViewMatrix);
}

void DrawRaceViewMarkers(const RaceView& v) {
  if (!Drawable()) return;
  // The scene's last object may have left its own placement in force.
  GfxSetWorldMatrix(nullptr);
  if (v.measuring >= 1) DrawMeasurePole(v.measure[0]);
  if (v.measuring == 2) DrawMeasurePole(v.measure[1]);
  if (!IsEditing(v)) return;
  const TrackWorld& w = *CurrentWorld;
  int selectedKind = 0;
  for (int i = w.objectCount - w.layoutObjectCount; i < w.objectCount; ++i) {
    const WorldObject* o = w.objects[i];
    if (!o || o->GetType() != WOT_LAYOUT) continue;
    const auto& object = *static_cast<const LayoutObject*>(o);
    const int kind = GetLayoutMarkerKind(object);
    if (kind == 0) continue;
    if (i == v.selectedObject) selectedKind = kind;
      DrawLayoutMarker({object.x, object.y, FixedOfMetres(object.height)}, object.heading, object.markerWidth, kind);
  }
  if (v.selectedModel < 0 && selectedKind == 0) return;
  FixedVector point;
  LayoutRecord record;
  if (!MouseGroundPoint(v, &point) ||
      !MakeLayoutRecord(point, v.heading, v.selectedModel >= 0 ? 0 : selectedKind, v.checkpointWidth,
                        v.selectedModel >= 0 ? v.selectedModel : 0, &record)) {
    return;
  }
  FixedVector at;
  float height = 0, heading = 0, pitch = 0, roll = 0;
  if (!PlaceLayoutObject(record, at, height, heading, pitch, roll)) return;
  at.z = FixedOfMetres(height);
  if (v.selectedModel >= 0) {
    DrawLayoutModelPreview(v.selectedModel, at, heading, pitch, roll);
  } else {
    // The marker as the move key would place it: the record's width code
    // is the gate's half width in metres.
    DrawLayoutMarker(at, heading, static_cast<float>((record.flags >> 2) & 15), selectedKind);
  }
}

void ReleaseRaceViewMarkers() {
  preview.Free();
  previewShape.Free();
}

}  // namespace qov
