/*
 * Tests a tree that hands out its nodes from far to near by key, and the check of a sphere against
 * the view planes. A key's top byte picks a bucket with a binary tree of its own, while all
 * buckets draw on one pool of 512 nodes until Reset. ViewPlanes is global, so the sphere tests put
 * it back afterwards.
 */
#include "graphics/sort_tree.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/camera.h"

namespace qov {
namespace {

TEST(SortTreeTest, KeysGoToTheBucketsOfTheirTopByte) {
  struct Case {
    int32_t key;
    int bucket;
  } cases[] = {{-5, 0}, {0, 0}, {0x00FFFFFF, 0}, {0x05000000, 5}, {0x0FFFFFFF, 15}, {0x10000000, 15}, {0x7FFFFFFF, 15}};
  // Each key gets a fresh tree, so its node is number 0: the root reads 0 in the key's own bucket
  // and -1 in the others.
  for (const Case& c : cases) {
    SortTree tree;
    SortNode* node = tree.Insert(c.key);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tree.roots[c.bucket], 0) << c.key;
    for (int b = 0; b < SORT_TREE_BUCKETS; ++b) {
      if (b != c.bucket) {
        EXPECT_EQ(tree.roots[b], -1) << c.key;
      }
    }
  }
}

TEST(SortTreeTest, TheWalkGoesFromFarToNearAndEqualKeysKeepTheirOrder) {
  SortTree tree;
  const int32_t keys[] = {0x05000010, 0x05000030, 0x05000020, 0x05000020, 0x0A000000, -7, 0x05000020};
  for (int i = 0; i < 7; ++i) tree.Insert(keys[i])->payload = reinterpret_cast<void*>(static_cast<intptr_t>(i + 1));
  std::vector<int> order;
  tree.Walk([&](const SortNode& n) { order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(n.payload))); });
  EXPECT_EQ(order, (std::vector<int>{5, 2, 3, 4, 7, 1, 6}));
  // The later of two equal keys hangs on the earlier's equal-or-less side.
  EXPECT_EQ(tree.nodes[2].notGreater, &tree.nodes[3]);
}

TEST(SortTreeTest, The513thInsertOfAFrameFindsNoNode) {
  SortTree tree;
  // The keys stay below 0x01000000, so all 512 nodes land in bucket 0, which shows that one bucket
  // may use up the whole pool.
  for (int i = 0; i < 512; ++i) ASSERT_NE(tree.Insert(i * 1000), nullptr) << i;
  EXPECT_EQ(tree.Insert(5), nullptr);
  EXPECT_EQ(tree.count, 512);
  tree.Reset();
  EXPECT_NE(tree.Insert(5), nullptr);
  EXPECT_EQ(tree.roots[0], 0);
}

// A square view of 90 degrees: each plane leans 45 degrees.
class SphereInViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved[0] = ViewPlanes[0], saved[1] = ViewPlanes[1], saved[2] = ViewPlanes[2], saved[3] = ViewPlanes[3];
    const int32_t k = 46341;  // sqrt(1/2)
    ViewPlanes[0] = {k, 0, k};   // left
    ViewPlanes[1] = {-k, 0, k};  // right
    ViewPlanes[2] = {0, k, k};   // bottom
    ViewPlanes[3] = {0, -k, k};  // top
  }
  void TearDown() override {
    for (int i = 0; i < 4; ++i) ViewPlanes[i] = saved[i];
  }
  static int32_t M(double metres) { return static_cast<int32_t>(metres * 65536); }
  FixedVector saved[4];
};

TEST_F(SphereInViewTest, MasksOfThePlanesASphereCrosses) {
  // A plane is crossed when the centre lies nearer to it than the radius. (-10, 0, 10) is 0 m from
  // the left plane, so bit 4 is set; (-20, 0, 10) is 7.07 m outside it with a radius of 1, so the
  // answer is 256. Crossed planes add up: left 4 and near 1 make 5.
  struct Case {
    const char* name;
    double x, y, z, r;  // m
    int mask;
  } cases[] = {
      {"before the near plane", 0, 0, 0.1, 0.1, 256},
      {"wholly inside", 0, 0, 10, 1, 0},
      {"across the left plane", -10, 0, 10, 1, 4},
      {"across the left and the near plane", -0.3, 0, 0.3, 0.2, 5},
      {"across the top plane", 0, 10, 10, 1, 16},
      {"across the bottom plane", 0, -10, 10, 1, 32},
      {"across the right plane", 10, 0, 10, 1, 8},
      {"outside on the left", -20, 0, 10, 1, 256},
      {"centre beyond the far distance", 0, 0, 9000, 2000, 256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TestSphereInView({M(c.x), M(c.y), M(c.z)}, M(c.r)), c.mask) << c.name;
  }
}

}  // namespace
}  // namespace qov
