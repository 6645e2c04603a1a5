// Mesh groups: the static geometry drawn every frame (track surfaces and
// objects, car bodies, wheels, helmets) kept on the device. One named group
// per model, cut into numbered parts (shown or hidden as a whole: a track
// section, a car panel) and into one sub-group per material with its own
// vertex and index buffer. Each frame the world and the cars mark the parts
// they want drawn, each with a 32-bit mask of the shadow projectors that
// fall on it; the group then draws the marked parts with the fewest state
// changes and passes: up to two projected shadows in the base pass, more in
// multiplying passes, and adding passes for reflective materials.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "graphics/transforms.h"

namespace qov {

struct Material;
struct VertexBuffer;
struct IndexBuffer;
class LightingEnvironment;

constexpr int MESH_GROUP_NAME_LENGTH = 63;
// The vertex type a sub-group takes from its material.
constexpr int VERTEX_TYPE_OF_MATERIAL = 14;
// A projector number that names none.
constexpr int NO_PROJECTOR = 32;
// 16-bit indices: a sub-group holds at most this many vertices.
constexpr int SUB_GROUP_MAX_VERTICES = 65536;

// A vertex as the builders give it; a sub-group's buffer keeps only the
// fields of its vertex type, in the layout's order.
struct MeshBuildVertex {
  float position[3] = {};  // m
  float normal[3] = {};
  float u = 0, v = 0;
  uint32_t diffuse = 0;    // 0xAARRGGBB
  uint32_t specular = 0;
};

// Where a part lies in a sub-group's buffers; all zero for a part without
// triangles there.
struct MeshPartRange {
  uint32_t firstIndex = 0, firstVertex = 0, endIndex = 0, endVertex = 0;
};

// The additive pass a shadowed part still needs: 0 none, 1 the ambient
// light back, 2 and 3 the reflection of a sheet material (untextured,
// textured).
enum AdditiveKind : uint32_t { ADD_NONE = 0, ADD_AMBIENT = 1, ADD_SHEET = 2, ADD_SHEET_TEXTURED = 3 };

struct MeshSubGroup {
  int32_t projectorsUsed = 0;  // 0..2: projectors the last base-pass state applied
  Material* material = nullptr;
  uint32_t vertexCount = 0;
  VertexBuffer* vertices = nullptr;
  IndexBuffer* indices = nullptr;
  // Two words per part: the projectors still to apply after the base pass,
  // then the part's AdditiveKind.
  std::vector<uint32_t> remainingMask;
  int vertexType = VERTEX_TYPE_OF_MATERIAL;
  std::vector<uint32_t> emptyParts;  // bit set: no triangle of the part here
  std::vector<MeshPartRange> partRanges;

  // Building: the finished parts, and the part being added.
  std::vector<MeshBuildVertex> buildVertices;
  std::vector<uint16_t> buildIndices;
  std::vector<MeshBuildVertex> partVertices;
  std::vector<uint16_t> partIndices;

  // Three indices local to the open part; a triangle that names a vertex
  // the part does not have is dropped.
  void AddTriangle(int i0, int i1, int i2);
  bool IsEmpty(int part) const;
};

class MeshGroup {
 public:
  char name[MESH_GROUP_NAME_LENGTH + 1] = {};  // the registry key, compared without regard to case
  float boundsMin[3] = {}, boundsMax[3] = {};  // m: the box of every vertex added
  // The range of marked parts of each kind; part count and 0 after a draw.
  int32_t firstUnshadowed = 0, lastUnshadowed = 0, firstShadowed = 0, lastShadowed = 0;
  Matrix4 matrix;           // the world matrix of the last draw
  int32_t isSearchKey = 0;
  int32_t built = 0;        // set by End
  std::map<const Material*, int> materialMap;  // while building: material -> sub-group
  std::vector<MeshSubGroup> subGroups;
  int32_t partCount = 0;
  int32_t bitsetWords = 0;  // (partCount + 63) / 32
  std::vector<uint32_t> unshadowedParts, shadowedParts;  // bit sets of marked parts
  std::vector<uint32_t> partProjectorMask;  // per part: bit n, projector n shines on it
  uint32_t verticesAdded = 0;  // since Begin: the bounds start at the first

  MeshGroup();

  // Building, once when the model loads: Begin, then for each part AddPart,
  // its vertices and triangles and EndPart, then End.
  void Begin(int subGroupCount);
  // The sub-group's material and vertex type (VERTEX_TYPE_OF_MATERIAL:
  // the material's own layout).
  void SetSubGroup(int index, Material* material, int vertexType);
  // The sub-group that holds a material while the group is built; -1 when
  // it holds none.
  int SubGroupOf(const Material* material) const;
  int AddPart();
  // A vertex of the open part in a sub-group: its index within the part,
  // or -1 when the sub-group or the part is full.
  int AddVertex(int subGroup, const float position[3], const float normal[3], float u, float v, uint32_t diffuse,
                uint32_t specular);
  void EndPart();
  // Makes the buffers; the part count. The group draws only once built.
  int End();

  // Marks a part for the next draw: mask 0 for Draw, else for
  // DrawShadowed with those projectors. Parts outside the group are
  // ignored.
  void MarkPart(int part, uint32_t projectorMask);

  // The unshadowed marks. `environment` null: the default lighting. With
  // perPart every part is drawn on its own, else consecutive parts of a
  // sub-group are drawn as one.
  void Draw(const Matrix4* world, LightingEnvironment* environment, int perPart);
  // The shadowed marks with the projectors below `projectorLimit` in the
  // base and shadow passes (all for 32 or more), the others afterwards.
  void DrawShadowed(int projectorLimit, const Matrix4* world, LightingEnvironment* environment);
  // One part flat into a projector's texture; `world` null: the world
  // matrix of the last draw.
  void DrawIntoShadow(const Matrix4& projection, int part, const Matrix4* world = nullptr);
};

// The registered group of that name, or a new empty one.
MeshGroup* GetMeshGroup(const char* name);
MeshGroup* FindMeshGroup(const char* name);
void DeleteMeshGroup(MeshGroup* group);
// Every group (GfxReleaseResources).
void DeleteAllMeshGroups();
// Counts DeleteAllMeshGroups: an owner that built its groups under an
// older count holds pointers to groups that are gone, and builds again.
extern int MeshGroupGeneration;
int MeshGroupCount();

// Stages 0 and 1 back to wrapping, stage 1 off, stage 0 modulating its
// texture by the diffuse colour, alpha test and specular off.
void RestoreDefaultStageStates();

// The device can use two texture stages at once for the shadows.
bool TwoStageShadows();

}  // namespace qov
