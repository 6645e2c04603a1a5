/*
 * Keeps the state and upkeep that built meshes share: resetting, bounds, marking colours, freeing,
 * pruning, and repeating a mesh around the x axis. The Object3D versions look after the transforms
 * and the child tree, and MeshObject adds its vertices, triangles and ranges before or after
 * calling them. Bounds depend on order, because a parent's radius is worked out from the radii its
 * children already hold. Marking and freeing run down the whole tree, while pruning looks at
 * direct children.
 */
#include "graphics/mesh_object.h"

#include <algorithm>
#include <cmath>

#include "core/data_file.h"
#include "core/rounding.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"

namespace qov {

namespace {

void SetIdentity(FixedTransform& t) {
  t.matrix.SetScale(FIXED_ONE);
  t.position = {0, 0, 0};
}

}  // namespace

int Object3D::Reset() {
  SetIdentity(rest);
  SetIdentity(current);
  nearLimit = farLimit = radius = spare = 0;
  type = 0;
  firstAlphaRange = NO_ALPHA_RANGE;
  alphaTest = 0;
  children.clear();
  return 0;
}

// The square root is in metres and is scaled to 16.16. Each child then counts as a sphere around
// its rest position: with own vertices up to 2 m away and a child of radius 1 m placed 3 m off,
// the result is 4 m, or 262144.
int32_t Object3D::RadiusOver(float largestSquared) {
  radius = Rounded(std::sqrt(largestSquared) * 65536.0f);
  for (const auto& child : children) {
    const FixedVector& p = child->rest.position;
    radius = std::max(radius, Low32(int64_t{IntLength3D(p.x, p.y, p.z)} + child->radius));
  }
  return radius;
}

int32_t Object3D::ComputeBounds() { return RadiusOver(0.0f); }

void Object3D::SetMarkColour(int) {
  for (const auto& child : children) child->SetMarkColour(0);
}

void Object3D::CoordinateRange(float& low, float& high) const { low = high = 0.0f; }

Colour* Object3D::MarkColour(int flag) { return &NamedColours[flag ? COLOUR_ORANGE : COLOUR_RED]; }

// Clearing the list destroys the child objects, so pointers to them must not be used afterwards.
void Object3D::FreeTree(Object3D& object) {
  object.Free();
  for (const auto& child : object.children) FreeTree(*child);
  object.children.clear();
}

void Object3D::RemoveEmptyChildren(Object3D& object) {
  auto& list = object.children;
  // Axles (6, 7) and the kinds 8 and 9 matter to their owners even when
  // they have nothing to draw.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const std::unique_ptr<Object3D>& child) {
                              // TriangleCount covers the child's own triangles, so a child without
                              // them goes together with everything below it.
                              bool empty = (child->type < 6 || child->type > 9) && child->TriangleCount() == 0;
                              // Freed inside the test, because remove_if may leave moved-from,
                              // null pointers in the tail that erase drops.
                              if (empty) FreeTree(*child);
                              return empty;
                            }),
             list.end());
  if (list.empty()) list.shrink_to_fit();
}

int MeshObject::Reset() {
  Object3D::Reset();
  vertices.clear();
  triangles.clear();
  ranges.clear();
  return 0;
}

int MeshObject::GetTriangle(int n, const FixedVector*& a, const FixedVector*& b, const FixedVector*& c) const {
  return TriangleCorners(triangles, vertices, n, a, b, c);
}

void MeshObject::Free() {
  vertices = {};
  triangles = {};
  ranges = {};
}

int32_t MeshObject::ComputeBounds() {
  float largest = 0.0f;
  if (!vertices.empty()) {
    int32_t low = vertices[0].position.z, high = low;
    for (const MeshVertex& v : vertices) {
      KeepMaxSquaredLength(largest, v.position);
      low = std::min(low, v.position.z);
      high = std::max(high, v.position.z);
    }
    // A flat mesh is seen at grazing angles: sharper mip levels keep its
    // texture from blurring.
    if (int64_t{high} - low <= 64) {
      for (const MaterialRange& r : ranges) {
        if (r.material && r.material->texture) r.material->texture->lodBias = -2.0f;
      }
    }
  }
  return RadiusOver(largest);
}

// Vertices store the pointer to the shared colour and not a copy, so the colour table has to
// outlive the mesh.
void MeshObject::SetMarkColour(int flag) {
  Colour* colour = MarkColour(flag);
  for (MeshVertex& v : vertices) v.colour = colour;
  Object3D::SetMarkColour(flag);
}

void MeshObject::CoordinateRange(float& low, float& high) const { RangeOfX(vertices, low, high); }

// One range is required because the copies are appended one after another; with two materials,
// their triangles would no longer lie together by range.
bool MeshObject::MakeRotatedCopies(MeshObject& mesh, int count) {
  const size_t vertexCount = mesh.vertices.size();
  if (count < 1 || mesh.ranges.size() != 1 || vertexCount * static_cast<size_t>(count) > MESH_MAX_VERTICES) {
    return false;
  }
  std::vector<MeshVertex> vertices;
  std::vector<MeshTriangle> triangles;
  vertices.reserve(vertexCount * static_cast<size_t>(count));
  triangles.reserve(mesh.triangles.size() * static_cast<size_t>(count));
  const float step = 2.0f * 3.14159265358979323846f / static_cast<float>(count);
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) {
    FixedMatrix rotation;
    // For count 4 the angles passed are 0, 16383, 32766 and 49150.
    rotation.SetRotationX(static_cast<uint32_t>(static_cast<int32_t>(std::trunc(sum * 10430.0))));
    // The loop variable is a copy, so each turn starts from the original vertex and rounding does
    // not build up from copy to copy.
    for (MeshVertex v : mesh.vertices) {
      FixedMatrix::Rotate(rotation, v.position, v.position);
      FixedMatrix::Rotate(rotation, v.normal, v.normal);
      vertices.push_back(v);
    }
    // Copy i starts at vertex i * vertexCount: with 20 vertices, corner 5 of copy 2 becomes 45.
    const uint16_t offset = static_cast<uint16_t>(static_cast<size_t>(i) * vertexCount);
    for (MeshTriangle t : mesh.triangles) {
      for (uint16_t& v : t.vertices) v = static_cast<uint16_t>(v + offset);
      FixedMatrix::Rotate(rotation, t.normal, t.normal);
      triangles.push_back(t);
    }
    sum += step;
  }
  mesh.vertices = std::move(vertices);
  mesh.triangles = std::move(triangles);
  mesh.ranges[0].vertexCount = static_cast<int32_t>(mesh.vertices.size());
  mesh.ranges[0].triangleCount = static_cast<int32_t>(mesh.triangles.size());
  return true;
}


}  // namespace qov
