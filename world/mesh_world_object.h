// World objects with their own levels of detail and precomputed lighting per
// light scheme: layout objects and drivable surface pieces.
#pragma once
#include <cstdint>
#include <vector>

#include "world/world_object.h"

namespace qov {

class DataFile;
class DrawBatch;

constexpr int MESH_DETAIL_LEVELS = 4;

struct DetailLevel {
  int32_t groupIndex = -1;     // world mesh group holding this level, -1 none
  int32_t partIndex = 0;       // the object's part in that group
  int32_t levelDistance = 0;   // 16.16: the level is used up to this distance
  int16_t segmentCount = 0;    // sectors of a lathe level
  int16_t levelFlag = 0;
};

// One level's lighting lists for one light scheme, handed to the mesh
// builder when the level is built.
struct LevelLighting {
  std::vector<uint32_t> listB;
  std::vector<uint32_t> listA;
  int32_t valueC = 0;
  std::vector<uint32_t> listC;
};

constexpr int32_t SCHEME_LIGHTING_IN_FILE = 1 << 0;  // the file holds level data
constexpr int32_t SCHEME_LIGHTING_HAS_DATA = 1 << 1; // some level has data

// The smallest record: its flags and its light value.
constexpr uint64_t SCHEME_LIGHTING_MIN_BYTES = 8;

struct SchemeLighting {
  float lightValue = 0;
  int32_t lightFlags = 0;
  std::vector<LevelLighting> levelLighting;  // 4 entries while both flag bits are set

  // The object's record for one scheme. False (file marked) when a count
  // is larger than the data left.
  bool Read(DataFile& file);
  void Free();
};

class MeshWorldObject : public WorldObject {
 public:
  void Destroy() override;
  bool Load(DataFile& file, int version) override;
  bool IsMesh() const override { return true; }
  // Shading mode of the object's meshes.
  virtual int LightingKind() const = 0;

  // The level's lighting of the current light scheme, or null.
  const LevelLighting* CurrentLighting(int level) const;
  void FreeSchemeLighting(int scheme);
  // One empty record per light scheme of the current world.
  void AllocateSchemeLighting(int schemeCount);
  // Frees the lit mesh (built again when next drawn).
  void ReleaseLitMesh();
  // The lit mesh, every scheme's lists, and the object built again.
  void FreeMeshes();
  // The lit mesh of one level, or null when the level has nothing to draw
  // (the caller owns it).
  virtual DrawBatch* BuildMesh(int level) = 0;

  void Draw() override;
  // As Draw, but a blended object too at once rather than in the world's
  // list of them (an object drawn after the scene, that may not outlive
  // the frame).
  void DrawNow();
  // Draws at a distance (16.16) from the camera: the level that covers it,
  // from the world's mesh groups or from the object's own lit mesh. With
  // `drawNow` a group part is drawn at once rather than with the groups.
  void DrawAtDistance(int32_t distance, int drawNow, int shadowArgument, int viewResult);
  // Appends the lit mesh of `level` to the mesh group being built as its
  // next part (the group's index in the world's list is `groupNumber`).
  void MergeInto(class MeshGroup& group, int groupNumber, int level);

  uint8_t knocked = 0;      // not drawn as static scenery
  uint8_t dropped = 0;      // knocked object stopped by the physics world
  uint8_t sortedAlpha = 0;  // drawn through the alpha sort tree
  uint8_t additive = 0;
  std::vector<SchemeLighting> schemeLighting;
  int32_t levelCount = 0;   // 0-4
  DetailLevel levels[MESH_DETAIL_LEVELS];
  DrawBatch* litMesh = nullptr;  // owned
  // The distances the lit mesh covers (level detail units): from litNear
  // to litFar, -1 for no end.
  int32_t litNear = 0, litFar = -1;
  int32_t shadowRequest = 0;

 protected:
  MeshWorldObject(int32_t px, int32_t py);

 private:
  void DrawFromCamera(bool now);
};

}  // namespace qov
