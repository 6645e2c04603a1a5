// The world's model list and light schemes.
#pragma once
#include <cstdint>

#include "core/fixed.h"
#include "world/world_colour.h"

namespace qov {

class DataFile;
class MeshObject;
class ModelNode;
class PointSetShape;

// WorldModel kinds.
constexpr uint8_t WORLD_MODEL_OBJECT = 0;  // a model node tree
constexpr uint8_t WORLD_MODEL_SHAPE = 1;   // a named point-set shape

// Bytes of flagBytes.
constexpr int MODEL_PHYSICS_MODE_BYTE = 1;  // 0 no body, 1 body that cannot be woken, 2 movable
constexpr int MODEL_LAYOUT_BYTE = 2;        // not 0: the layout editor may place it

struct WorldModel {
  uint8_t kind = 255;
  uint8_t kindBytes[3] = {};
  float scale = 1.0f;      // of the renderable and the physics hull
  float stiffness = 0, friction = 0, damping = 0;  // contact values of a layout body
  float density = 0;       // areal density for the body's mass
  uint8_t flagBytes[4] = {};
  ModelNode* node = nullptr;        // kind 0, owned
  PointSetShape* shape = nullptr;   // kind 1, owned
  MeshObject* renderable = nullptr; // built on first use, owned

  WorldModel() = default;
  WorldModel(WorldModel&& other) noexcept;
  WorldModel& operator=(WorldModel&& other) noexcept;
  WorldModel(const WorldModel&) = delete;
  WorldModel& operator=(const WorldModel&) = delete;
  ~WorldModel() { Free(); }

  // The model entry of a world file; false when the model data is bad.
  bool Read(DataFile& file, int version);
  void Free();
  // Centre (model axes) and radius of the model, both 16.16 and unscaled;
  // false when the model has no geometry to bound.
  bool ComputeBounds(FixedVector& centre, int32_t& radius) const;
  // The model's mesh at its scale, built on first use (null for a shape,
  // which has no mesh builder, and without graphics).
  MeshObject* BuildRenderable();
  void FreeRenderable();
};

constexpr int LIGHT_SCHEME_RECORD_BYTES = 96;

struct LightScheme {
  // 16 characters in the file; the 17th byte keeps them terminated.
  char name[17] = {};
  char skyName[17] = {};      // sky texture; with "_E" the reflection picture
  char thirdName[17] = {};
  Colour sunColour, secondColour, ambientColour;
  float ambientLevel = 0;     // scales the ambient colour
  float sunLevel = 0;         // scales the sun colour
  float lightValue = 0;
  float sunHeading = 0;       // rad
  float sunPitch = 0;         // rad
  float keptFloats[2] = {0, 0};
  int32_t keptInt = 0;
  Colour lastColour;

  void Read(DataFile& file, int version);
};

}  // namespace qov
