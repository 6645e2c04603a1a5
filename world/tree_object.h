// Procedural trees: a trunk and a binary tree of branches whose directions
// come from one shared sphere of directions, with leaf clusters at the
// branch ends. A tree's own seed fixes its shape.
#pragma once
#include <cstdint>

#include "world/world_colour.h"
#include "world/world_object.h"

namespace qov {

constexpr int TREE_RINGS = 16;
constexpr int TREE_RING_POINTS = 24;
constexpr int TREE_MAX_LEAVES = 256;

// Format versions of the tree record.
constexpr int TREE_LEAF_KIND_VERSION = 193;
constexpr int TREE_LEAF_RING_VERSION = 194;
constexpr int TREE_IGNORED_FLOAT_LAST_VERSION = 144;
constexpr int TREE_KEEP_VALUES_VERSION = 146;

constexpr int32_t TREE_LEAF_RING = 1 << 0;       // clusters use the leaf ring
constexpr int32_t TREE_RANDOM_LENGTHS = 1 << 1;

// One direction of the shared sphere.
struct TreeShapePoint {
  FixedVector rest;      // 16.16 rest position on the unit sphere
  FixedVector current;   // 16.16, swayed by the wind
  FixedVector unit;      // unit direction of current
  float velocity[3] = {0, 0, 0};
  // Set once per world draw by TreeObject::PrepareView, in the camera's
  // axes (16.16): the direction, the two corner vectors of the leaf quads
  // and the three normals of the branches.
  FixedVector viewDirection, cornerA, cornerB;
  FixedVector normal1, normal2, normal3;
};

// One node of a walked tree: where it lies, its shared direction, its
// branch radius and, from the leaf level on, its leaf cluster.
struct TreeWalkNode {
  FixedVector position;  // 16.16, in the axes the walk was made in
  int ring = 0, point = 0;
  int parent = -1;       // -1: the trunk's base
  float radius = 0;      // m, of the branch that ends here
  bool leaf = false;     // carries a leaf cluster
  int clusterRing = 0;   // ring of the cluster's direction
  float leafSize = 0, secondLeafSize = 0;  // m: s1 and s2 (already halved) of the cluster
};
// The directions a walk takes: the unit vector (16.16) of shared point
// (ring, point) in the walk's axes.
using TreeDirection = FixedVector (*)(int ring, int point);

extern TreeShapePoint TreeShape[TREE_RINGS][TREE_RING_POINTS];

class TreeObject : public WorldObject {
 public:
  TreeObject(int32_t px, int32_t py);

  bool Load(DataFile& file, int version) override;
  void GetPosition(FixedVector& position, float& heading) const override { GetPlainPosition(position, heading); }
  void SetPosition(const FixedVector& position, float) override { SetPlainPosition(position); }
  int GetType() const override { return WOT_TREE; }
  void Build() override;
  // Once per world draw, before any tree is drawn: the shared points in view space.
  static void PrepareView();

  // Every shared point at rest with no velocity.
  static void InitSharedShape();
  // Walks the whole tree in world axes: mode 0 sets the sphere centre, mode
  // 1 the sphere radius.
  void Generate(int mode);
  // The structure of the tree with `clusters` leaf clusters (2 up to the
  // leaf count) grown from `base` along `direction`: nodes 0 .. 2 clusters
  // - 2 into `out` (room for 2 x TREE_MAX_LEAVES - 1); answers the count.
  int Walk(int clusters, const FixedVector& base, TreeDirection direction, TreeWalkNode* out) const;

  // The wind's sway of the shared sphere: FrameGameMs / 10 steps of
  // 0.01 s, at most 4.
  static void SwayStep();
  // One step of 0.01 s of the sway.
  static void SwayOnce(float windX, float windY);
  // The trunk, the branches and the leaf clusters, fewer and larger far
  // away.
  void Draw() override;

  int32_t leafKind = 0;     // 0-3, one of the four leaf textures
  int32_t leafRing = 0;     // shared ring of the clusters with flags bit 0
  float trunkLength = 2.5f; // m
  float trunkRadius = 0.5f; // m
  float lengthFactor = 0.8f;
  int32_t spread = 3;       // shared-shape steps a branch may turn
  int32_t seed = 0;
  int32_t levels = 0;       // log2 of the leaf count, set by the build
  int32_t leafCount = 32;   // a power of two, at most 256
  float leafSize = 2.5f;
  float secondLeafSize = 2.5f;
  float baseHeight = 0;       // m
  float detailDistance = 100.0f;  // m
  int32_t treeFlags = 0;
  Colour trunkColour = ColourWithFlags(150, 80, 40);
  Colour leafColour = ColourWithFlags(20, 110, 20);
};

}  // namespace qov
