// Movable track-side objects (cones, tyres, barriers) and the markers of a
// layout; the world file's own layout objects also carry start light and
// start and pit place marks.
#pragma once
#include <cstdint>

#include "world/mesh_world_object.h"

namespace qov {

class PhysicsObject;

// objectFlags bits.
constexpr int32_t LAYOUT_NO_MODEL = 1 << 3;
constexpr int32_t LAYOUT_START_LIGHT = 1 << 5;
constexpr int32_t LAYOUT_PLACE_MARK = 1 << 6;   // a place (world file) or the start marker (layout)
constexpr int32_t LAYOUT_PIT_PLACE = 1 << 7;
constexpr int32_t LAYOUT_CHECK_LINE = 1 << 8;
constexpr int32_t LAYOUT_KEEP_HEADING = 1 << 9; // a pit place that keeps its own heading

class LayoutObject : public MeshWorldObject {
 public:
  LayoutObject(int32_t px, int32_t py);

  void Destroy() override;
  bool Load(DataFile& file, int version) override;
  void GetPosition(FixedVector& position, float& h) const override { GetHeadedPosition(position, h, heading); }
  void SetPosition(const FixedVector& position, float heading) override;
  int GetType() const override { return WOT_LAYOUT; }
  void Build() override;
  int LightingKind() const override;
  // The level's lit mesh: the object model's level, or the shape swept with
  // the level's sector count, placed at the object.
  DrawBatch* BuildMesh(int level) override;
  // A knocked object with a body is drawn where its body is; otherwise as
  // a mesh object.
  void Draw() override;

  // Attaches model `index` of the world (-1 detaches).
  void AttachModel(int index);
  // No model, no meshes and no body.
  void DetachModel();
  // A body for a model that can be knocked: the model's hull, resting at
  // the object's place. Nothing without such a model; a model whose hull
  // cannot be built or has no mass says why and the object keeps no body.
  void MakeBody();
  void FreeBody();
  // A knocked object: its model's renderable at the body's place and
  // orientation.
  void DrawWithBody();

  int16_t modelIndex = -1;   // index in the world's model list; -1 none (markers)
  uint8_t markerIndex = 0;   // check line: 0 finish, 1-3 splits; world file place: 1-32
  uint8_t markerWidth = 0;   // layout marker: 0 start position, 1-15 check line width (m)
  float heading = 0;         // rad
  float pitch = 0, roll = 0; // rad, tilt of the ground under the object
  float height = 0;          // m
  int32_t objectFlags = LAYOUT_NO_MODEL;
  PhysicsObject* body = nullptr;  // owned while the object has one
};

}  // namespace qov
