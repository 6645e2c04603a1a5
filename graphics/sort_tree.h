// Two small services of the drawing code: the render sort tree, in which
// the transparent parts of a frame (world objects with alpha, the cars'
// deferred parts) wait to be drawn far to near after everything solid, and
// the test of a bounding sphere against the view.
#pragma once
#include <cstdint>

#include "core/fixed.h"

namespace qov {

constexpr int SORT_TREE_NODES = 512;
constexpr int SORT_TREE_BUCKETS = 16;

enum SortNodeKind : int32_t { SORT_WORLD_OBJECT = 0, SORT_CAR = 1 };

struct SortNode {
  void* payload = nullptr;  // a world object or a car
  int32_t key = 0;          // larger keys are drawn first
  int32_t kind = SORT_WORLD_OBJECT;
  SortNode* greater = nullptr;     // keys greater than this node's
  SortNode* notGreater = nullptr;  // keys equal or less
};

struct SortTree {
  SortNode nodes[SORT_TREE_NODES];
  int32_t count = 0;
  int32_t roots[SORT_TREE_BUCKETS];  // node index, -1 for an empty bucket

  SortTree() { Reset(); }
  void Reset();
  // A node for the key, hung in its bucket; the caller fills payload and
  // kind. Null when all nodes are taken this frame.
  SortNode* Insert(int32_t key);
  // Calls `draw` for every node: buckets 15 down to 0, within a bucket
  // larger keys first and equal keys in the order they came.
  template <class Draw>
  void Walk(Draw&& draw) const {
    for (int bucket = SORT_TREE_BUCKETS - 1; bucket >= 0; --bucket) {
      if (roots[bucket] >= 0) WalkFrom(&nodes[roots[bucket]], draw);
    }
  }

 private:
  template <class Draw>
  static void WalkFrom(const SortNode* node, Draw& draw) {
    // The tree is never balanced: walk the equal-or-less side in a loop so
    // that 512 equal keys do not nest 512 calls deep.
    while (node) {
      if (node->greater) WalkFrom(node->greater, draw);
      draw(*node);
      node = node->notGreater;
    }
  }
};

// The frame's render sort tree.
extern SortTree RenderSortTree;

// The planes of the view a sphere (centre in camera axes: x right, y up, z
// depth; 16.16) crosses: 0 wholly inside, else bits 1 near, 4 left,
// 8 right, 16 top, 32 bottom; 256 when it lies wholly outside.
int TestSphereInView(const FixedVector& centre, int32_t radius);

}  // namespace qov
