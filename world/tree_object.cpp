/*
 * Grows a tree from a handful of stored numbers and a seed, and finds the sphere that encloses it.
 * One table of directions serves all trees; it is filled on the first build and must exist before
 * a tree is walked. Loading reads the numbers, and Build then derives the level count and runs
 * Generate twice, first for the sphere's centre and then for its radius. Walk alone decides the
 * structure: Generate calls it with world directions and the drawing code with camera directions,
 * and both replay the same draws from the seed, so the bounds and the picture show the same tree.
 */
#include "world/tree_object.h"

#include <algorithm>
#include <cmath>

#include "core/data_file.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "world/world_links.h"

namespace qov {

// The first index is the angle from straight up, the second the heading round the vertical axis.
// All trees read it, so one sway moves them together.
TreeShapePoint TreeShape[TREE_RINGS][TREE_RING_POINTS];

namespace {

// Keeps the build of a later tree from putting a swaying sphere back to rest.
bool sharedShapeReady = false;

// The sequence is x = 5x + 1 mod 65536, so 3 is followed by 16 and 81. It passes through all 65536
// values before it repeats.
uint16_t Advance(uint16_t& g) {
  g = static_cast<uint16_t>(g * 5u + 1u);
  return g;
}

// The next power of two from n, at most the leaf limit.
int32_t LeafCountPowerOfTwo(int32_t n) {
  // 20 becomes 32, 32 stays, 300 ends at 256, and zero or less gives 1.
  int32_t p = 1;
  while (p < n && p < TREE_MAX_LEAVES) p *= 2;
  return p;
}

// unit is 16.16 and metres a plain length, so the product is a 16.16 offset. The sum is made in 64
// bits and cut to 32.
FixedVector Along(const FixedVector& from, const FixedVector& unit, float metres) {
  return {Low32(from.x + SafeRound64(unit.x * static_cast<double>(metres))),
          Low32(from.y + SafeRound64(unit.y * static_cast<double>(metres))),
          Low32(from.z + SafeRound64(unit.z * static_cast<double>(metres)))};
}

int32_t Distance(const FixedVector& a, const FixedVector& b) {
  return IntLength3D(Low32(int64_t{a.x} - b.x), Low32(int64_t{a.y} - b.y), Low32(int64_t{a.z} - b.z));
}


}  // namespace

void TreeObject::InitSharedShape() {
  // The ring step is a fifteenth of half a turn, so ring 0 points straight up and ring 15 straight
  // down. The points of a ring are 15 degrees apart.
  const float ringStep = 0.20943953f, pointStep = 6.2831853f / TREE_RING_POINTS;
  float a = 0;
  for (int r = 0; r < TREE_RINGS; ++r, a += ringStep) {
    float b = 0;
    for (int p = 0; p < TREE_RING_POINTS; ++p, b += pointStep) {
      TreeShapePoint& s = TreeShape[r][p];
      s.rest = {SafeRound(65536.0f * Cos(b) * Sin(a)), SafeRound(65536.0f * Sin(b) * Sin(a)),
                SafeRound(65536.0f * Cos(a))};
      s.current = s.rest;
      FixedVector::NormaliseTo(s.current, s.unit);
      s.velocity[0] = s.velocity[1] = s.velocity[2] = 0;
    }
  }
  sharedShapeReady = true;
}

// A new tree gets a seed from 0 to 63. Load replaces it, yet the draw has already moved the shared
// generator on.
TreeObject::TreeObject(int32_t px, int32_t py) : WorldObject(px, py) { seed = WorldSharedRandom() & 63; }

// The order of the reads is the record's layout. Values that an older version lacks get 0 and take
// no bytes.
bool TreeObject::Load(DataFile& file, int version) {
  leafKind = version >= TREE_LEAF_KIND_VERSION ? file.ReadInt() : 0;
  leafRing = version >= TREE_LEAF_RING_VERSION ? file.ReadInt() : 0;
  trunkLength = file.ReadFloat();
  trunkRadius = file.ReadFloat();
  lengthFactor = file.ReadFloat();
  // Older records hold one more float here. It is read and dropped so that the fields after it
  // line up.
  if (version <= TREE_IGNORED_FLOAT_LAST_VERSION) file.ReadFloat();
  spread = file.ReadInt();
  seed = file.ReadInt();
  leafCount = file.ReadInt();
  // Such records do not keep their shape: the seed is drawn anew from the shared generator, so the
  // look depends on the draws made before.
  if (version < TREE_KEEP_VALUES_VERSION) {
    if (spread < 3) spread = 2;
    seed = WorldSharedRandom() % 100;
    leafCount = LeafCountPowerOfTwo(leafCount);
  }
  leafSize = file.ReadFloat();
  secondLeafSize = file.ReadFloat();
  baseHeight = file.ReadFloat();
  detailDistance = file.ReadFloat();
  treeFlags = file.ReadInt();
  ReadColour(trunkColour, file);
  ReadColour(leafColour, file);
  // One test at the end covers all the reads above.
  return !file.Overrun();
}

void TreeObject::Build() {
  if (!sharedShapeReady) InitSharedShape();
  int32_t n = std::clamp(leafCount, 1, TREE_MAX_LEAVES);
  // Counts the halvings down to one leaf: 32 leaves give 5 levels, and 40 also give 5.
  levels = 0;
  while ((2 << levels) <= n) ++levels;
  SetBoxToPoint();
  // Zero means no collision and is kept. Otherwise the trunk radius goes into the byte in
  // centimetres, 0.5 m as 50, and never falls to 0.
  if (collisionRadius != 0) collisionRadius = static_cast<uint8_t>(std::clamp(SafeRound(trunkRadius * 100.0), 1, 255));
  // The order matters: mode 1 measures from the centre that mode 0 sets.
  Generate(0);
  Generate(1);
}

int TreeObject::Walk(int clusters, const FixedVector& base, TreeDirection direction, TreeWalkNode* out) const {
  // The file's values are kept, but the walk stays inside the shared
  // sphere and the leaf limit.
  const int leaves = std::clamp(clusters, 1, TREE_MAX_LEAVES);
  const int allLevels = std::clamp(levels, 0, 8);
  const int s = std::clamp(spread, 0, TREE_RINGS - 1);
  const int choices = 2 * s + 1;
  const int leafRingUsed = std::clamp(leafRing, 0, TREE_RINGS - 1);
  // Nodes are numbered level by level, with the children of n at 2n + 1 and 2n + 2. The last
  // `leaves` nodes are the leaves: 8 leaves make 15 nodes, with leaves at 7 to 14.
  const int nodeCount = 2 * leaves - 1;
  // A local copy starts from the seed on each call, so the same tree comes out again, and a walk
  // with fewer clusters begins with the same nodes.
  uint16_t g = static_cast<uint16_t>(seed);

  out[0] = TreeWalkNode();
  out[0].position = Along(base, direction(0, 0), trunkLength);
  out[0].radius = trunkRadius;

  // The level of node N - 1, where the leaves start; every level the
  // drawn tree leaves out makes its clusters larger.
  int leafLevel = 0;
  while ((2 << leafLevel) - 1 <= leaves - 1) ++leafLevel;
  // 1.2599 is the cube root of 2, so three levels left out double the size. A tree of 5 levels
  // drawn with 8 clusters starts its leaves at level 3 and grows them twice, by 1.587.
  float s1 = leafSize, s2 = secondLeafSize / 2;
  for (int k = leafLevel; k < allLevels; ++k) {
    s1 *= 1.2599f;
    s2 *= 1.2599f;
  }
  // s1 and s2 are captured by reference, so a node gets the sizes of the level being walked.
  auto markLeaf = [&](TreeWalkNode& node) {
    node.leaf = true;
    node.clusterRing = (treeFlags & TREE_LEAF_RING) ? leafRingUsed : node.ring;
    node.leafSize = s1;
    node.secondLeafSize = s2;
  };

  float levelLength = trunkLength, radius = trunkRadius;
  // With one cluster the trunk's end is itself the leaf and the loop below does not run.
  bool leavesStarted = leaves - 1 == 0;
  if (leavesStarted) markLeaf(out[0]);
  for (int first = 1; first < nodeCount; first = first * 2 + 1) {
    levelLength *= lengthFactor;
    // 0.7071 is one over the root of 2: two branches together have the cross-section of their
    // parent.
    radius *= 0.7071f;
    // A count that is no power of two spreads its leaves over two levels. With 6 leaves, nodes 5
    // and 6 lie on one level and 7 to 10 on the next, whose clusters shrink by 0.7937.
    if (leavesStarted) {
      s1 *= 0.7937f;
      s2 *= 0.7937f;
    }
    const int parentFirst = (first - 1) / 2;
    for (int i = first; i < nodeCount && i <= first * 2; ++i) {
      const int parentIndex = parentFirst + ((i - first) >> 1);
      const TreeWalkNode& parent = out[parentIndex];
      float length = levelLength;
      // The draw gives 7 to 14 fourteenths, half to full length. It is taken before the direction
      // draws, and a change of order would reshape the trees.
      if (treeFlags & TREE_RANDOM_LENGTHS) length = ((Advance(g) & 7) + 7) * levelLength / 14;
      TreeWalkNode& node = out[i];
      node = TreeWalkNode();
      node.parent = parentIndex;
      node.radius = radius;
      const bool secondOfPair = ((i - first) & 1) != 0;
      // A full period of the generator tries every pair of draws, so a
      // direction apart from the sibling's is found within it if one exists.
      for (int tries = 0; tries < 65536; ++tries) {
        // With spread 3 there are 7 choices, from 3 steps back to 3 steps on.
        int point = parent.point + Advance(g) % choices - s;
        // The remainder of a negative number is negative in C++, so a second one follows: -2
        // becomes 22.
        point = ((point % TREE_RING_POINTS) + TREE_RING_POINTS) % TREE_RING_POINTS;
        int ring = parent.ring + Advance(g) % choices - s;
        bool turned = false;
        // A step over the top comes down on the far side: ring -2 becomes 2 and the point moves
        // half a turn, 12 points.
        if (ring < 0) {
          ring = -ring;
          turned = true;
        }
        if (ring > TREE_RINGS - 1) {
          ring = 2 * TREE_RINGS - 1 - ring;
          turned = true;
        }
        if (turned) point = (point + TREE_RING_POINTS / 2) % TREE_RING_POINTS;
        node.ring = ring;
        node.point = point;
        // The first of a pair keeps its first draw. The second draws again while it lies within
        // one step of its sibling in both ring and point; if the tries run out, the last one
        // stands.
        if (!secondOfPair) break;
        const TreeWalkNode& sibling = out[i - 1];
        int pointDiff = std::abs(point - sibling.point);
        // Points 23 and 0 are neighbours across the wrap.
        if (pointDiff == TREE_RING_POINTS - 1) pointDiff = 1;
        if (!(std::abs(ring - sibling.ring) < 2 && pointDiff < 2)) break;
      }
      node.position = Along(parent.position, direction(node.ring, node.point), length);
      if (i == leaves - 1) leavesStarted = true;
      if (i >= leaves - 1) markLeaf(node);
    }
  }
  return nodeCount;
}

void TreeObject::Generate(int mode) {
  if (!sharedShapeReady) InitSharedShape();
  static TreeWalkNode nodes[2 * TREE_MAX_LEAVES - 1];
  const FixedVector base = {x, y, SafeRound(baseHeight * 65536.0)};
  const int count = Walk(leafCount, base, [](int r, int p) { return TreeShape[r][p].unit; }, nodes);
  FixedVector boxMin = base, boxMax = base;
  // Starting from the distance to the base keeps the trunk's foot inside the sphere.
  int32_t radius = mode == 1 ? Distance(sphereCentre, base) : 0;
  for (int i = 0; i < count; ++i) {
    const TreeWalkNode& node = nodes[i];
    if (!node.leaf) continue;
    const FixedVector& u = TreeShape[node.clusterRing][node.point].unit;
    const FixedVector centre = Along(node.position, u, node.leafSize / 2);
    // Half the diagonal of a leaf quad: secondLeafSize is already half the width, and leafSize / 2
    // is half the height. A ball of this radius round the centre holds the quad however it is
    // turned.
    const int32_t w = IntLength2D(SafeRound(node.secondLeafSize * 65536.0), SafeRound(node.leafSize / 2 * 65536.0));
    if (mode == 0) {
      boxMin = {std::min(boxMin.x, WrapAdd(centre.x, -int64_t{w})), std::min(boxMin.y, WrapAdd(centre.y, -int64_t{w})),
                std::min(boxMin.z, WrapAdd(centre.z, -int64_t{w}))};
      boxMax = {std::max(boxMax.x, WrapAdd(centre.x, w)), std::max(boxMax.y, WrapAdd(centre.y, w)),
                std::max(boxMax.z, WrapAdd(centre.z, w))};
    } else {
      radius = std::max(radius, Low32(int64_t{Distance(sphereCentre, centre)} + w));
    }
  }
  if (mode == 0) {
    // The sums are made in 64 bits, since two large coordinates of one sign could overflow 32.
    sphereCentre = {Low32((int64_t{boxMin.x} + boxMax.x) / 2), Low32((int64_t{boxMin.y} + boxMax.y) / 2),
                    Low32((int64_t{boxMin.z} + boxMax.z) / 2)};
  } else {
    sphereRadius = radius;
  }
}

}  // namespace qov
