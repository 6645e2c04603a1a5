// The trees on screen: the shared sphere of directions swaying in the
// wind, its camera-axes values made once per world draw, and each tree's
// trunk, branches and leaf clusters walked in the camera's axes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/config.h"
#include "core/core.h"
#include "core/frame_clock.h"
#include "core/safe_round.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/transforms.h"
#include "graphics/vertex_lighting.h"
#include "world/object_draw.h"
#include "world/track_world.h"
#include "world/tree_object.h"
#include "world/world.h"

namespace qov {

namespace {

// One unit in 16.16. Dividing by it turns a fixed value into the float metres the batches take.
constexpr float FIXED = 65536.0f;
// A frame of 40 ms or more gets 4 steps, so a long pause cannot throw the sphere about.
constexpr int MAX_SWAY_STEPS = 4;
constexpr int32_t HALF_ROOT_TWO = 46341;  // 0.7071 in 16.16

// Both products stay in 16.16. The difference is taken in 64 bits and then cut to 32, so the
// subtraction itself cannot overflow.
FixedVector Cross(const FixedVector& a, const FixedVector& b) {
  return {Low32(int64_t{FixedMul(a.y, b.z)} - FixedMul(a.z, b.y)),
          Low32(int64_t{FixedMul(a.z, b.x)} - FixedMul(a.x, b.z)),
          Low32(int64_t{FixedMul(a.x, b.y)} - FixedMul(a.y, b.x))};
}

// The product is formed in double because a float cannot hold all the bits of a large 16.16 value.
// The result is still 16.16.
FixedVector Scaled(const FixedVector& v, float metres) {
  return {SafeRound(v.x * static_cast<double>(metres)), SafeRound(v.y * static_cast<double>(metres)),
          SafeRound(v.z * static_cast<double>(metres))};
}

// The result is not shifted back and carries 32 fraction bits, so it suits a comparison with zero,
// as in LeafQuad, and not use as a 16.16 length.
int64_t Dot(const FixedVector& a, const FixedVector& b) {
  return int64_t{a.x} * b.x + int64_t{a.y} * b.y + int64_t{a.z} * b.z;
}

int Vertex(const FixedVector& p, float u, float v, uint32_t colour) {
  return BatchWorldVertex(p.x / FIXED, p.y / FIXED, p.z / FIXED, u, v, colour);
}

// The four leaf pictures, one per leaf kind.
Material* LeafMaterial(int kind) {
  char name[16];
  // The kind comes from the world file, so it is held to the names LEAF0ATEST to LEAF3ATEST, which
  // also fit the buffer.
  snprintf(name, sizeof name, "LEAF%dATEST", std::clamp(kind, 0, 3));
  return GetMaterial(name, 0, 0, 1, 0);
}

// Passed to Walk so that a tree grows directly in the camera's axes. It reads what PrepareView
// stored, so PrepareView must have run for this camera first.
FixedVector ViewDirection(int ring, int point) { return TreeShape[ring][point].viewDirection; }

// One quad of a leaf cluster, lit on the side the camera sees.
void LeafQuad(const FixedVector& node, const FixedVector& across, const FixedVector& up, const FixedVector& normal,
              const Colour& colour) {
  // The node is the middle of the quad's lower edge and across is half its width: across of 1 m
  // and up of 2 m give a quad 2 m wide and 2 m high.
  const FixedVector c0 = node - across, c1 = node + across;
  const FixedVector c2 = c0 + up, c3 = c1 + up;
  // The eye is the origin of these axes, so node is also the line of sight. A negative product
  // means that the normal points back towards the eye.
  const bool front = Dot(node, normal) < 0;
  const uint32_t lit = front ? LightVertexColour(normal, colour) : LightVertexColourBack(normal, colour);
  const int v0 = Vertex(c0, 0, 0, lit), v1 = Vertex(c1, 1, 0, lit);
  const int v2 = Vertex(c2, 0, 1, lit), v3 = Vertex(c3, 1, 1, lit);
  // The winding follows the side that is seen, so back-face culling, which is in force again for
  // the leaves, drops neither side.
  if (front) {
    BatchTriangle(v0, v1, v2);
    BatchTriangle(v1, v3, v2);
  } else {
    BatchTriangle(v0, v2, v1);
    BatchTriangle(v1, v2, v3);
  }
}

}  // namespace

// Each point is a damped spring: it is pulled to rest by twice its offset, braked by half its
// velocity and pushed by the wind. The new velocity already moves the point in the same step.
void TreeObject::SwayOnce(float windX, float windY) {
  for (auto& ring : TreeShape) {
    for (TreeShapePoint& s : ring) {
      const float d[3] = {(s.rest.x - static_cast<float>(s.current.x)) / FIXED,
                          (s.rest.y - static_cast<float>(s.current.y)) / FIXED,
                          (s.rest.z - static_cast<float>(s.current.z)) / FIXED};
      // The push is w times the wind, so it grows with the square of the wind. For unit (1, 0, 0)
      // at rest and windY 10, w is 0.03 and the push 0.3; the first step gives a velocity of 0.003
      // and moves current.y by 2 of 65536.
      const float w = 0.003f * std::fabs(s.unit.x / FIXED * windY + s.unit.y / FIXED * windX);
      const float wind[3] = {windX, windY, 0.0f};
      int32_t* current[3] = {&s.current.x, &s.current.y, &s.current.z};
      for (int i = 0; i < 3; ++i) {
        s.velocity[i] += (w * wind[i] + 2.0f * d[i] - 0.5f * s.velocity[i]) * 0.01f;
        *current[i] = Low32(int64_t{*current[i]} + SafeRound64(s.velocity[i] * 0.01 * 65536.0));
      }
      // current may leave the sphere while it swings. Walks take unit, which is brought back to
      // length 1 so that branches keep their length.
      FixedVector::NormaliseTo(s.current, s.unit);
    }
  }
}

void TreeObject::SwayStep() {
  const TrackWorld* world = CurrentWorld;
  const float windX = world ? world->windX : 0.0f, windY = world ? world->windY : 0.0f;
  // Whole steps are run: 37 ms gives 3 and 100 ms is held to 4. Without a world the wind is zero
  // and the sphere settles back to rest.
  const int steps = std::clamp(FrameGameMs / 10, 0, MAX_SWAY_STEPS);
  for (int n = 0; n < steps; ++n) SwayOnce(windX, windY);
}

void TreeObject::PrepareView() {
  for (auto& ring : TreeShape) {
    for (TreeShapePoint& s : ring) {
      const FixedVector& u = s.unit;
      const FixedVector v = TurnedToCamera(u);
      // p is a level vector at right angles to the direction, 0.7071 long. A vertical direction
      // has no such single vector and would divide by zero below, so it keeps the x axis.
      FixedVector p = {HALF_ROOT_TWO, 0, 0};
      if (u.x != 0 || u.y != 0) {
        const double h = std::sqrt(static_cast<double>(u.x) * u.x + static_cast<double>(u.y) * u.y);
        p = {SafeRound(-u.y * (HALF_ROOT_TWO / h)), SafeRound(u.x * (HALF_ROOT_TWO / h)), 0};
      }
      const FixedVector pv = TurnedToCamera(p);
      // c stands at right angles to both pv and v and is as long as pv. The sum and the difference
      // of the two are therefore unit vectors at right angles to each other, the two planes of a
      // leaf cluster.
      const FixedVector c = Cross(pv, v);
      s.viewDirection = v;
      s.cornerA = pv + c;
      s.cornerB = c - pv;
      // This is the camera's z axis less its part along the branch: the normal of the strip's
      // middle, used for a branch tip.
      const FixedVector n1 = {Low32(-int64_t{FixedMul(v.x, v.z)}), Low32(-int64_t{FixedMul(v.y, v.z)}),
                              Low32(int64_t{FixedMul(v.x, v.x)} + FixedMul(v.y, v.y))};
      FixedVector::NormaliseTo(n1, s.normal1);
      // The two edge normals point sideways in the screen plane, in opposite directions. normal2
      // belongs to the plus side of a strip and normal3 to the minus side.
      s.normal2 = {Low32(-int64_t{v.y}), v.x, 0};
      s.normal3 = {v.y, Low32(-int64_t{v.x}), 0};
    }
  }
}

void TreeObject::Draw() {
  // TrackWorld::Draw tests the same bits before it calls PrepareView, so a change to one test
  // needs the other.
  if ((NoTrees & 6) != 0 || !CurrentCamera) return;
  if (SphereInView(sphereCentre, sphereRadius) == SPHERE_OUTSIDE) return;
  const int allLeaves = std::clamp(leafCount, 1, TREE_MAX_LEAVES);
  int clusters = allLeaves;
  if (UseTrackLod) {
    const float distance = CameraDistance(sphereCentre) / FIXED;
    const float detail = distance * (CurrentCamera->zoom / FIXED) * LodScale;
    // The second test keeps a zero detail out of the division when detailDistance is zero or less.
    if (detail >= detailDistance && detail > 0.0f) {
      // The cluster count falls with the square of the distance: 32 leaves with detailDistance 100
      // and a detail of 200 give a share of 0.5 and 8 clusters.
      const float share = detailDistance / detail;
      clusters = std::clamp(SafeRound(allLeaves * share * share), 2, allLeaves);
    }
  }

  // Room for the largest tree, 511 nodes. The array is shared by all trees and refilled by each
  // Walk, so its content does not outlast this call.
  static TreeWalkNode nodes[2 * TREE_MAX_LEAVES - 1];
  const FixedVector base = InCameraAxes({x, y, SafeRound(baseHeight * 65536.0)});
  const int count = Walk(clusters, base, ViewDirection, nodes);

  // Trunk and branches: untextured strips that always face the camera.
  GfxSetViewMatrix(nullptr);
  SetWorldBatchMaterial(DefaultMaterial);
  // A strip's winding depends on how its branch lies on the screen, so culling is off until the
  // strips are flushed.
  const uint32_t cull = GfxGetRenderState(RS_CULLMODE);
  GfxSetRenderState(RS_CULLMODE, CULL_NONE);
  // Batch vertices of each node's two edges. A child starts from its parent's pair, so the
  // branches join without gaps.
  static int plus[2 * TREE_MAX_LEAVES - 1], minus[2 * TREE_MAX_LEAVES - 1];
  auto corners = [&](const FixedVector& at, const TreeShapePoint& s, float radius, int& p, int& m) {
    // The offset lies in the screen plane at right angles to the branch, which turns the strip to
    // the camera.
    const FixedVector side = Scaled({Low32(-int64_t{s.viewDirection.y}), s.viewDirection.x, 0}, radius);
    p = Vertex(at + side, 0, 0, LightVertexColour(s.normal2, trunkColour));
    m = Vertex(at - side, 0, 0, LightVertexColour(s.normal3, trunkColour));
  };
  int basePlus = 0, baseMinus = 0;
  corners(base, TreeShape[0][0], trunkRadius, basePlus, baseMinus);
  corners(nodes[0].position, TreeShape[0][0], trunkRadius, plus[0], minus[0]);
  BatchTriangle(basePlus, plus[0], minus[0]);
  BatchTriangle(basePlus, minus[0], baseMinus);
  // Walk puts a parent before its children, so the parent's pair is already there. Leaf nodes
  // store no pair here because no node grows from them.
  for (int i = 1; i < count; ++i) {
    const TreeWalkNode& node = nodes[i];
    const TreeShapePoint& s = TreeShape[node.ring][node.point];
    const int p0 = plus[node.parent], p1 = minus[node.parent];
    if (node.leaf) {
      const int tip = Vertex(node.position, 0, 0, LightVertexColour(s.normal1, trunkColour));
      BatchTriangle(p0, tip, p1);
      continue;
    }
    corners(node.position, s, node.radius, plus[i], minus[i]);
    BatchTriangle(p0, plus[i], minus[i]);
    BatchTriangle(p0, minus[i], p1);
  }
  // The strips must go out before the old cull mode comes back.
  FlushWorldBatch();
  GfxSetRenderState(RS_CULLMODE, cull);

  if (leafSize > 0.01f && secondLeafSize > 0.01f) {
    SetWorldBatchMaterial(LeafMaterial(leafKind));
    for (int i = 0; i < count; ++i) {
      const TreeWalkNode& node = nodes[i];
      if (!node.leaf) continue;
      // The cluster may lean along another ring than its branch, hence clusterRing in place of
      // ring.
      const TreeShapePoint& s = TreeShape[node.clusterRing][node.point];
      const FixedVector up = Scaled(s.viewDirection, node.leafSize);
      // Two upright quads cross at the node; each one's corner vector is the other's normal.
      // secondLeafSize is already halved, as LeafQuad expects.
      LeafQuad(node.position, Scaled(s.cornerA, node.secondLeafSize), up, s.cornerB, leafColour);
      LeafQuad(node.position, Scaled(s.cornerB, node.secondLeafSize), up, s.cornerA, leafColour);
    }
    FlushWorldBatch();
  }
  // The objects drawn next give world positions and need the camera's matrix back.
  GfxSetViewMatrix(&CameraViewMatrix);
}

}  // namespace qov
