/*
 * Loads world models and light schemes from a data file and manages what a model owns. A fixed
 * header comes first, and its kind decides whether a node tree or a point-set shape follows. Read,
 * move assignment and the destructor all pass through Free, so a model can be filled again without
 * leaking its former contents.
 */
#include "world/world_model.h"

#include <utility>

#include "core/data_file.h"
#include "graphics/model_node.h"
#include "world/point_set_shape.h"

namespace qov {

WorldModel::WorldModel(WorldModel&& other) noexcept { *this = std::move(other); }

WorldModel& WorldModel::operator=(WorldModel&& other) noexcept {
  if (this == &other) return *this;
  Free();
  kind = other.kind;
  for (int i = 0; i < 3; ++i) kindBytes[i] = other.kindBytes[i];
  scale = other.scale;
  stiffness = other.stiffness;
  friction = other.friction;
  damping = other.damping;
  density = other.density;
  for (int i = 0; i < 4; ++i) flagBytes[i] = other.flagBytes[i];
  // Taking each pointer and leaving null behind keeps the source's destructor from deleting what
  // now belongs here.
  node = std::exchange(other.node, nullptr);
  shape = std::exchange(other.shape, nullptr);
  renderable = std::exchange(other.renderable, nullptr);
  return *this;
}

// A failed read leaves the partly loaded node or shape in place, still owned, for the next Free. A
// kind other than the two known ones has no data after the header and succeeds with both pointers
// null.
bool WorldModel::Read(DataFile& file, int version) {
  Free();
  kind = static_cast<uint8_t>(file.ReadByte());
  file.ReadBytes(kindBytes, 3);
  scale = file.ReadFloat();
  stiffness = file.ReadFloat();
  friction = file.ReadFloat();
  damping = file.ReadFloat();
  density = file.ReadFloat();
  file.ReadBytes(flagBytes, 4);
  if (file.Overrun()) return false;
  if (kind == WORLD_MODEL_OBJECT) {
    node = new ModelNode;
    node->Clear();
    return node->Read(file, version, false, true);
  }
  if (kind == WORLD_MODEL_SHAPE) {
    shape = new PointSetShape;
    if (!shape->Read(file, version)) return false;
  }
  return !file.Overrun();
}

void WorldModel::Free() {
  delete shape;
  shape = nullptr;
  if (node) node->Free();
  delete node;
  node = nullptr;
  FreeRenderable();
}

bool WorldModel::ComputeBounds(FixedVector& centre, int32_t& radius) const {
  centre = {0, 0, 0};
  radius = 0;
  if (kind != WORLD_MODEL_OBJECT || !node) return false;
  node->ComputeBounds(centre, radius);
  return true;
}

// Fields must be read in file order: 48 bytes of names and 32 of numbers leave 16 of the 96-byte
// record for the four colours. Overrun is not reported here, so the caller has to test the file.
void LightScheme::Read(DataFile& file, int) {
  file.ReadBytes(name, 16);
  file.ReadBytes(skyName, 16);
  file.ReadBytes(thirdName, 16);
  ReadColour(sunColour, file);
  ReadColour(secondColour, file);
  ReadColour(ambientColour, file);
  ambientLevel = file.ReadFloat();
  sunLevel = file.ReadFloat();
  lightValue = file.ReadFloat();
  sunHeading = file.ReadFloat();
  sunPitch = file.ReadFloat();
  keptFloats[0] = file.ReadFloat();
  keptFloats[1] = file.ReadFloat();
  keptInt = file.ReadInt();
  ReadColour(lastColour, file);
}

}  // namespace qov
