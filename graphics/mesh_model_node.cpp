// Building a model node tree into meshes: a tree of MeshObjects for cars,
// wheels, helmets and driver bodies, or one merged LitVertexBatch for a
// track object.
#include <algorithm>
#include <memory>

#include "graphics/material_registry.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/mesh_object.h"
#include "graphics/model_node.h"
#include "graphics/texture_registry.h"

namespace qov {

namespace {

// No bit is clear in this mask, so FillLitBatch asks for a track object with all its parts,
// whereas BuildMesh passes on the mask of its caller.
constexpr uint32_t ALL_PARTS = 0xFFFFFFFFu;

// Near and far limits of level `lod`; levels the format cannot have give 0.
void LodLimits(const ModelNode& node, int lod, int32_t& nearLimit, int32_t& farLimit) {
  // Level n lies between lodDistance[n - 1] and lodDistance[n]: level 0 gets 0 and entry 0, level
  // 2 gets entries 1 and 2. The two tests differ by one because the near limit looks one entry
  // back.
  nearLimit = lod >= 1 && lod <= MODEL_MAX_LODS ? node.lodDistance[lod - 1] : 0;
  farLimit = lod >= 0 && lod < MODEL_MAX_LODS ? node.lodDistance[lod] : 0;
}

// A sub-node with fewer levels than its parent gives its last one: lod 3 with lodCount 2 becomes
// 1. With lodCount 0 the answer is 0, which the lod tests of BuildMesh and FillLitBatch then
// refuse.
int SubNodeLevel(const ModelNode& sub, int lod) { return std::max(0, std::min(lod, sub.lodCount - 1)); }
int SubNodeRow(const ModelNode& sub, int colourRow) { return std::max(0, std::min(sub.colours.rows - 1, colourRow)); }

bool IsFlat(const ModelNode& node) {
  if (node.points.empty()) return false;
  int32_t low = node.points[0].position.z, high = low;
  for (const ModelPoint& p : node.points) {
    low = std::min(low, p.position.z);
    high = std::max(high, p.position.z);
  }
  // Heights are 16.16, so 64 is 1/1024 m. The difference is taken in 64 bits because two distant
  // int32 heights could overflow it.
  return int64_t{high} - low <= 64;
}

}  // namespace

// Fills one mesh from this node and, with recurse, adds a child mesh for each sub-node. The
// records in transformList follow the order of the meshes: the node itself first, then each
// sub-node's whole subtree, with two records for a symmetric one.
int32_t ModelNode::BuildMesh(MeshObject& mesh, std::vector<ModelTransformRecord>* transformList, int lod,
                             bool recurse, int colourRow, const MeshSkeleton* skeleton, int32_t scaleX,
                             int32_t scaleYZ, uint32_t partMask, uint32_t flagMask) {
  lastMesh = &mesh;
  mesh.type = type;
  mesh.firstAlphaRange = NO_ALPHA_RANGE;
  mesh.alphaTest = 0;
  Transform(mesh.rest);
  mesh.ranges.clear();
  mesh.ranges.reserve(materials.size());
  LodLimits(*this, lod, mesh.nearLimit, mesh.farLimit);
  if (transformList) transformList->push_back({position, {angles[0], angles[1], angles[2]}});

  // A hidden node or a level out of range leaves the mesh without geometry, but its sub-nodes are
  // still built below and hang from the empty mesh.
  if (lod >= 0 && lod < lodCount && !hidden) {
    MeshBuildTarget target;
    target.mesh = &mesh;
    MeshBuilder::Build(*this, target, colourRow, skeleton, scaleX, scaleYZ, lod, partMask, flagMask);
  }

  if (recurse) {
    for (ModelNode& sub : subNodes) {
      int level = SubNodeLevel(sub, lod);
      int row = SubNodeRow(sub, colourRow);
      sub.ResolveTexturesInMode(1, 0, partMask);
      // The mirrored copy of a symmetric sub-node comes first.
      for (int copy = sub.IsSymmetric() ? 0 : 1; copy < 2; ++copy) {
        auto child = std::make_unique<MeshObject>();
        child->Reset();
        // Mirror changes the sub-node itself, so the call is repeated after the build to turn it
        // back. The plain copy built next, and later builds, rely on that second call.
        if (copy == 0) sub.Mirror();
        sub.BuildMesh(*child, transformList, level, true, row, skeleton, scaleX, scaleYZ, partMask, flagMask);
        if (copy == 0) sub.Mirror();
        mesh.children.push_back(std::move(child));
      }
    }
  }
  // This has to come last: the radius encloses the children, whose own radii were set when their
  // BuildMesh calls returned.
  return mesh.ComputeBounds();
}

void ModelNode::FillLitBatch(LitVertexBatch& batch, const FixedTransform& transform, const FixedMatrix& normalMatrix,
                             int lod, int colourRow) {
  // Here the batch is left as it was and the sub-nodes are skipped too, unlike in BuildMesh, which
  // goes on to the sub-nodes.
  if (lod < 0 || lod >= lodCount) return;
  batch.vertices.clear();
  batch.triangles.clear();
  batch.ranges.clear();
  batch.ranges.reserve(materials.size());
  if (!hidden) {
    MeshBuildTarget target;
    target.batch = &batch;
    target.transform = &transform;
    target.normalMatrix = &normalMatrix;
    MeshBuilder::Build(*this, target, colourRow, nullptr, FIXED_ONE, FIXED_ONE, lod, ALL_PARTS, 0);
  }
  if (batch.ranges.empty()) batch.ranges = {};
  for (ModelNode& sub : subNodes) {
    int level = SubNodeLevel(sub, lod);
    int row = SubNodeRow(sub, colourRow);
    sub.ResolveTexturesInMode(0, 0, ALL_PARTS);
    if (sub.IsSymmetric()) {
      sub.Mirror();
      AddChildToLitBatch(sub, batch, transform, normalMatrix, level, row);
      sub.Mirror();
    }
    AddChildToLitBatch(sub, batch, transform, normalMatrix, level, row);
  }
  // A flat object is seen at grazing angles: sharper mip levels keep its
  // texture from blurring.
  if (IsFlat(*this)) {
    // The children are merged by now, so the bias also reaches their materials, although the
    // flatness test looked at this node's own points.
    for (const MaterialRange& r : batch.ranges) {
      if (r.material && r.material->texture) r.material->texture->lodBias = -2.0f;
    }
  }
}

void ModelNode::AddChildToLitBatch(ModelNode& sub, LitVertexBatch& batch, const FixedTransform& parentTransform,
                                   const FixedMatrix& parentNormalMatrix, int lod, int colourRow) {
  FixedTransform local, childTransform;
  sub.Transform(local);
  // The child is filled with transforms that already include the parent's, so merging copies
  // vertices unchanged and renumbers triangle corners only. Normals take the matrix without the
  // position, since a direction must not be shifted.
  FixedTransform::Combine(parentTransform, local, childTransform);
  FixedMatrix childNormalMatrix;
  FixedMatrix::Multiply(parentNormalMatrix, local.matrix, childNormalMatrix);
  LitVertexBatch child;
  sub.FillLitBatch(child, childTransform, childNormalMatrix, lod, colourRow);

  size_t childVertexStart = 0, childTriangleStart = 0;
  // The merge keeps one rule: vertices and triangles lie in range order without gaps, so summed
  // counts give each range's place. Say the batch holds A and B with 4 vertices each and the child
  // brings 3 vertices of A. They go in at 4, B's corners 4 to 7 become 7 to 10, the child's
  // corners 0 to 2 become 4 to 6, and A's count becomes 7.
  for (const MaterialRange& range : child.ranges) {
    // Where the parent's range of this material ends (or the batch ends).
    size_t vertexEnd = 0, triangleEnd = 0, at = 0;
    for (; at < batch.ranges.size(); ++at) {
      vertexEnd += static_cast<size_t>(batch.ranges[at].vertexCount);
      triangleEnd += static_cast<size_t>(batch.ranges[at].triangleCount);
      if (batch.ranges[at].material == range.material) break;
    }
    const size_t added = static_cast<size_t>(range.vertexCount);
    // Triangles after the insertion point index vertices that move up.
    for (size_t t = triangleEnd; t < batch.triangles.size(); ++t) {
      for (int32_t& v : batch.triangles[t].vertices) v = Low32(int64_t{v} + static_cast<int64_t>(added));
    }
    batch.vertices.insert(batch.vertices.begin() + static_cast<long>(vertexEnd),
                          child.vertices.begin() + static_cast<long>(childVertexStart),
                          child.vertices.begin() + static_cast<long>(childVertexStart + added));
    std::vector<LitTriangle> inserted(child.triangles.begin() + static_cast<long>(childTriangleStart),
                                      child.triangles.begin() +
                                          static_cast<long>(childTriangleStart + static_cast<size_t>(range.triangleCount)));
    for (LitTriangle& t : inserted) {
      for (int32_t& v : t.vertices) {
        // Corners count from the start of the child's whole list, so the range's start there is
        // taken off before the place in the batch is added.
        v = Low32(int64_t{v} - static_cast<int64_t>(childVertexStart) + static_cast<int64_t>(vertexEnd));
      }
    }
    batch.triangles.insert(batch.triangles.begin() + static_cast<long>(triangleEnd), inserted.begin(),
                           inserted.end());
    if (at < batch.ranges.size()) {
      batch.ranges[at].vertexCount += range.vertexCount;
      batch.ranges[at].triangleCount += range.triangleCount;
    } else {
      // With a new material the sums have reached the end of the batch, no triangle needed
      // renumbering, and the range goes last to match.
      batch.ranges.push_back(range);
    }
    childVertexStart += added;
    childTriangleStart += static_cast<size_t>(range.triangleCount);
  }
}

// Measures the node's own triangles, without its sub-nodes, in the node's own axes. Points that no
// triangle refers to are ignored; if none is used, centre and radius stay 0.
void ModelNode::ComputeBounds(FixedVector& centre, int32_t& radius) const {
  centre = {0, 0, 0};
  radius = 0;
  std::vector<bool> used(points.size(), false);
  bool any = false;
  for (const ModelTriangle& t : triangles) {
    for (uint16_t ref : t.points) {
      size_t index = ref & POINT_INDEX_MASK;
      if (index < used.size()) used[index] = any = true;
    }
  }
  if (!any) return;
  int32_t low[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, high[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
  auto take = [&](int32_t x, int32_t y, int32_t z) {
    const int32_t c[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], c[i]);
      high[i] = std::max(high[i], c[i]);
    }
  };
  for (size_t i = 0; i < points.size(); ++i) {
    if (!used[i]) continue;
    const FixedVector& p = points[i].position;
    take(p.x, p.y, p.z);
    // A symmetric point also stands for its twin at -x, so the box must take in both sides.
    if (ModelPoint::IsSymmetric(points[i])) take(Low32(-int64_t{p.x}), p.y, p.z);
  }
  centre = {Low32((int64_t{low[0]} + high[0]) >> 1), Low32((int64_t{low[1]} + high[1]) >> 1),
            Low32((int64_t{low[2]} + high[2]) >> 1)};
  // Half the box's diagonal, which reaches every corner from the centre: sides of 6, 8 and 0 give
  // 10, so the radius is 5.
  radius = IntLength3D(Low32(int64_t{high[0]} - low[0]), Low32(int64_t{high[1]} - low[1]),
                       Low32(int64_t{high[2]} - low[2])) >>
           1;
}

}  // namespace qov
