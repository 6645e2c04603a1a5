/*
 * Turns one level of detail of a model node into vertices, triangles and material ranges, for a
 * drawable mesh or a lit batch. Build first collects corners and face normals group by group in
 * one shared work area, then writes them out material by material, computing texture coordinates
 * on the way. Points hold the index of their first work vertex, and link chains lead on to the
 * versions in other colours, so the slots must be reset before each group and the normals finished
 * before the next reset. If a triangle proves to straddle two materials, the output stage alone
 * starts over. Because the work area is a single static object, builds must not overlap.
 */
#include "graphics/mesh_builder.h"

#include <strings.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/rounding.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/mesh_object.h"
#include "graphics/model_node.h"

namespace qov {

// The offsets in the last two columns bring the turned unit square back onto itself. With the
// quarter turn, u = V and v = 1 - U, so (1, 0) goes to (0, 0) and (0, 0) goes to (0, 1).
const float TextureOrientationTable[8][6] = {
    {1, 0, 0, 1, 0, 0},    // as is
    {0, 1, -1, 0, 0, 1},   // quarter turn
    {-1, 0, 0, -1, 1, 1},  // half turn
    {0, -1, 1, 0, 1, 0},   // three-quarter turn
    {-1, 0, 0, 1, 1, 0},   // flipped across
    {0, 1, 1, 0, 0, 0},    // swapped axes
    {1, 0, 0, -1, 0, 1},   // flipped up-down
    {0, -1, -1, 0, 1, 1},  // swapped and flipped
};

int MeshSkeleton::BoneOf(int segment, bool mirrorImage) const {
  if (!segments || segment < 0 || segment >= segmentCount) return 0;
  const BoneSegment& s = segments[segment];
  // For a paired segment with first bone 4, the stored side gets bone 4 and the mirror image bone
  // 5. The sum is made in 64 bits so that a large firstBone cannot overflow before the range test.
  int64_t bone = int64_t{s.firstBone} + ((mirrorImage && (s.flags & 1)) ? 1 : 0);
  // The bone index is kept in a byte of the vertex.
  if (bone < 0 || bone >= boneCount || bone > 255) return 0;
  return static_cast<int>(bone);
}

namespace {

constexpr float UNIT = 1.0f / 65536.0f;
constexpr float PI = 3.14159265358979323846f;

// The shared work state of one build.
struct Work {
  // The arrays are not cleared between builds. Only entries below vertexCount and triangleCount
  // have meaning.
  MeshVertex vertices[MESH_MAX_VERTICES];
  FixedVector modelPositions[MESH_MAX_VERTICES];  // before scaling or bone transform
  int32_t links[MESH_MAX_VERTICES];               // next vertex of the same point, or VERTEX_NONE
  int32_t outIndex[MESH_MAX_VERTICES];
  int32_t outMaterial[MESH_MAX_VERTICES];
  MeshTriangle triangles[MESH_MAX_TRIANGLES];
  int vertexCount = 0;
  int triangleCount = 0;
};
Work work;

// Widened before the sign changes, because negating the smallest int32_t in 32 bits would
// overflow.
int32_t Negated(int32_t v) { return Low32(-int64_t{v}); }

// Null means that positions are not in bone space, and callers then leave them as they are. There
// is no test for negative numbers; the callers pass the byte held in a vertex.
const FixedTransform* BoneTransform(const MeshSkeleton* skeleton, int bone) {
  if (!skeleton || !skeleton->bones || bone >= skeleton->boneCount) return nullptr;
  return &skeleton->bones[bone];
}

// Appends without a capacity test, so Build must have checked for room. The position takes one of
// three forms: relative to its bone, plain model space when the skeleton has no transform for it,
// or scaled when there is no skeleton. The scale factors therefore have no effect on a skeleton
// build.
int NewVertex(const ModelPoint& point, bool mirrorImage, Colour* colour, uint8_t mapping,
              const MeshSkeleton* skeleton, int32_t scaleX, int32_t scaleYZ) {
  int index = work.vertexCount++;
  FixedVector model = point.position;
  if (mirrorImage) model.x = Negated(model.x);
  MeshVertex& v = work.vertices[index];
  v = MeshVertex();
  v.colour = colour;
  v.mapping = mapping;
  // Keeps the point's top two bits, which LightVertex later shifts down to a value from 0 to 3.
  v.flags = static_cast<uint8_t>((point.flags & 0xC0) | (mirrorImage ? VERTEX_MIRROR_IMAGE : 0));
  const FixedTransform* bone = nullptr;
  if (skeleton) {
    v.bone = static_cast<uint8_t>(skeleton->BoneOf(point.segment, mirrorImage));
    bone = BoneTransform(skeleton, v.bone);
  }
  if (bone) {
    FixedTransform::ApplyInverse(*bone, model, v.position);
  } else if (skeleton) {
    v.position = model;
  } else {
    v.position = {FixedMul(model.x, scaleX), FixedMul(model.y, scaleYZ), FixedMul(model.z, scaleYZ)};
  }
  // Texture mapping needs the mirrored but unscaled position, which can no longer be read from
  // v.position.
  work.modelPositions[index] = model;
  work.links[index] = VERTEX_NONE;
  return index;
}

// The corner's position in model space, in metres.
std::array<float, 3> CornerInMetres(const MeshSkeleton* skeleton, const MeshVertex& v) {
  FixedVector p = v.position;
  // Corners of one triangle may hang on different bones, so each is brought back to model space
  // before edges are taken between them.
  if (const FixedTransform* bone = BoneTransform(skeleton, v.bone)) FixedTransform::Apply(*bone, v.position, p);
  return {static_cast<float>(p.x) * UNIT, static_cast<float>(p.y) * UNIT, static_cast<float>(p.z) * UNIT};
}

void AddNormalShare(FixedVector& normal, double share, const float n[3]) {
  normal.x = Low32(int64_t{normal.x} + Rounded64(share * n[0]));
  normal.y = Low32(int64_t{normal.y} + Rounded64(share * n[1]));
  normal.z = Low32(int64_t{normal.z} + Rounded64(share * n[2]));
}

// Finds or makes the three corner vertices, records the triangle, and adds its weighted normal to
// each corner. A symmetric triangle comes through twice, the second time with mirrored set. It can
// add three vertices and one triangle per call.
void AddTriangle(ModelNode& node, const ModelTriangle& t, bool mirrored, ModelColourEntry* row,
                 const MeshSkeleton* skeleton, int32_t scaleX, int32_t scaleYZ, uint16_t flags) {
  Colour* colour = &row[t.colour].colour;
  // The mapping is read from row 0 whichever row supplies the colour. It depends on the column
  // alone, so two vertices with the same colour pointer also have the same mapping, and the chain
  // search below need not compare mappings.
  uint8_t mapping = static_cast<uint8_t>(node.colours.Entry(0, t.colour)->mapping & 0xFF);
  int corners[3];
  for (int k = 0; k < 3; ++k) {
    // Mirroring x reverses the winding, so the twin reads its points backwards to keep facing
    // outwards like its original.
    uint16_t ref = t.points[mirrored ? 2 - k : k];
    ModelPoint& point = node.points[ref & POINT_INDEX_MASK];
    bool mirrorImage = (ref & POINT_MIRROR_BIT) || mirrored;
    // A reference, because a new vertex's index has to be stored back in the point for later
    // triangles to find.
    int& slot = point.vertex[mirrorImage ? 1 : 0];
    int v = slot;
    if (v == VERTEX_NONE) {
      v = NewVertex(point, mirrorImage, colour, mapping, skeleton, scaleX, scaleYZ);
      slot = v;
      // A point on the mirror plane coincides with its own image. Filling both slots makes the two
      // halves add to one normal, so the seam is smooth. The vertex keeps the mirror flag of
      // whichever side made it.
      if (ModelPoint::OnMirrorPlane(point)) point.vertex[0] = point.vertex[1] = v;
    } else {
      // Vertices of one point are shared per colour along its link chain.
      for (;;) {
        if (work.vertices[v].colour == colour) break;
        if (work.links[v] == VERTEX_NONE) {
          int added = NewVertex(point, mirrorImage, colour, mapping, skeleton, scaleX, scaleYZ);
          work.links[v] = added;
          v = added;
          break;
        }
        v = work.links[v];
      }
    }
    corners[k] = v;
  }

  MeshTriangle& out = work.triangles[work.triangleCount++];
  // The corners are stored in the reverse of the order from which the normal below is computed.
  out.vertices[0] = static_cast<uint16_t>(corners[2]);
  out.vertices[1] = static_cast<uint16_t>(corners[1]);
  out.vertices[2] = static_cast<uint16_t>(corners[0]);
  out.flags = flags;
  out.colour = colour;
  out.normal = {0, 0, 0};

  std::array<float, 3> p[3];
  for (int k = 0; k < 3; ++k) p[k] = CornerInMetres(skeleton, work.vertices[corners[k]]);
  float e[3][3], l[3];
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 3; ++i) e[k][i] = p[(k + 1) % 3][i] - p[k][i];
    l[k] = std::sqrt(e[k][0] * e[k][0] + e[k][1] * e[k][1] + e[k][2] * e[k][2]);
  }
  // The cross product of the first two edges. Its length is twice the face's area, so larger faces
  // pull harder on the shared normals.
  float n[3] = {e[1][2] * e[0][1] - e[1][1] * e[0][2], e[0][2] * e[1][0] - e[1][2] * e[0][0],
                e[1][1] * e[0][0] - e[0][1] * e[1][0]};
  float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length >= 1e-6f) {
    out.normal = {Rounded(n[0] * 65536.0f / length), Rounded(n[1] * 65536.0f / length),
                  Rounded(n[2] * 65536.0f / length)};
    // Large faces count up to this area only.
    if (length > 8192.0f) {
      for (float& c : n) c = c * 8192.0f / length;
    }
  }
  // Weight 0 is not multiplied in: such a triangle must still give a usable normal to a vertex
  // that no heavier one touches.
  if (t.weight > 1) {
    for (float& c : n) c *= static_cast<float>(t.weight);
  }
  // Each corner's normal gains the face normal weighted by the corner angle.
  // Light triangles (weight 0) shape a vertex only until a heavy one touches
  // it; the heavy one then starts its sum afresh.
  for (int k = 0; k < 3; ++k) {
    MeshVertex& v = work.vertices[corners[k]];
    int before = (k + 2) % 3;
    if (t.weight == 0 && v.normalSet) continue;
    if (t.weight != 0 && !v.normalSet) {
      v.normal = {0, 0, 0};
      v.normalSet = 1;
    }
    // An edge of nearly no length has no direction, and dividing by it would give a useless
    // cosine.
    if (l[before] * l[k] >= 1e-6f) {
      float cosine = (e[before][0] * e[k][0] + e[before][1] * e[k][1] + e[before][2] * e[k][2]) / (l[before] * l[k]);
      // Rounding can push the quotient just past 1 or -1, where acos returns NaN.
      cosine = cosine < -1.0f ? -1.0f : cosine > 1.0f ? 1.0f : cosine;
      // One edge arrives at the corner and the other leaves it, so acos gives the outer angle. In
      // an equilateral triangle that is 120 degrees, and pi minus it gives the inner 60.
      float angle = (PI - std::acos(cosine)) * 65536.0f;
      AddNormalShare(v.normal, angle, n);
    }
  }
}

// Scales the summed normals to length 65536 and moves them to bone space where there is a bone.
// Runs once per group, while the points' slots still refer to that group's vertices.
void NormaliseGroup(ModelNode& node, const MeshSkeleton* skeleton) {
  for (const ModelPoint& point : node.points) {
    for (int side = 0; side < 2; ++side) {
      // Equal slots mean a vertex on the mirror plane, or none at all. Handling it again would
      // turn an already turned normal a second time.
      if (side == 1 && point.vertex[1] == point.vertex[0]) break;
      int v = point.vertex[side];
      if (v == VERTEX_NONE) continue;
      MeshVertex& head = work.vertices[v];
      FixedVector& n = head.normal;
      int32_t length = IntLength3D(n.x, n.y, n.z);
      // Shares that cancel out leave a sum too short to give a direction; this also keeps zero out
      // of the divisions below.
      if (length < 16) {
        n = {0, 0, 0};
      } else {
        n = {Low32(int64_t{n.x} * 65536 / length), Low32(int64_t{n.y} * 65536 / length),
             Low32(int64_t{n.z} * 65536 / length)};
      }
      // The shares were summed in model space, while the position is stored relative to the bone,
      // so the normal has to follow it there.
      if (const FixedTransform* bone = BoneTransform(skeleton, head.bone)) {
        const auto& m = bone->matrix.m;
        n = {FixedDot3(m[0][0], n.x, m[1][0], n.y, m[2][0], n.z), FixedDot3(m[0][1], n.x, m[1][1], n.y, m[2][1], n.z),
             FixedDot3(m[0][2], n.x, m[1][2], n.y, m[2][2], n.z)};
      }
      // Every vertex of the point takes the first one's normal, so that a
      // colour seam does not show as a crease.
      for (int w = work.links[v]; w != VERTEX_NONE; w = work.links[w]) work.vertices[w].normal = n;
    }
  }
}

// Ignores case and works only for tails of exactly five characters. The name must be longer than
// the tail, so a texture called just "ALPHA" does not match.
bool EndsWith(const char* name, const char* tail) {
  size_t length = strlen(name);
  return length > 5 && strcasecmp(name + length - 5, tail) == 0;
}

// The geometry arrays of the target, whichever kind it is.
struct Output {
  std::vector<MaterialRange>* ranges;
  uint8_t* firstAlphaRange;
  uint8_t* alphaTest;
};

// A mesh takes precedence when both are set; without one, the batch must not be null.
// ResizeGeometry chooses in the same way.
Output OutputOf(const MeshBuildTarget& target) {
  if (target.mesh) return {&target.mesh->ranges, &target.mesh->firstAlphaRange, &target.mesh->alphaTest};
  return {&target.batch->ranges, &target.batch->firstAlphaRange, &target.batch->alphaTest};
}

void ResizeGeometry(const MeshBuildTarget& target, size_t vertexCount, size_t triangleCount) {
  if (target.mesh) {
    target.mesh->vertices.resize(vertexCount);
    target.mesh->triangles.resize(triangleCount);
  } else {
    target.batch->vertices.resize(vertexCount);
    target.batch->triangles.resize(triangleCount);
  }
}

}  // namespace

// Projects the model position onto two axes, optionally turns it about the centre of the mapping's
// range, scales the range to the material's part of the texture, and finally applies the
// orientation.
void TextureMapping::Apply(MeshVertex& vertex, const FixedVector& position, const TextureMapping& mapping,
                           const ModelMaterial& material) {
  int32_t s = 0, t = 0;
  switch (mapping.type) {
    case MAPPING_MINUS_X_Z: s = Negated(position.x), t = position.z; break;
    case MAPPING_X_Z: s = position.x, t = position.z; break;
    case MAPPING_Y_Z: s = position.y, t = position.z; break;
    case MAPPING_MINUS_Y_Z: s = Negated(position.y), t = position.z; break;
    case MAPPING_X_Y: s = position.x, t = position.y; break;
    case MAPPING_MINUS_X_Y: s = Negated(position.x), t = position.y; break;
    default: break;  // no coordinates
  }
  int32_t cu = Low32((int64_t{mapping.u0} + mapping.u1) >> 1);
  // A mapping that serves both sides: a mirrored vertex (on the other side of
  // zero from the range's centre; model coordinates stay within 2048 m) is
  // mapped as its stored twin.
  if (mapping.work && (((static_cast<uint32_t>(cu) ^ static_cast<uint32_t>(s)) >> 27) & 1)) s = Negated(s);
  if (mapping.rotation != 0) {
    int32_t cv = Low32((int64_t{mapping.v0} + mapping.v1) >> 1);
    const int32_t* rotation = DegreeTable[static_cast<uint8_t>(mapping.rotation)];
    int64_t ds = int64_t{s} - cu, dt = int64_t{t} - cv;
    // Offsets are taken from the centre, so the centre itself stays in place. The 64-bit products
    // are shifted back to 16.16 before the centre is added again.
    s = Low32(cu + ((ds * rotation[0] - dt * rotation[1]) >> 16));
    t = Low32(cv + ((ds * rotation[1] + dt * rotation[0]) >> 16));
  }
  float width = material.width / 64.0f, height = material.height / 64.0f;
  float left = material.left / 64.0f, top = material.top / 64.0f;
  float u = 0.0f, v = 0.0f;
  // An empty range leaves the coordinate at 0 instead of dividing by zero. Otherwise, with width
  // 32 and left 16, a point halfway along the range gets 0.5 * 0.5 + 0.25 = 0.5.
  if (mapping.u1 != mapping.u0) {
    u = static_cast<float>(int64_t{s} - mapping.u0) * width / static_cast<float>(int64_t{mapping.u1} - mapping.u0) +
        left;
  }
  if (mapping.v1 != mapping.v0) {
    v = 1.0f - (static_cast<float>(int64_t{t} - mapping.v0) * height /
                    static_cast<float>(int64_t{mapping.v1} - mapping.v0) +
                top);
  }
  const float* a = TextureOrientationTable[material.orientation & 7];
  vertex.u = a[0] * u + a[1] * v + a[4];
  vertex.v = a[2] * u + a[3] * v + a[5];
}

void MeshBuilder::LightVertex(const FixedTransform& transform, const FixedMatrix& normalMatrix,
                              const MeshVertex& vertex, LitVertex& out) {
  FixedTransform::Apply(transform, vertex.position, out.position);
  out.u = vertex.u;
  out.v = vertex.v;
  FixedVector n{0, 0, 65536};
  // A colour with flag 0x04 is lit as if its normal pointed straight along z, whatever way the
  // surface faces.
  if (!vertex.colour || !(vertex.colour->flags & 0x04)) FixedMatrix::Rotate(normalMatrix, vertex.normal, n);
  out.normal[0] = static_cast<float>(n.x) * UNIT;
  out.normal[1] = static_cast<float>(n.y) * UNIT;
  out.normal[2] = static_cast<float>(n.z) * UNIT;
  static const Colour white{255, 255, 255, 0};
  LitVertex::Light(out, vertex.colour ? *vertex.colour : white, n, vertex.flags >> 6);
}

void MeshBuilder::Build(ModelNode& node, const MeshBuildTarget& target, int colourRow, const MeshSkeleton* skeleton,
                        int32_t scaleX, int32_t scaleYZ, int lod, uint32_t partMask, uint32_t flagMask) {
  work.vertexCount = work.triangleCount = 0;
  Output output = OutputOf(target);
  // Emptied before any early return, so a node that yields nothing leaves no geometry of a
  // previous build in the target.
  output.ranges->clear();
  ResizeGeometry(target, 0, 0);
  ModelColourTable& colours = node.colours;
  if (colours.rows == 0 || colours.columns == 0) return;
  // A row past the end uses the last one and a negative row the first. The table must be known to
  // have rows by now, or the last row would be -1.
  if (colourRow >= colours.rows) colourRow = colours.rows - 1;
  if (colourRow < 0) colourRow = 0;
  // Vertices and triangles keep pointers into this row, so the node's colour table must outlive a
  // built mesh and must not move.
  ModelColourEntry* row = colours.Entry(colourRow, 0);

  for (int group = 0; group < node.groupCount; ++group) {
    // Groups share no vertices, so the surface keeps a crease where two groups meet. The reset
    // also removes indices left by an earlier build.
    for (ModelPoint& p : node.points) p.vertex[0] = p.vertex[1] = VERTEX_NONE;
    for (const ModelTriangle& t : node.triangles) {
      if (t.group != group || t.lod != lod || !((partMask >> t.Part()) & 1)) continue;
      // Room for a symmetric pair; triangles beyond the capacity are dropped.
      if (work.triangleCount >= MESH_MAX_TRIANGLES - 1 || work.vertexCount >= MESH_MAX_VERTICES - 5) continue;
      // The reader refuses models with bad indices; nodes made in memory are
      // held to the same tables here, as the builder writes through them.
      if (t.colour >= colours.columns) continue;
      bool inside = true;
      for (uint16_t ref : t.points) inside = inside && (ref & POINT_INDEX_MASK) < node.points.size();
      if (!inside) continue;
      uint16_t flags = ((flagMask >> t.Part()) & 1) ? TRIANGLE_IN_FLAG_MASK : 0;
      AddTriangle(node, t, false, row, skeleton, scaleX, scaleYZ, flags);
      if (t.flags & TRIANGLE_SYMMETRIC) AddTriangle(node, t, true, row, skeleton, scaleX, scaleYZ, flags);
    }
    NormaliseGroup(node, skeleton);
  }
  if (work.vertexCount == 0 || work.triangleCount == 0) return;

  for (TextureMapping& m : node.mappings) {
    // A range that does not cross zero covers one side only, so mirrored vertices must be folded
    // onto it: 1 m to 3 m is marked, -1 m to 1 m is not.
    if (TextureMapping::TakesUFromX(m.type) && (m.u0 == 0 || m.u1 == 0 || (m.u0 < 0) == (m.u1 < 0))) m.work = 1;
  }

  // The material of each mapping's two sides, as this build sees them: the
  // repair of a triangle that falls into two materials changes this copy,
  // never the node, so that every build of a node gives the same mesh.
  std::vector<std::array<int32_t, 2>> sides(node.mappings.size());
  for (size_t i = 0; i < sides.size(); ++i) sides[i] = {node.mappings[i].material[0], node.mappings[i].material[1]};

  // The caller's starting values are kept, because a pass that is abandoned may already have
  // changed both.
  const uint8_t firstAlphaAtStart = *output.firstAlphaRange;
  const uint8_t alphaTestAtStart = *output.alphaTest;
  size_t restarts = 0;
  int outVertices = 0, outTriangles = 0;
  for (bool again = true; again;) {
    again = false;
    output.ranges->clear();
    *output.firstAlphaRange = firstAlphaAtStart;
    *output.alphaTest = alphaTestAtStart;
    // Work counts are upper bounds: each vertex and triangle goes to at most one material. The
    // arrays are cut to the used size after the loop.
    ResizeGeometry(target, static_cast<size_t>(work.vertexCount), static_cast<size_t>(work.triangleCount));
    outVertices = outTriangles = 0;
    // Placements from an abandoned pass must not count as corners of this one.
    for (int v = 0; v < work.vertexCount; ++v) work.outMaterial[v] = -1;

    for (size_t i = 0; i < node.materials.size() && !again; ++i) {
      const ModelMaterial& material = node.materials[i];
      // Without a handle the material is passed over, and vertices assigned to it are not written.
      if (!material.handle) continue;
      uint8_t rangeFlags = 0;
      const char* textureName = material.texture < node.textures.size() ? node.textures[material.texture].name : "";
      if (EndsWith(textureName, "ALPHA") || EndsWith(textureName, "ALP15") || EndsWith(textureName, "ALP24")) {
        rangeFlags |= RANGE_ALPHA;
      } else if (EndsWith(textureName, "ATEST")) {
        *output.alphaTest = 1;
      }
      if (material.special) rangeFlags |= RANGE_SPECIAL;
      // The mask includes 0x20, so a material's own flags can also make the range alpha-blended,
      // whatever its texture is called.
      rangeFlags |= material.flags & 0xE0;

      const int vertexStart = outVertices, triangleStart = outTriangles;
      for (int v = 0; v < work.vertexCount; ++v) {
        const MeshVertex& source = work.vertices[v];
        if (source.mapping >= sides.size()) continue;
        // The mirror flag is bit 0, so the masked value serves directly as the side index, 0 or 1.
        if (sides[source.mapping][source.flags & VERTEX_MIRROR_IMAGE] != static_cast<int32_t>(i)) continue;
        work.outIndex[v] = outVertices;
        work.outMaterial[v] = static_cast<int32_t>(i);
        MeshVertex vertex = source;
        TextureMapping::Apply(vertex, work.modelPositions[v], node.mappings[source.mapping], material);
        if (target.mesh) {
          target.mesh->vertices[static_cast<size_t>(outVertices)] = vertex;
        } else {
          MeshBuilder::LightVertex(*target.transform, *target.normalMatrix, vertex,
                                   target.batch->vertices[static_cast<size_t>(outVertices)]);
        }
        ++outVertices;
      }
      for (int k = 0; k < work.triangleCount; ++k) {
        const MeshTriangle& t = work.triangles[k];
        int inside = 0;
        for (uint16_t v : t.vertices) inside += work.outMaterial[v] == static_cast<int32_t>(i);
        if (inside == 0) continue;
        if (inside < 3) {
          // The corners fall into two materials: let the mapping use its
          // stored-side material on the mirrored side too, and start over.
          size_t mapping = work.vertices[t.vertices[0]].mapping;
          sides[mapping][1] = sides[mapping][0];
          // One restart per mapping is enough, since a repaired mapping has the same material on
          // both sides. The limit guarantees that the loop ends.
          again = ++restarts <= node.mappings.size();
          if (again) break;
          continue;
        }
        if (target.mesh) {
          MeshTriangle& out = target.mesh->triangles[static_cast<size_t>(outTriangles)];
          out = t;
          for (int c = 0; c < 3; ++c) out.vertices[c] = static_cast<uint16_t>(work.outIndex[t.vertices[c]]);
        } else {
          LitTriangle& out = target.batch->triangles[static_cast<size_t>(outTriangles)];
          // The last two corners change places, so batch triangles wind the opposite way to mesh
          // triangles.
          out.vertices[0] = work.outIndex[t.vertices[0]];
          out.vertices[1] = work.outIndex[t.vertices[2]];
          out.vertices[2] = work.outIndex[t.vertices[1]];
          FixedMatrix::Rotate(*target.normalMatrix, t.normal, out.normal);
        }
        ++outTriangles;
      }
      if (again) break;
      int vertexCount = outVertices - vertexStart, triangleCount = outTriangles - triangleStart;
      if (vertexCount == 0 && triangleCount == 0) continue;
      std::vector<MaterialRange>& ranges = *output.ranges;
      // Ranges hold only counts, so a range starts where the counts before it end. Neighbours with
      // equal handle and flags can be joined because their geometry was written back to back.
      if (!ranges.empty() && ranges.back().material == material.handle && ranges.back().flags == rangeFlags) {
        ranges.back().vertexCount += vertexCount;
        ranges.back().triangleCount += triangleCount;
      } else {
        ranges.push_back({rangeFlags, material.handle, vertexCount, triangleCount});
      }
      // Handles are resolved for every level, so an alpha material may have
      // nothing in this one: only a range it filled here can be the first.
      if ((rangeFlags & RANGE_ALPHA) && *output.firstAlphaRange == NO_ALPHA_RANGE && ranges.size() <= NO_ALPHA_RANGE) {
        *output.firstAlphaRange = static_cast<uint8_t>(ranges.size() - 1);
      }
    }
  }
  ResizeGeometry(target, static_cast<size_t>(outVertices), static_cast<size_t>(outTriangles));
  // The marks belong to this build only. The early returns above come before any mark is set.
  for (TextureMapping& m : node.mappings) m.work = 0;
}

}  // namespace qov
