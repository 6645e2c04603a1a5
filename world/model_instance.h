// A placed world model that turns to face the wind, its first part spinning
// with the wind strength.
#pragma once
#include <cstdint>

#include "core/fixed.h"
#include "world/world_object.h"

namespace qov {

class MeshObject;

class ModelInstanceObject : public WorldObject {
 public:
  ModelInstanceObject(int32_t px, int32_t py) : WorldObject(px, py) {}

  void Destroy() override;
  bool Load(DataFile& file, int version) override;
  void GetPosition(FixedVector& position, float& heading) const override { GetPlainPosition(position, heading); }
  void SetPosition(const FixedVector& position, float) override { SetPlainPosition(position); }
  int GetType() const override { return WOT_MODEL; }
  void Build() override;
  // Turned to the wind's base heading, its first part spinning with the
  // wind; the mesh is built on the first draw.
  void Draw() override;

  int32_t modelIndex = -1;           // index in the world's model list; -1 none
  MeshObject* builtMesh = nullptr;   // made on the first draw, owned
  float height = 0;                  // m
  int32_t keptValue = 0;
  int16_t spin = 0;                  // 65536 per turn
  uint8_t lastStep = 0;              // low byte of the race step at the last draw
  uint8_t spare = 0;
  FixedTransform transform;          // rotation and 16.16 position (x, y, height)
};

}  // namespace qov
