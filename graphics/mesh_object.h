// Built meshes: the Object3D family with its common base (a transform
// pair, level-of-detail limits, a bounding radius, a type and owned
// children). MeshObject is the drawable mesh of one node at one level of
// detail, drawn through the world batch with its vertices lit in software,
// or added to a mesh group that keeps it on the device.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/fixed.h"
#include "graphics/mesh_builder.h"

namespace qov {

class DataFile;
class MeshGroup;

// The most bone transforms a posed draw takes.
constexpr int MESH_MAX_BONES = 100;

class Object3D {
 public:
  Object3D() = default;
  virtual ~Object3D() = default;
  Object3D(const Object3D&) = delete;
  Object3D& operator=(const Object3D&) = delete;
  Object3D(Object3D&&) = default;
  Object3D& operator=(Object3D&&) = default;

  // Identity transforms, limits and radius cleared, type 0, no alpha range,
  // no children. Answers 0.
  virtual int Reset();
  virtual int IsDrawable() const { return 0; }
  virtual int VertexCount() const { return 0; }
  virtual int TriangleCount() const { return 0; }
  // The positions of triangle n's corners when the triangle carries the
  // flag-mask bit: 1, else 0.
  virtual int GetTriangle(int, const FixedVector*&, const FixedVector*&, const FixedVector*&) const { return 0; }
  // Frees the geometry (not the children).
  virtual void Free() {}
  // Sets and answers the bounding radius (16.16) around the origin,
  // enclosing the children.
  virtual int32_t ComputeBounds();
  // Colours the geometry orange (flag set) or red, the children red.
  virtual void SetMarkColour(int flag);
  // Smallest and largest vertex x in metres (0, 0 when empty).
  virtual void CoordinateRange(float& low, float& high) const;
  // Drawing for the current camera; `parent` takes the object's axes into
  // camera axes. A shape draws nothing.
  virtual void Draw(int /*recurse*/, const FixedTransform& /*parent*/) {}
  virtual void DrawPosed(const FixedTransform& /*parent*/, const FixedTransform* /*bones*/, int /*boneCount*/) {}
  virtual void DrawLit(int /*recurse*/, const FixedTransform& /*parent*/, const FixedTransform* /*bones*/,
                       int /*boneCount*/, int /*plainSkins*/) {}

  // Frees the geometry of the object and of its whole child tree.
  static void FreeTree(Object3D& object);
  // Removes the children without triangles, except those of types 6 to 9.
  static void RemoveEmptyChildren(Object3D& object);

  FixedTransform rest;     // place in the parent's axes
  FixedTransform current;  // rest combined with the parent at the last draw
  int32_t nearLimit = 0;   // level-of-detail distances, 16.16
  int32_t farLimit = 0;
  int32_t radius = 0;      // 16.16, around the origin, enclosing the children
  int32_t spare = 0;
  uint16_t type = 0;       // the node type
  uint8_t firstAlphaRange = NO_ALPHA_RANGE;
  uint8_t alphaTest = 0;
  std::vector<std::unique_ptr<Object3D>> children;

 protected:
  // Sets the radius from the largest squared vertex distance (m^2) and the
  // children.
  int32_t RadiusOver(float largestSquared);
  // Smallest and largest x (m) of records with a `position`.
  template <class Vertex>
  static void RangeOfX(const std::vector<Vertex>& vertices, float& low, float& high) {
    low = high = 0.0f;
    if (vertices.empty()) return;
    low = high = static_cast<float>(vertices[0].position.x) / 65536.0f;
    for (const Vertex& v : vertices) {
      float x = static_cast<float>(v.position.x) / 65536.0f;
      low = x < low ? x : low;
      high = x > high ? x : high;
    }
  }
  // GetTriangle over triangles with `flags` and `vertices` indices.
  template <class Triangle, class Vertex>
  static int TriangleCorners(const std::vector<Triangle>& triangles, const std::vector<Vertex>& vertices, int n,
                             const FixedVector*& a, const FixedVector*& b, const FixedVector*& c) {
    if (n < 0 || static_cast<size_t>(n) >= triangles.size()) return 0;
    const Triangle& t = triangles[static_cast<size_t>(n)];
    if (!(t.flags & TRIANGLE_IN_FLAG_MASK)) return 0;
    for (auto v : t.vertices) {
      if (v < 0 || static_cast<size_t>(v) >= vertices.size()) return 0;
    }
    a = &vertices[static_cast<size_t>(t.vertices[0])].position;
    b = &vertices[static_cast<size_t>(t.vertices[1])].position;
    c = &vertices[static_cast<size_t>(t.vertices[2])].position;
    return 1;
  }
  // The mark colour of the object itself; the children always get red.
  static Colour* MarkColour(int flag);
};

class MeshObject : public Object3D {
 public:
  int Reset() override;
  int IsDrawable() const override { return 1; }
  int VertexCount() const override { return static_cast<int>(vertices.size()); }
  int TriangleCount() const override { return static_cast<int>(triangles.size()); }
  int GetTriangle(int n, const FixedVector*& a, const FixedVector*& b, const FixedVector*& c) const override;
  void Free() override;
  // Radius, and a flat mesh (all vertices within 1/1024 m of height) gives
  // its range textures a mip-map bias of -2.
  int32_t ComputeBounds() override;
  void SetMarkColour(int flag) override;
  void CoordinateRange(float& low, float& high) const override;

  // Culled by its bounding sphere, children first; only the triangles that
  // face the camera, lit with the paint lighting. In the overhead view it
  // is drawn as DrawLit.
  void Draw(int recurse, const FixedTransform& parent) override;
  // A driver body: each vertex moved by its bone (at most
  // MESH_MAX_BONES), every triangle drawn.
  void DrawPosed(const FixedTransform& parent, const FixedTransform* bones, int boneCount) override;
  // Every triangle, lit without the highlight and lifted 1000 m (the
  // overhead view and the previews); skins plain white with plainSkins.
  void DrawLit(int recurse, const FixedTransform& parent, const FixedTransform* bones, int boneCount,
               int plainSkins) override;
  // The triangles of the solid ranges (alphaPass 0) or of the alpha ranges
  // (1) as one new part of a mesh group that is being built; ranges whose
  // material the group does not hold are left out.
  static void BuildRendering(const MeshObject& mesh, MeshGroup& group, int alphaPass);

  // Replaces the geometry by `count` copies turned about the x axis by equal
  // steps (wheel spokes). The mesh must have one material range and the
  // copies must stay within MESH_MAX_VERTICES; otherwise it is left as it
  // is and the result is false.
  static bool MakeRotatedCopies(MeshObject& mesh, int count);

  std::vector<MeshVertex> vertices;
  std::vector<MeshTriangle> triangles;
  std::vector<MaterialRange> ranges;
};


}  // namespace qov
