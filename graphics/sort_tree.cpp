#include "graphics/sort_tree.h"

#include "graphics/camera.h"

namespace qov {

SortTree RenderSortTree;

void SortTree::Reset() {
  for (int32_t& root : roots) root = -1;
  count = 0;
}

SortNode* SortTree::Insert(int32_t key) {
  if (count >= SORT_TREE_NODES) return nullptr;
  // The top byte of the key picks one of 16 buckets: far things (large
  // keys) in the high buckets.
  const int bucket = key < 0 ? 0 : key >= 0x10000000 ? 15 : key >> 24;
  SortNode* node = &nodes[count];
  *node = SortNode();
  node->key = key;
  if (roots[bucket] < 0) {
    roots[bucket] = count;
  } else {
    SortNode* at = &nodes[roots[bucket]];
    for (;;) {
      SortNode*& link = key > at->key ? at->greater : at->notGreater;
      if (!link) {
        link = node;
        break;
      }
      at = link;
    }
  }
  ++count;
  return node;
}

int TestSphereInView(const FixedVector& c, int32_t r) {
  const int64_t radius = r;
  if (int64_t{c.z} + radius < NearDistance) return 256;
  int mask = int64_t{c.z} - radius <= NearDistance ? 63 : 62;
  if (c.z > FarDistance) return 256;
  mask -= 2;
  // Left, right, bottom, top with their bits.
  static const int BITS[4] = {4, 8, 32, 16};
  for (int p = 0; p < 4; ++p) {
    const FixedVector& n = ViewPlanes[p];
    int64_t d = (int64_t{n.x} * c.x + int64_t{n.y} * c.y + int64_t{n.z} * c.z) >> 16;
    if (d < -radius) return 256;
    if (d > radius) mask &= ~BITS[p];
  }
  return mask;
}

}  // namespace qov
