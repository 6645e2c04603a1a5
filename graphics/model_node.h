// Object models: trees of model nodes read from the KWEOBJ format (the
// vehicle object files data\veh\<family>.vob, the helmet model, and the
// model sections inside car definitions, world files and the human model
// file). A node holds points, triangles, a colour table, textures,
// materials, texture mappings, up to four levels of detail and sub-nodes.
//
// Coordinates are 16.16 fixed point (65536 = 1 m) in the model's own axes:
// x across (the mirror axis), y along, z up. Angles are 16-bit fractions of
// a turn.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fixed.h"
#include "graphics/colours.h"

namespace qov {

class DataFile;
class MeshObject;
class ModelNode;
class Object3D;
class ShapeMesh;
struct CollisionShape;
class LitVertexBatch;
struct Material;
struct MeshSkeleton;
struct MeshVertex;
struct ModelMaterial;
struct Screen;

constexpr int MODEL_MAX_VERSION = 250;
constexpr int MODEL_MAX_LODS = 4;
constexpr int MODEL_PART_COUNT = 32;
// Point references keep the index in bits 0-13 and the mirror image in bit 15.
constexpr uint16_t POINT_INDEX_MASK = 0x3FFF;
constexpr uint16_t POINT_MIRROR_BIT = 0x8000;
// Sub-nodes nest this deep at most; a deeper file is refused (the readers,
// builders and mirror operations recurse once per level).
constexpr int MODEL_MAX_DEPTH = 32;

// The 3-character code of the car whose model is being read: skin texture
// records take it as the prefix of their names. The car definition reader
// sets it before it reads the car's model.
extern char ModelCarCode[4];

// One entry of the colour table (16 bytes in the file).
struct ModelColourEntry {
  Colour colour;      // red, green, blue, flags (bit 0 fixed, bit 2 up-normal)
  char name[10] = {}; // zero-padded: key letter, key digit, rest ("M2spoke")
  uint16_t mapping = 0;  // texture mapping of triangles of this colour (low byte used)
};

class ModelColourTable {
 public:
  // An empty table: no rows, no columns.
  ModelColourTable() = default;

  // u16 rows, u16 columns, then rows x columns entries. Returns false (the
  // table stays empty, the file is marked overrun) when the entries cannot
  // be in the bytes that are left.
  bool Read(DataFile& file);
  void Free();

  // Derives the keyed colours: in every row each "C", "D" and "E" entry
  // takes the colour of the "M" entry of its digit (copy, 3/5, 2/5); then the
  // shared "G_", "K_" and "L_" entries of `row` are copied into every row.
  void ApplyKeys(int row);

  ModelColourEntry* Entry(int row, int column) { return &entries[static_cast<size_t>(row) * columns + column]; }
  const ModelColourEntry* Entry(int row, int column) const {
    return &entries[static_cast<size_t>(row) * columns + column];
  }

  uint16_t rows = 0;
  uint16_t columns = 0;
  std::vector<ModelColourEntry> entries;  // row-major
};

constexpr uint8_t POINT_SYMMETRIC = 0x01;
constexpr uint8_t POINT_ON_MIRROR_PLANE = 0x02;
constexpr int VERTEX_NONE = -1;

struct ModelPoint {
  uint8_t flags = 0;    // bit 0 symmetric, bit 1 on the mirror plane, bits 6-7 lighting shift
  uint8_t segment = 0;  // skeleton segment of a driver body
  uint8_t kept[2] = {};
  FixedVector position;  // 16.16 (m)
  // Builder work fields: the vertex made for the point as stored and for its
  // mirror image (VERTEX_NONE for none), and its shape vertex.
  int vertex[2] = {VERTEX_NONE, VERTEX_NONE};
  int shapeVertex = VERTEX_NONE;

  static bool IsSymmetric(const ModelPoint& p) { return p.flags & POINT_SYMMETRIC; }
  static bool OnMirrorPlane(const ModelPoint& p) { return p.flags & POINT_ON_MIRROR_PLANE; }
};

constexpr uint8_t TRIANGLE_SYMMETRIC = 0x01;
constexpr uint8_t TRIANGLE_SIDE_FLIP = 0x10;

// One triangle (12 bytes in the file).
struct ModelTriangle {
  uint8_t flags = 0;   // bit 0 symmetric, bit 4 moves on a side flip
  uint8_t part = 0;    // bits 0-4: part number 0..31
  uint8_t colour = 0;  // column of the colour table
  uint8_t weight = 0;  // normal weight: 0 light, 1 or more heavy
  int8_t lod = 0;      // level of detail; negative: never drawn
  uint8_t group = 0;   // smoothing group
  uint16_t points[3] = {};  // point references

  int Part() const { return part & 31; }
};

constexpr uint8_t TEXTURE_SKIN = 0x01;

struct ModelTexture {
  uint8_t flags = 0;  // bit 0: car skin texture
  uint8_t kept[3] = {};
  // The stored 16 characters, after "<car code>_" for a skin texture.
  char name[21] = {};
};

struct ModelMaterial {
  char name[17] = {};
  uint8_t flags = 0;
  uint8_t orientation = 0;  // 0..7, row of the texture orientation table
  uint8_t texture = 0;      // index into the node's textures
  uint8_t special = 0;      // nonzero marks the material's ranges (range flag bit 0)
  uint8_t width = 0, height = 0, left = 0, top = 0;  // texture rectangle (1/64)
  Material* handle = nullptr;  // resolved material, null until resolved
};

// Which model coordinates give a texture's u and v.
enum TextureMappingType { MAPPING_NONE, MAPPING_MINUS_X_Z, MAPPING_X_Z, MAPPING_Y_Z, MAPPING_MINUS_Y_Z,
                          MAPPING_X_Y, MAPPING_MINUS_X_Y };

struct TextureMapping {
  char name[17] = {};  // "U_..." is never mirrored like a picture
  uint8_t type = 0;
  uint8_t kept = 0;
  uint8_t work = 0;      // builders' mark, 0 outside a build
  int8_t rotation = 0;   // degrees, -90..90
  int32_t u0 = 0, u1 = 0;  // 16.16: the range that maps onto the rectangle's width
  int32_t v0 = 0, v1 = 0;  // 16.16: the range for its height
  int32_t material[2] = {0, 0};  // material for vertices as stored, for mirrored ones

  // Adjusts the mapping for a mirrored copy of `node`.
  static void Mirror(TextureMapping& mapping, const ModelNode& node);
  // Texture coordinates of a vertex at model-space `position` (before
  // scaling or bone transform) on `material`'s texture rectangle.
  static void Apply(MeshVertex& vertex, const FixedVector& position, const TextureMapping& mapping,
                    const ModelMaterial& material);
  // True for the types whose u is taken from x.
  static bool TakesUFromX(int type) { return type == 1 || type == 2 || type == 5 || type == 6; }
};

constexpr uint16_t NODE_SYMMETRIC = 0x0001;

// Placement of one built node (the builders' transform list).
struct ModelTransformRecord {
  FixedVector position;
  uint16_t angles[3] = {};  // A, B, C
};

class ModelNode {
 public:
  // Every field zero: no arrays, no sub-nodes.
  void Clear();
  // Frees the arrays and the sub-nodes (recursively); the node stays usable.
  void Free();

  // Reads one node record at the file's position, then its sub-nodes. With
  // `placed`, angles A, B, C and the hidden byte are read as 0. A record
  // with a count or an index outside its tables, nesting deeper than
  // MODEL_MAX_DEPTH, or a file that ends early is refused: the node is freed,
  // the file is marked overrun and the result is false.
  bool Read(DataFile& file, int version, bool placed, bool isRoot);

  // Mirror image across x = 0 of the node and all its sub-nodes; twice
  // restores it.
  void Mirror();
  // Moves the triangles marked for a side flip to the mirror images of their
  // points and mirrors the sub-nodes of types 4 and 10; twice restores it.
  void FlipMarkedTriangles();

  // Resolves the material handles of the materials that the triangles of
  // the parts in `partMask` use (this node only). Mode 0 for a track object,
  // else 2 for a car's body root, else 1.
  void ResolveTextures(bool trackObject, bool carRoot, int plateSlot, uint32_t partMask);
  void ResolveTexturesInMode(int mode, int plateSlot, uint32_t partMask);

  // Fills a reset mesh (and with `recurse` one child per sub-node copy) from
  // one level of detail; answers the mesh's bounding radius (16.16).
  // `skeleton` binds a driver body's vertices to bones (null otherwise);
  // scaleX and scaleYZ are 16.16 factors; `transformList`, when given,
  // receives one record per node built.
  int32_t BuildMesh(MeshObject& mesh, std::vector<ModelTransformRecord>* transformList, int lod, bool recurse,
                    int colourRow, const MeshSkeleton* skeleton, int32_t scaleX, int32_t scaleYZ, uint32_t partMask,
                    uint32_t flagMask);
  // Fills a track object's batch: the node and all its sub-nodes merged, in
  // world space, lit by the world's light.
  void FillLitBatch(LitVertexBatch& batch, const FixedTransform& transform, const FixedMatrix& normalMatrix,
                    int lod, int colourRow);
  // Centre and radius (16.16) of the points the triangles use, symmetric
  // points counted on both sides.
  void ComputeBounds(FixedVector& centre, int32_t& radius) const;

  // Fills a reset shape from one level of detail of this node (no sub-nodes).
  void BuildShapeMesh(ShapeMesh& shape, std::vector<ModelTransformRecord>* transformList, int lod, int colourRow,
                      const MeshSkeleton* skeleton, uint32_t partMask, uint32_t flagMask);
  // Gives a body its collision points and triangles from the lowest level of
  // detail, scaled by `scale`; answers the status text that the caller
  // appends to its own message (": OK" or why there is no physics).
  const char* BuildPhysicsShape(CollisionShape& body, float scale, uint32_t partMask);

  bool IsSymmetric() const { return flags & NODE_SYMMETRIC; }
  // The node's rotation in its parent's axes.
  void Rotation(FixedMatrix& out) const;
  // Rotation and position as one transform.
  void Transform(FixedTransform& out) const;

  char name[17] = {};
  uint16_t flags = 0;  // bit 0 symmetric
  uint16_t type = 0;
  uint16_t lodCount = 0;  // at most 4
  uint16_t groupCount = 0;
  int32_t lodDistance[MODEL_MAX_LODS] = {};  // 16.16
  uint8_t hidden = 0;
  uint16_t angles[4] = {};  // A, B, C and one kept value
  FixedVector position;     // 16.16, in the parent's axes
  ModelColourTable colours;
  std::vector<ModelPoint> points;
  std::vector<ModelTriangle> triangles;
  std::vector<int32_t> groupValues;
  std::vector<ModelTexture> textures;
  std::vector<ModelMaterial> materials;
  std::vector<TextureMapping> mappings;
  char partNames[MODEL_PART_COUNT][9] = {};  // root only
  std::vector<ModelNode> subNodes;
  Object3D* lastMesh = nullptr;  // the last mesh or shape built from the node

 private:
  bool ReadNode(DataFile& file, int version, bool placed, bool isRoot, int depth);
  bool IndicesValid() const;
  void AddChildToLitBatch(ModelNode& sub, LitVertexBatch& batch, const FixedTransform& parentTransform,
                          const FixedMatrix& parentNormalMatrix, int lod, int colourRow);
};

// Loads an object model file into a cleared node: magic "KWEOBJ", versions
// up to 250, the root read with part names. With `placed` the root sits
// unturned and unhidden at its stored position and is not symmetric.
// Returns 1, or 0 when the file cannot be opened (the data file layer
// reports why, to `screen` when one is given) or its model is refused
// ("Corrupted file :" and the path in deb.log); the node is then empty.
int LoadObjectModel(ModelNode& node, const char* path, int placed, Screen* screen = nullptr);

// The material of a model texture name in a resolution mode (0 track
// object, 1 model, 2 car body with the world's reflection). A "s_sky"
// texture of a track object sets *special. Never null.
Material* ResolveModelTexture(const char* name, int mode, bool withReflection, int plateSlot, uint8_t* special);

// The light-scheme table of a track path: n x m cells of one int32 and of
// one pair of int32 each.
struct LightSchemeRecord {
  LightSchemeRecord() = default;
  ~LightSchemeRecord() { Free(); }
  LightSchemeRecord(const LightSchemeRecord&) = delete;
  LightSchemeRecord& operator=(const LightSchemeRecord&) = delete;
  void Free();

  int32_t n = 0;
  int32_t m = 0;
  std::vector<int32_t> values;                 // n x m
  std::vector<std::array<int32_t, 2>> pairs;  // n x m
};

}  // namespace qov
