// The records of built meshes and the builder that turns one level of
// detail of a model node into them: vertices shared per point and colour
// with smooth normals and texture coordinates, triangles with face normals,
// and material ranges in which all triangles of one material lie together.
// The symmetry of the model format is expanded here, and a driver body's
// vertices are bound to skeleton bones.
#pragma once
#include <cstdint>

#include "core/fixed.h"
#include "graphics/colours.h"

namespace qov {

class MeshObject;
class ModelNode;
struct LitVertex;
class LitVertexBatch;
struct Material;

constexpr uint8_t VERTEX_MIRROR_IMAGE = 0x01;

struct MeshVertex {
  uint8_t bone = 0;       // bone transform that moves the vertex (0 without a skeleton)
  uint8_t normalSet = 0;  // builder work flag of the normal weighting
  uint8_t mapping = 0;    // texture mapping index of the vertex's colour
  uint8_t flags = 0;      // bits 6-7 lighting shift, bit 0 mirror image
  FixedVector position;   // 16.16 (m); in bone space when bound to a skeleton
  FixedVector normal;     // length 65536 after building, or zero
  float u = 0.0f, v = 0.0f;
  Colour* colour = nullptr;  // the colour entry of the row used for the build
};

constexpr uint16_t TRIANGLE_IN_FLAG_MASK = 0x2000;

struct MeshTriangle {
  uint16_t vertices[3] = {};
  uint16_t flags = 0;  // 0x2000: the triangle's part is in the build's flag mask
  Colour* colour = nullptr;
  FixedVector normal;  // face normal, length 65536 (zero when degenerate)
};

constexpr uint8_t RANGE_SPECIAL = 0x01;
constexpr uint8_t RANGE_ALPHA = 0x20;
constexpr uint8_t RANGE_MODEL_PLAIN = 0x40;
constexpr uint8_t RANGE_SKIN = 0x80;
constexpr uint8_t NO_ALPHA_RANGE = 255;

struct MaterialRange {
  uint8_t flags = 0;  // bit 0 special, 0x20 alpha-blended, 0x40 plain model material, 0x80 car skin
  Material* material = nullptr;
  int32_t vertexCount = 0;
  int32_t triangleCount = 0;
};

// A driver body's binding: per skeleton segment its flags (bit 0: a left
// and right pair, the second bone the mirror image) and first bone, and the
// bone transforms the vertices are stored relative to.
struct BoneSegment {
  int32_t flags = 0;
  int32_t firstBone = 0;
};
struct MeshSkeleton {
  const BoneSegment* segments = nullptr;
  int segmentCount = 0;
  const FixedTransform* bones = nullptr;
  int boneCount = 0;

  // The bone of a point's segment; a segment or bone the skeleton does not
  // have gives bone 0.
  int BoneOf(int segment, bool mirrorImage) const;
};

// Work capacity of one build.
constexpr int MESH_MAX_VERTICES = 6400;
constexpr int MESH_MAX_TRIANGLES = 6400;

// The eight texture orientations: u = a0 U + a1 V + a4, v = a2 U + a3 V + a5.
extern const float TextureOrientationTable[8][6];
// Row of orientation k (0-7); any other value gives the identity row.
inline const float* TextureTransform(int orientation) {
  return TextureOrientationTable[orientation >= 0 && orientation < 8 ? orientation : 0];
}

// Where a build goes: a drawable mesh, or a track object's batch whose
// vertices are moved by `transform` and whose normals are turned by
// `normalMatrix`.
struct MeshBuildTarget {
  MeshObject* mesh = nullptr;
  LitVertexBatch* batch = nullptr;
  const FixedTransform* transform = nullptr;
  const FixedMatrix* normalMatrix = nullptr;
};

// One build at a time, on the main thread: the work arrays are shared.
class MeshBuilder {
 public:
  static void Build(ModelNode& node, const MeshBuildTarget& target, int colourRow, const MeshSkeleton* skeleton,
                    int32_t scaleX, int32_t scaleYZ, int lod, uint32_t partMask, uint32_t flagMask);
  // The world-space lit form of a built vertex.
  static void LightVertex(const FixedTransform& transform, const FixedMatrix& normalMatrix, const MeshVertex& vertex,
                          LitVertex& out);
};

}  // namespace qov
