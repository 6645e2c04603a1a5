// Drawing the meshes of the Object3D family: through the world batch with
// the vertices lit in software for the current camera, or into a mesh
// group that keeps them on the device.
#include <algorithm>
#include <vector>

#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/mesh_object.h"
#include "graphics/render_states.h"
#include "graphics/sort_tree.h"
#include "graphics/vertex_lighting.h"

namespace qov {

namespace {

// The draw work table, shared by every draw: camera-space positions and
// the batch index of each vertex (-1 while not sent).
struct WorkVertex {
  FixedVector position;
  int batchIndex = -1;
};
std::vector<WorkVertex> work;

constexpr float FIXED = 65536.0f;

int LightingShift(const MeshVertex& v) { return v.flags >> 6; }

const Colour& ColourOf(const MeshVertex& v) {
  static const Colour white{255, 255, 255, 0};
  return v.colour ? *v.colour : white;
}

// The mesh can be drawn: within the work table, every triangle's corners
// inside the vertex list.
bool Drawable(const MeshObject& mesh) {
  if (mesh.vertices.empty() || mesh.vertices.size() > MESH_MAX_VERTICES) return false;
  work.resize(mesh.vertices.size());
  return true;
}

bool CornersInside(const MeshTriangle& t, size_t vertexCount) {
  return t.vertices[0] < vertexCount && t.vertices[1] < vertexCount && t.vertices[2] < vertexCount;
}

// Calls `draw(range index, first triangle, end triangle)` for each range
// in order, the triangles of the ranges following each other.
template <class DrawRange>
void ForEachRange(const MeshObject& mesh, DrawRange&& draw) {
  size_t first = 0;
  for (size_t r = 0; r < mesh.ranges.size(); ++r) {
    size_t count = static_cast<size_t>(std::max(mesh.ranges[r].triangleCount, 0));
    size_t end = std::min(first + count, mesh.triangles.size());
    draw(r, first, end);
    first = end;
  }
}

void Send(const MeshObject& mesh, int corner, const FixedVector& normal, int shift, bool lifted, bool paint) {
  WorkVertex& w = work[static_cast<size_t>(corner)];
  if (w.batchIndex >= 0) return;
  const MeshVertex& v = mesh.vertices[static_cast<size_t>(corner)];
  uint32_t colour = paint ? LightVertexColourSpecular(normal, ColourOf(v), shift) : LightVertexColour(normal, ColourOf(v));
  float z = static_cast<float>(w.position.z) / FIXED + (lifted ? 1000.0f : 0.0f);
  w.batchIndex = BatchWorldVertex(static_cast<float>(w.position.x) / FIXED, static_cast<float>(w.position.y) / FIXED, z,
                                  v.u, v.v, colour);
}

void ForgetSent() {
  for (WorkVertex& w : work) w.batchIndex = -1;
}

// The vertex positions through a transform, or each through its bone.
void PlaceVertices(const MeshObject& mesh, const FixedTransform& current, const FixedTransform* boneWorld,
                   int boneCount) {
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const MeshVertex& v = mesh.vertices[i];
    const FixedTransform& t = boneWorld && v.bone < boneCount ? boneWorld[v.bone] : current;
    FixedTransform::Apply(t, v.position, work[i].position);
    work[i].batchIndex = -1;
  }
}

const FixedMatrix& NormalMatrix(const MeshVertex& v, const FixedTransform& current, const FixedTransform* boneWorld,
                                int boneCount) {
  return boneWorld && v.bone < boneCount ? boneWorld[v.bone].matrix : current.matrix;
}

void SetAlphaBlend(int on) { GfxSetRenderState(RS_ALPHABLENDENABLE, static_cast<uint32_t>(on)); }

// The bones' places for the current camera; false when there are more
// than a posed draw takes.
bool CombineBones(const FixedTransform& parent, const FixedTransform* bones, int boneCount,
                  FixedTransform (&out)[MESH_MAX_BONES]) {
  if (!bones || boneCount <= 0) return true;
  if (boneCount > MESH_MAX_BONES) return false;
  for (int i = 0; i < boneCount; ++i) FixedTransform::Combine(parent, bones[i], out[i]);
  return true;
}

// How a mesh's ranges go to the world batch: the three draws differ in the
// facing test, the alpha switch, which matrix turns the normals and how
// the corners are lit.
struct DrawStyle {
  const FixedTransform* current = nullptr;    // faces (and normals without bones) turned by it
  const FixedTransform* boneWorld = nullptr;  // with bones: each normal turned by its vertex's bone
  int boneCount = 0;
  bool facingOnly = false;   // only the triangles that face the camera
  bool switchAlpha = false;  // alpha blending from the first alpha range on
  bool plainSkins = false;   // skin ranges in the plain default material
  bool lifted = false;       // 1000 m further off (the overhead view)
  bool paint = false;        // the paint lighting, else the plain one
  bool ownShift = false;     // the paint lighting shifted by the vertex's own shift
};

bool Facing(const FixedTransform& current, const MeshTriangle& t) {
  FixedVector faceNormal;
  FixedMatrix::Rotate(current.matrix, t.normal, faceNormal);
  const FixedVector& corner = work[t.vertices[0]].position;
  return int64_t{faceNormal.x} * corner.x + int64_t{faceNormal.y} * corner.y + int64_t{faceNormal.z} * corner.z < 0;
}

void DrawRanges(const MeshObject& mesh, const DrawStyle& style) {
  GfxSetViewMatrix(nullptr);
  ForEachRange(mesh, [&](size_t r, size_t first, size_t end) {
    if (style.switchAlpha && r == mesh.firstAlphaRange) SetAlphaBlend(1);
    Material* material = mesh.ranges[r].material;
    if (style.plainSkins && (mesh.ranges[r].flags & RANGE_SKIN)) material = DefaultMaterial;
    SetWorldBatchMaterial(material);
    for (size_t k = first; k < end; ++k) {
      const MeshTriangle& t = mesh.triangles[k];
      if (!CornersInside(t, mesh.vertices.size())) continue;
      if (style.facingOnly && !Facing(*style.current, t)) continue;
      for (uint16_t c : t.vertices) {
        if (work[c].batchIndex >= 0) continue;
        const MeshVertex& v = mesh.vertices[c];
        FixedVector normal;
        FixedMatrix::Rotate(NormalMatrix(v, *style.current, style.boneWorld, style.boneCount), v.normal, normal);
        const int shift = style.ownShift ? LightingShift(v) : 0;
        Send(mesh, c, normal, shift, style.lifted, style.paint);
      }
      BatchTriangle(work[t.vertices[0]].batchIndex, work[t.vertices[1]].batchIndex, work[t.vertices[2]].batchIndex);
    }
    FlushWorldBatch();
    ForgetSent();
  });
  if (style.switchAlpha && mesh.firstAlphaRange != NO_ALPHA_RANGE) SetAlphaBlend(0);
  GfxSetViewMatrix(&CameraViewMatrix);
}

}  // namespace

void MeshObject::Draw(int recurse, const FixedTransform& parent) {
  if (OrthoZoom != 0) {
    DrawLit(recurse, parent, nullptr, 0, 0);
    return;
  }
  FixedTransform::Combine(parent, rest, current);
  if (TestSphereInView(current.position, radius) == 256) return;
  if (recurse) {
    for (const auto& child : children) child->Draw(1, current);
  }
  if (!Drawable(*this)) return;
  PlaceVertices(*this, current, nullptr, 0);
  DrawStyle style;
  style.current = &current;
  style.facingOnly = style.switchAlpha = style.paint = style.ownShift = true;
  DrawRanges(*this, style);
}

void MeshObject::DrawPosed(const FixedTransform& parent, const FixedTransform* bones, int boneCount) {
  if (OrthoZoom != 0) {
    DrawLit(0, parent, bones, boneCount, 0);
    return;
  }
  FixedTransform::Combine(parent, rest, current);
  static FixedTransform boneWorld[MESH_MAX_BONES];
  if (!CombineBones(parent, bones, boneCount, boneWorld) || !Drawable(*this)) return;
  DrawStyle style;
  style.current = &current;
  style.boneWorld = bones && boneCount > 0 ? boneWorld : nullptr;
  style.boneCount = boneCount;
  style.paint = true;
  PlaceVertices(*this, current, style.boneWorld, boneCount);
  DrawRanges(*this, style);
}

void MeshObject::DrawLit(int recurse, const FixedTransform& parent, const FixedTransform* bones, int boneCount,
                         int plainSkins) {
  FixedTransform::Combine(parent, rest, current);
  if (recurse) {
    for (const auto& child : children) child->DrawLit(1, current, nullptr, 0, 0);
  }
  static FixedTransform boneWorld[MESH_MAX_BONES];
  if (!CombineBones(parent, bones, boneCount, boneWorld) || !Drawable(*this)) return;
  PlaceVertices(*this, current, bones && boneCount > 0 ? boneWorld : nullptr, boneCount);
  DrawStyle style;
  style.current = &current;
  style.switchAlpha = style.lifted = true;
  style.plainSkins = plainSkins != 0;
  DrawRanges(*this, style);
}

void MeshObject::BuildRendering(const MeshObject& mesh, MeshGroup& group, int alphaPass) {
  group.AddPart();
  std::vector<int> added(mesh.vertices.size(), -1);
  ForEachRange(mesh, [&](size_t r, size_t first, size_t end) {
    const MaterialRange& range = mesh.ranges[r];
    if (((range.flags & RANGE_ALPHA) ? 1 : 0) != alphaPass) return;
    int sub = group.SubGroupOf(range.material);
    if (sub < 0) return;
    // Vertex numbers are the part's own in each sub-group.
    std::fill(added.begin(), added.end(), -1);
    for (size_t k = first; k < end; ++k) {
      const MeshTriangle& t = mesh.triangles[k];
      if (!CornersInside(t, mesh.vertices.size())) continue;
      int index[3];
      for (int i = 0; i < 3; ++i) {
        uint16_t c = t.vertices[i];
        if (added[c] < 0) {
          const MeshVertex& v = mesh.vertices[c];
          const Colour& colour = ColourOf(v);
          const int shift = LightingShift(v);
          const float position[3] = {v.position.x / FIXED, v.position.y / FIXED, v.position.z / FIXED};
          const float normal[3] = {v.normal.x / FIXED, v.normal.y / FIXED, v.normal.z / FIXED};
          added[c] = group.AddVertex(sub, position, normal, v.u, v.v,
                                     PackColour(colour.red >> shift, colour.green >> shift, colour.blue >> shift), 0);
        }
        index[i] = added[c];
      }
      if (index[0] >= 0 && index[1] >= 0 && index[2] >= 0) {
        group.subGroups[static_cast<size_t>(sub)].AddTriangle(index[0], index[1], index[2]);
      }
    }
  });
  group.EndPart();
}

}  // namespace qov
