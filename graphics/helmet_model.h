// The driver's helmet: one model shared by every driver
// (data\hmn\helmet.kwe), painted with each driver's helmet picture
// ("HEL_<skin>").
// Its meshes come in two forms: one mesh per level of detail for drawing
// through the world batch, and one mesh group holding a part per level for
// the device.
#pragma once
#include <cstdint>
#include <memory>

#include "graphics/model_node.h"

namespace qov {

class LightingEnvironment;
class MeshGroup;
class MeshObject;
struct Matrix4;
struct Material;

constexpr int HELMET_LEVELS = 4;

struct HelmetModel {
  int32_t loaded = 0;
  ModelNode node;
  std::unique_ptr<MeshObject> meshes[HELMET_LEVELS];  // mode 1 materials, in the helmet's axes
  int32_t levelCount = 0;
  MeshGroup* group = nullptr;   // "Helmet%d": part n is level n
  int32_t groupGeneration = -1; // MeshGroupGeneration the group was built under
  int32_t buildNumber = 0;      // names never repeat
  int32_t skinSubGroup = -1;    // the sub-group of the painted picture, -1 none
};

extern HelmetModel Helmet;

// At start-up: the model and its meshes; 0 when the file cannot be read
// (no helmets are drawn).
int LoadHelmetModel();
void FreeHelmetModel();
void BuildHelmetModels();
void FreeHelmetModels();
// The meshes stay, the group is forgotten (the device discarded it).
void ClearHelmetModels();
void RebuildHelmetModels();
// Names the model's painted pictures "HEL_<skin>" and greys its paint keys.
void TintHelmet(const char* skin);

// The helmet of a level drawn through the world batch at `transform`
// (helmet axes to camera axes), its picture replaced by `skin` when one is
// given.
void DrawHelmetMesh(int level, const FixedTransform& transform, Material* skin);
// The helmet of a level drawn through its mesh group at `world`, its
// picture replaced by `skin` when one is given. The group is built again
// when a display change discarded it.
void DrawHelmetGroup(int level, const Matrix4& world, LightingEnvironment* lighting, Material* skin);

}  // namespace qov
