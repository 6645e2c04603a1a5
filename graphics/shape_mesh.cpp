/*
 * Turns one level of detail of a model node into a flat mesh of fixed-point vertices and triangles
 * with normals. BuildShapeMesh first marks the points its chosen triangles use, then writes their
 * vertices, and last the triangles, since MakeTrianglePlane reads positions already in the shape.
 * ModelPoint::shapeVertex links the passes and is overwritten by each build. BuildPhysicsShape
 * sends the last level through the same path and converts the result to floats.
 */
#include "graphics/shape_mesh.h"

#include <algorithm>
#include <cmath>

#include "core/rounding.h"
#include "graphics/model_node.h"

namespace qov {

namespace {
// Turns 16.16 fixed point into a float: 98304 becomes 1.5.
constexpr float UNIT = 1.0f / 65536.0f;
}

int ShapeMesh::Reset() {
  Object3D::Reset();
  vertices.clear();
  triangles.clear();
  return 0;
}

int ShapeMesh::GetTriangle(int n, const FixedVector*& a, const FixedVector*& b, const FixedVector*& c) const {
  return TriangleCorners(triangles, vertices, n, a, b, c);
}

void ShapeMesh::Free() {
  vertices = {};
  triangles = {};
}

int32_t ShapeMesh::ComputeBounds() {
  float largest = 0.0f;
  for (const ShapeVertex& v : vertices) KeepMaxSquaredLength(largest, v.position);
  return RadiusOver(largest);
}

// Overwrites the colour pointers that BuildShapeMesh took from the colour table; the mesh keeps no
// copy of them.
void ShapeMesh::SetMarkColour(int flag) {
  Colour* colour = MarkColour(flag);
  for (ShapeTriangle& t : triangles) t.colour = colour;
  Object3D::SetMarkColour(flag);
}

void ShapeMesh::CoordinateRange(float& low, float& high) const { RangeOfX(vertices, low, high); }

// The normal is the cross product of the edges a to b and a to c, so the corner order decides
// which way it faces. Corners (0,0,0), (1,0,0) and (0,1,0) give 65536 in z. The indices are not
// checked and must already exist in the shape.
void MakeTrianglePlane(ShapeTriangle& out, const ShapeMesh& shape, int a, int b, int c, Colour* colour,
                       uint16_t flags, uint8_t part) {
  out.vertices[0] = a;
  out.vertices[1] = b;
  out.vertices[2] = c;
  out.colour = colour;
  out.flags = flags;
  out.part = part;
  out.zero = 0;
  const FixedVector& pa = shape.vertices[static_cast<size_t>(a)].position;
  const FixedVector& pb = shape.vertices[static_cast<size_t>(b)].position;
  const FixedVector& pc = shape.vertices[static_cast<size_t>(c)].position;
  // Widened to 64 bits first, because the difference of two 32-bit coordinates may not fit in 32.
  float e0[3] = {static_cast<float>(int64_t{pb.x} - pa.x) * UNIT, static_cast<float>(int64_t{pb.y} - pa.y) * UNIT,
                 static_cast<float>(int64_t{pb.z} - pa.z) * UNIT};
  float e1[3] = {static_cast<float>(int64_t{pc.x} - pa.x) * UNIT, static_cast<float>(int64_t{pc.y} - pa.y) * UNIT,
                 static_cast<float>(int64_t{pc.z} - pa.z) * UNIT};
  float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2], e0[0] * e1[1] - e0[1] * e1[0]};
  float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A degenerate triangle has no facing: its normal stays zero, and the
  // contact code skips it.
  if (!(length > 1e-9f)) {
    out.normal = {0, 0, 0};
    return;
  }
  out.normal = {Rounded(n[0] * 65536.0f / length), Rounded(n[1] * 65536.0f / length),
                Rounded(n[2] * 65536.0f / length)};
}

void ModelNode::BuildShapeMesh(ShapeMesh& shape, std::vector<ModelTransformRecord>* transformList, int lod,
                               int colourRow, const MeshSkeleton* skeleton, uint32_t partMask, uint32_t flagMask) {
  lastMesh = &shape;
  shape.type = type;
  shape.firstAlphaRange = NO_ALPHA_RANGE;
  shape.alphaTest = 0;
  Transform(shape.rest);
  if (transformList) transformList->push_back({position, {angles[0], angles[1], angles[2]}});
  // Level 0 starts at distance 0 and level 1 runs from lodDistance[0] to lodDistance[1]. These
  // limits, like the transform record above, are written even when the level turns out to be
  // empty.
  shape.nearLimit = lod >= 1 && lod <= MODEL_MAX_LODS ? lodDistance[lod - 1] : 0;
  shape.farLimit = lod >= 0 && lod < MODEL_MAX_LODS ? lodDistance[lod] : 0;
  shape.vertices.clear();
  shape.triangles.clear();
  if (lod < 0 || lod >= lodCount || colours.rows == 0) return;
  // Clamped to the table: with 3 rows, a request for 5 uses row 2 and a negative one row 0.
  const int row = std::max(0, std::min<int>(colourRow, colours.rows - 1));

  // Both triangle passes must use this same test, as the points of a rejected triangle may have no
  // vertex in the shape.
  auto selected = [&](const ModelTriangle& t) {
    if (t.lod != lod || !((partMask >> t.Part()) & 1) || t.colour >= colours.columns) return false;
    for (uint16_t ref : t.points) {
      if ((ref & POINT_INDEX_MASK) >= points.size()) return false;
    }
    return true;
  };
  std::vector<bool> marked(points.size(), false);
  size_t triangleCount = 0;
  for (const ModelTriangle& t : triangles) {
    if (!selected(t)) continue;
    triangleCount += (t.flags & TRIANGLE_SYMMETRIC) ? 2 : 1;
    for (uint16_t ref : t.points) marked[ref & POINT_INDEX_MASK] = true;
  }
  for (size_t i = 0; i < points.size(); ++i) {
    ModelPoint& p = points[i];
    p.shapeVertex = VERTEX_NONE;
    if (!marked[i]) continue;
    // A symmetric point gets two consecutive vertices, its own and then its mirror image, which is
    // why vertexOf can add 1. If point 0 is symmetric and point 2 is not, and both are used, they
    // start at vertices 0 and 2.
    p.shapeVertex = static_cast<int>(shape.vertices.size());
    for (int side = 0; side < (ModelPoint::IsSymmetric(p) ? 2 : 1); ++side) {
      ShapeVertex v;
      FixedVector model = p.position;
      // Negated in 64 bits because the lowest 32-bit value has no positive counterpart.
      if (side == 1) model.x = Low32(-int64_t{model.x});
      if (skeleton) {
        // The side is passed along because the mirror vertex may belong to another bone. With a
        // bone the position is stored relative to it, otherwise in model space.
        v.bone = skeleton->BoneOf(p.segment, side == 1);
        if (skeleton->bones && v.bone < skeleton->boneCount) {
          FixedTransform::ApplyInverse(skeleton->bones[v.bone], model, v.position);
        } else {
          v.position = model;
        }
      } else {
        v.position = model;
      }
      shape.vertices.push_back(v);
    }
  }
  // The shape vertex of a reference: the mirror vertex of a symmetric point
  // for a mirror image, else the point's own.
  auto vertexOf = [&](uint16_t ref, bool mirrorImage) {
    const ModelPoint& p = points[ref & POINT_INDEX_MASK];
    return p.shapeVertex + (mirrorImage && ModelPoint::IsSymmetric(p) ? 1 : 0);
  };
  shape.triangles.reserve(triangleCount);
  for (const ModelTriangle& t : triangles) {
    if (!selected(t)) continue;
    Colour* colour = &colours.Entry(row, t.colour)->colour;
    uint16_t flags = ((flagMask >> t.Part()) & 1) ? TRIANGLE_IN_FLAG_MASK : 0;
    auto part = static_cast<uint8_t>(t.Part());
    ShapeTriangle out;
    MakeTrianglePlane(out, shape, vertexOf(t.points[0], t.points[0] & POINT_MIRROR_BIT),
                      vertexOf(t.points[1], t.points[1] & POINT_MIRROR_BIT),
                      vertexOf(t.points[2], t.points[2] & POINT_MIRROR_BIT), colour, flags, part);
    shape.triangles.push_back(out);
    if (t.flags & TRIANGLE_SYMMETRIC) {
      // Mirroring in x reverses the winding, so the corners are taken in the order 2, 1, 0 to keep
      // the image facing outward like its original.
      MakeTrianglePlane(out, shape, vertexOf(t.points[2], true), vertexOf(t.points[1], true),
                        vertexOf(t.points[0], true), colour, flags, part);
      shape.triangles.push_back(out);
    }
  }
}

// A node without levels asks for level -1, gets an empty mesh and is refused for having no points.
// The checks come before body.Free, so a refused model leaves the body as it was.
const char* ModelNode::BuildPhysicsShape(CollisionShape& body, float scale, uint32_t partMask) {
  ShapeMesh shape;
  shape.Reset();
  BuildShapeMesh(shape, nullptr, lodCount - 1, 0, nullptr, partMask, 0xFFFFFFFFu);
  // BuildShapeMesh pointed lastMesh at the local shape, which is gone after the return.
  lastMesh = nullptr;
  // The physics code tests every point and triangle of a body each step:
  // the shape must stay small.
  if (shape.vertices.empty()) return ": No physics - No points in lowest LOD";
  if (shape.triangles.empty()) return ": No physics - No triangles in lowest LOD";
  // Mirror vertices count too, so a symmetric point uses up two of the allowed number.
  if (shape.vertices.size() > PHYSICS_MAX_POINTS) return ": No physics - More than 24 vertices in lowest LOD";
  if (shape.triangles.size() > PHYSICS_MAX_TRIANGLES) return ": No physics - More than 42 triangles in lowest LOD";

  body.Free();
  body.points.reserve(shape.vertices.size());
  for (const ShapeVertex& v : shape.vertices) {
    body.points.push_back({static_cast<float>(v.position.x) * UNIT * scale,
                           static_cast<float>(v.position.y) * UNIT * scale,
                           static_cast<float>(v.position.z) * UNIT * scale});
  }
  body.triangles.reserve(shape.triangles.size());
  for (const ShapeTriangle& t : shape.triangles) {
    CollisionTriangle c;
    // Only the points take the scale; the normals keep their unit length.
    c.normal = {static_cast<float>(t.normal.x) * UNIT, static_cast<float>(t.normal.y) * UNIT,
                static_cast<float>(t.normal.z) * UNIT};
    c.points = {t.vertices[0], t.vertices[1], t.vertices[2]};
    body.triangles.push_back(c);
  }
  return ": OK";
}

}  // namespace qov
