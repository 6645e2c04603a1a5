#include "world/track_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "tests/world/world_fixture.h"
#include "world/path_follower.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {
namespace {

using testing::M;

class TrackPathTest : public testing::WorldTest {};

// A closed ring of n nodes on a circle of `radius` m, driven clockwise.
void MakeRing(TrackPath& path, int n, double radius) {
  path = TrackPath{};
  path.pathFlags = PATH_CLOSED | PATH_DRIVING | PATH_REVERSIBLE;
  path.nodeCount = n;
  path.nodes.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double a = i * 2 * M_PI / n;
    PathNode& node = path.nodes[static_cast<size_t>(i)];
    node.position = {static_cast<int32_t>(std::lround(radius * M * std::sin(a))),
                     static_cast<int32_t>(std::lround(radius * M * std::cos(a))), 0};
    node.direction = {static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a)), 0};
    node.leftLimit = -5;
    node.rightLimit = 5;
    node.outerLeft = -8;
    node.outerRight = 8;
    for (int k = 0; k < 3; ++k) node.crossPoints[k].offset = static_cast<float>(k - 1);
  }
}

// A world holding one configuration with the given path, made current.
std::unique_ptr<TrackWorld> WorldWith(const TrackPath& path, int highest, int reversed) {
  auto world = std::make_unique<TrackWorld>();
  world->configs.resize(1);
  world->configs[0].path = path;
  world->configCount = 1;
  world->configIndex = 1;
  world->reversed = reversed;
  world->highestCheckpoint = highest;
  world->SetCurrentPaths();
  CurrentWorld = world.get();
  return world;
}

// The scripted ground: the check point number and surface kind under each
// node, found by the node whose position the probe starts from.
struct Ground {
  std::vector<int> numbers;
  std::vector<int> kinds;
  const TrackPath* path = nullptr;
  WorldMaterial materials[17];
};
Ground ground;

bool ScriptedProbe(const FixedVector& point, const FixedVector& probe, ContactTrace& trace) {
  for (int i = 0; i < ground.path->nodeCount; ++i) {
    const PathNode& node = ground.path->nodes[static_cast<size_t>(i)];
    int64_t dx = int64_t{point.x} - node.position.x, dy = int64_t{point.y} - node.position.y;
    if (dx * dx + dy * dy > int64_t{3 * M} * 3 * M) continue;
    trace.fraction = M / 2;
    trace.hit = {point.x, point.y, 123 * 16};
    trace.checkPoint = probe.z == -3 * M ? ground.numbers[static_cast<size_t>(i)] : 0;
    ground.materials[ground.kinds[static_cast<size_t>(i)]].surfaceKind = ground.kinds[static_cast<size_t>(i)];
    trace.material = &ground.materials[ground.kinds[static_cast<size_t>(i)]];
    return true;
  }
  return false;
}

struct IndexCase {
  const char* name;
  std::vector<int> numbers;  // per node of a ring of 10
  int highest;
  int reversed;
  int finish;
  int splits[3];
  std::vector<std::string> messages;
};

TEST_F(TrackPathTest, IndexCheckpointsFindsTheTimingLinesOnTheGround) {
  const IndexCase cases[] = {
      {"forward", {0, 0, 2, 0, 0, 1, 0, 0, 3, 0}, 3, 0, 5, {2, 8, -1}, {}},
      {"reversed world", {0, 4, 0, 3, 0, 1, 0, 2, 0, 0}, 4, 1, 5, {1, 3, 7}, {}},
      {"missing split", {0, 0, 0, 0, 0, 1, 0, 0, 3, 0}, 3, 0, 5, {-1, 8, -1},
       {"Checkpoint 2 path node not found", "Lap timing error"}},
      {"later run wins", {0, 2, 2, 0, 0, 1, 2, 2, 0, 0}, 2, 0, 5, {6, -1, -1}, {}},
      {"number above 4 is not filed", {0, 0, 5, 0, 0, 1, 0, 0, 0, 0}, 5, 0, 5, {-1, -1, -1},
       {"Checkpoint 2 path node not found", "Checkpoint 3 path node not found", "Checkpoint 4 path node not found",
        "Checkpoint 5 path node not found", "Lap timing error"}},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMessages();
    TrackPath ring;
    MakeRing(ring, 10, 100);
    auto world = WorldWith(ring, c.highest, c.reversed);
    TrackPath& path = *world->currentPath;
    ground.path = &path;
    ground.numbers = c.numbers;
    ground.kinds = {0, 0, 0, 0, 0, 0, 0, 2, 2, 2};
    UseWorldProbe(ScriptedProbe);
    path.IndexCheckpoints();
    EXPECT_EQ(path.finishNode, c.finish);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(path.splitNodes[s], c.splits[s]) << "split " << s + 1;
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_NEAR(path.roadShare, 0.7f, 1e-5f);
    EXPECT_EQ(ReportingCheckPoints, 0);
  }
}

TEST_F(TrackPathTest, IndexCheckpointsMeasuresTheLapFromTheFinish) {
  TrackPath ring;
  MakeRing(ring, 10, 100);
  auto world = WorldWith(ring, 1, 0);
  TrackPath& path = *world->currentPath;
  ground.path = &path;
  ground.numbers = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  ground.kinds = std::vector<int>(10, 0);
  path.nodes[4].crossPoints[0].weight = 0.25f;
  UseWorldProbe(ScriptedProbe);
  path.IndexCheckpoints();

  float step = FixedDistance(path.nodes[5].position, path.nodes[6].position);
  EXPECT_NEAR(path.nodes[6].distance, step, 1e-3f);
  EXPECT_NEAR(path.nodes[5].distance, 10 * step, 1e-2f) << "the finish node holds the lap length";
  EXPECT_NEAR(path.nodes[4].distance, 9 * step, 1e-2f);
  EXPECT_EQ(path.centre, (FixedVector{0, 0, 0}));
  EXPECT_NEAR(path.radius, 100 * M + 0x200000, M);
  // The cross points lie on the ground found under them, shaded by their
  // rubber: weight 0.25 over a width of 2 m gives 0.25 x 255 x 0.8.
  EXPECT_EQ(path.nodes[4].crossPoints[1].point.z, 123 * 16 + 2048);
  EXPECT_EQ(static_cast<uint32_t>(path.nodes[4].crossPoints[0].shade) >> 24, 51u);
  EXPECT_EQ(path.nodes[4].crossPoints[1].shade, 0);
  EXPECT_FALSE(world->HasLowRoadShare());

  // Without ground under it a node is off the road and unshaded.
  UseWorldProbe(ProbeObjectGrid);
  int onRoad = -1;
  EXPECT_EQ(path.nodes[4].FindGround(&onRoad), 0);
  EXPECT_EQ(onRoad, 1);
  EXPECT_EQ(path.nodes[4].crossPoints[0].shade, 0);
  EXPECT_EQ(path.nodes[4].surfaceKind, 0);

  // An open path measures from its first node; no nodes, no circle.
  path.pathFlags &= ~PATH_CLOSED;
  path.IndexCheckpoints();
  EXPECT_EQ(path.nodes[0].distance, 0.0f);
  EXPECT_NEAR(path.nodes[9].distance, 9 * step, 1e-2f);
  TrackPath empty;
  empty.IndexCheckpoints();
  EXPECT_EQ(empty.radius, 0);
  EXPECT_EQ(empty.finishNode, -1);
}

TEST_F(TrackPathTest, FollowerTablesAreTheStartListsChangedNodeByNode) {
  TrackPath ring;
  MakeRing(ring, 12, 50);
  ring.startLists[0].entries = {{7, 0xF0, 0}, {300, 0x01, 0}};
  ring.startLists[2].entries = {{16383, 0x80, 0}};
  for (int i = 0; i < 12; ++i) {
    ring.nodes[static_cast<size_t>(i)].changeLists[i % 3].entries = {{static_cast<uint16_t>(7 + i % 2), static_cast<uint8_t>(1 << (i % 8)), 0}};
  }
  ring.nodes[4].changeLists[1].entries.push_back({300, 0x0F, 0});
  auto world = WorldWith(ring, 0, 0);
  world->lightSchemeCount = 0;

  for (int target = 0; target < 12; ++target) {
    SCOPED_TRACE("node " + std::to_string(target));
    // The reference: stored start values, then every change up to the node.
    uint8_t expected[3][FOLLOWER_TABLE_BYTES] = {};
    for (int k = 0; k < 3; ++k) {
      for (const CountedEntry& e : ring.startLists[k].entries) expected[k][e.key] = e.mask;
    }
    for (int i = 0; i <= target; ++i) {
      for (int k = 0; k < 3; ++k) {
        for (const CountedEntry& e : ring.nodes[static_cast<size_t>(i)].changeLists[k].entries) expected[k][e.key] ^= e.mask;
      }
    }
    // Halfway to the next node, 3 m to the right.
    const PathNode& a = ring.nodes[static_cast<size_t>(target)];
    const PathNode& b = ring.nodes[static_cast<size_t>((target + 1) % 12)];
    FixedVector point = {static_cast<int32_t>((int64_t{a.position.x} + b.position.x) / 2),
                         static_cast<int32_t>((int64_t{a.position.y} + b.position.y) / 2), 0};
    point.x += static_cast<int32_t>(3 * M * a.direction.y);
    point.y -= static_cast<int32_t>(3 * M * a.direction.x);
    auto follower = std::make_unique<PathFollower>();
    ASSERT_EQ(follower->FindPosition(point, true), target);
    EXPECT_EQ(0, memcmp(follower->visibility, expected, sizeof expected));
    EXPECT_EQ(follower->NextNode(), (target + 1) % 12);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(TrackPathTest, FollowerSpanEdges) {
  TrackPath ring;
  MakeRing(ring, 12, 50);
  auto world = WorldWith(ring, 0, 0);
  // Node 0 runs exactly along +x, so its perpendicular holds no rounding.
  const PathNode& n0 = world->currentPath->nodes[0];
  auto follower = std::make_unique<PathFollower>();

  // Exactly on node 0's perpendicular: node 0.
  EXPECT_EQ(follower->FindPosition(n0.LateralPoint(2.0f), false), 0);
  // Outside the right limit (5 m): 1.9 m more is found, 2.0 m is not.
  EXPECT_EQ(follower->FindPosition(n0.LateralPoint(6.9f), false), 0);
  EXPECT_EQ(follower->FindPosition(n0.LateralPoint(7.0f), false), -1);
  EXPECT_EQ(follower->lost, 1);
  EXPECT_TRUE(Messages().empty()) << "only a search that sets the tables reports";
  EXPECT_EQ(follower->FindPosition(n0.LateralPoint(7.0f), true), -1);
  EXPECT_TRUE(Shown("Follower could not find position"));
  // Lost stays lost without searching again, until reset.
  EXPECT_TRUE(follower->IsLost(n0.LateralPoint(0)));
  follower->Reset();
  EXPECT_FALSE(follower->IsLost(n0.LateralPoint(0)));
  EXPECT_EQ(follower->currentNode, 0);

  // A path of one node is its own next node: nothing lies in its span.
  TrackPath one;
  MakeRing(one, 1, 10);
  auto single = WorldWith(one, 0, 0);
  ClearMessages();
  EXPECT_EQ(follower->FindPosition(one.nodes[0].position, true), -1);
  EXPECT_TRUE(Shown("Follower could not find position"));

  // A path whose lightmaps do not match the schemes, and no path at all.
  single->lightSchemeCount = 2;
  ClearMessages();
  EXPECT_EQ(follower->FindPosition({0, 0, 0}, true), -1);
  EXPECT_TRUE(Shown("BUG : Path has wrong number of light schemes"));
  single->currentPath = nullptr;
  ClearMessages();
  EXPECT_EQ(follower->FindPosition({0, 0, 0}, true), -1);
  EXPECT_TRUE(Shown("BUG : No path to follow"));
}

TEST_F(TrackPathTest, ReversingTurnsNodesRoundAndTwiceIsTheIdentity) {
  TrackPath ring;
  MakeRing(ring, 5, 30);
  for (int i = 0; i < 5; ++i) {
    PathNode& n = ring.nodes[static_cast<size_t>(i)];
    n.leftLimit = -3.0f - i;
    n.rightLimit = 4.0f;
    n.outerLeft = -9.0f;
    n.outerRight = 7.5f + i;
    n.chosenOffset = 1.25f;
    for (int b = 0; b < PATH_NODE_TABLE_BYTES; ++b) n.nodeTable[b] = static_cast<uint8_t>(b + i);
    n.changeLists[1].entries = {{static_cast<uint16_t>(i), 0x03, 0}};
  }
  TrackPath reversed = ring;
  ReversePathNodes(reversed.nodes.data(), 5);
  const PathNode& first = reversed.nodes[0];
  const PathNode& was = ring.nodes[4];
  EXPECT_EQ(first.position, was.position);
  EXPECT_EQ(first.direction.x, -was.direction.x);
  EXPECT_EQ(first.leftLimit, -4.0f);
  EXPECT_EQ(first.rightLimit, 7.0f);
  EXPECT_EQ(first.outerLeft, -11.5f);
  EXPECT_EQ(first.outerRight, 9.0f);
  EXPECT_EQ(first.chosenOffset, -1.25f);
  // Row 0 is the old row 7 with its halves swapped.
  EXPECT_EQ(first.nodeTable[0], was.nodeTable[7 * 16 + 8]);
  EXPECT_EQ(first.nodeTable[8], was.nodeTable[7 * 16]);
  EXPECT_EQ(first.nodeTable[16 * 7 + 15], was.nodeTable[7]);
  EXPECT_EQ(first.changeLists[1].entries[0].mask, 0xC0);

  ReversePathNodes(reversed.nodes.data(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    testing::ExpectSameNode(reversed.nodes[static_cast<size_t>(i)], ring.nodes[static_cast<size_t>(i)], true);
  }
}

TEST_F(TrackPathTest, InterpolationBlendsTwoNodes) {
  PathNode a, b;
  a.position = {0, 10 * M, M};
  b.position = {8 * M, 10 * M, 3 * M};
  a.direction = {1, 0, 0};
  b.direction = {0, 1, 0};
  a.leftLimit = -4;
  b.leftLimit = -6;
  a.rightLimit = b.rightLimit = 5;
  a.outerLeft = -10;
  b.outerLeft = -20;
  a.chosenOffset = 2;
  a.surfaceKind = 6;
  b.surfaceKind = 2;
  a.nodeIndex = 3;
  a.nodeTable[0] = 10;
  b.nodeTable[0] = 20;
  a.changeLists[0].entries = {{1, 1, 0}};
  a.crossPoints[0].weight = 0.5f;

  PathNode same;
  same.Interpolate(a, b, 0.0f);
  EXPECT_EQ(same.position, a.position);
  EXPECT_EQ(same.direction.x, 1.0f);
  EXPECT_EQ(same.leftLimit, -4.0f);
  EXPECT_EQ(same.chosenOffset, 2.0f);
  EXPECT_EQ(same.surfaceKind, 6);
  EXPECT_EQ(same.nodeTable[0], 10);
  EXPECT_EQ(same.stepLength, 40) << "5 x 8 m along the direction";
  EXPECT_EQ(same.nodeIndex, -1);
  EXPECT_EQ(same.crossPoints[0].weight, 0.0f);
  EXPECT_EQ(same.crossPoints[2].offset, 1.0f);
  EXPECT_TRUE(same.changeLists[0].entries.empty());

  std::unique_ptr<PathNode> half(PathNode::MakeBetween(a, b, 0.5f));
  EXPECT_EQ(half->position, (FixedVector{4 * M, 10 * M, 2 * M}));
  EXPECT_EQ(half->leftLimit, -5.0f);
  EXPECT_EQ(half->outerLeft, -15.0f);
  EXPECT_EQ(half->nodeTable[0], 15);
  EXPECT_EQ(half->surfaceKind, 6);
  EXPECT_EQ(half->stepLength, 20) << "the blended direction (0.5, 0.5) against the step (8, 0)";

  // Long steps stop at 255 and a step backwards has no length.
  b.position.x = 100 * M;
  same.Interpolate(a, b, 0.0f);
  EXPECT_EQ(same.stepLength, 255);
  b.position.x = -8 * M;
  same.Interpolate(a, b, 0.0f);
  EXPECT_EQ(same.stepLength, 0);
}

// Every byte of the node table is blended to the nearest integer, exact
// halves to the even one, in every place of every row; bytes alike in both
// nodes stay as they are.
TEST_F(TrackPathTest, TheNodeTableBlendsEveryByteToTheNearestHalvesToEven) {
  struct Case {
    uint8_t a, b;
    float t;
    uint8_t blended;
  };
  const Case cases[] = {
      {0, 1, 0.5f, 0},     {1, 2, 0.5f, 2},     {2, 3, 0.5f, 2},    {255, 0, 0.5f, 128},
      {254, 255, 0.5f, 254}, {0, 255, 0.5f, 128}, {7, 7, 0.5f, 7},    {0, 10, 0.25f, 2},
      {0, 14, 0.25f, 4},   {3, 0, 0.25f, 2},    {0, 3, 0.25f, 1},   {200, 100, 1.0f, 100},
      // 0.1f x 5 rounds to a float half exactly.
      {0, 5, 0.1f, 0},     {1, 6, 0.1f, 2},
  };
  for (float t : {0.5f, 0.25f, 1.0f, 0.1f}) {
    PathNode a, b, blend;
    for (int i = 0; i < PATH_NODE_TABLE_BYTES; ++i) a.nodeTable[i] = b.nodeTable[i] = static_cast<uint8_t>(i);
    int k = 0;
    for (const Case& c : cases) {
      const int at = 4 + 9 * k++;
      if (c.t != t) continue;
      a.nodeTable[at] = c.a;
      b.nodeTable[at] = c.b;
    }
    blend.Interpolate(a, b, t);
    k = 0;
    for (const Case& c : cases) {
      const int at = 4 + 9 * k++;
      if (c.t == t) {
        EXPECT_EQ(blend.nodeTable[at], c.blended) << int{c.a} << " to " << int{c.b} << " at " << t;
        blend.nodeTable[at] = static_cast<uint8_t>(at);
      }
    }
    for (int i = 0; i < PATH_NODE_TABLE_BYTES; ++i) EXPECT_EQ(blend.nodeTable[i], i) << i << " at " << t;
  }
  // Past the second node the blend runs on; a blend at no number is 0.
  PathNode a, b, blend;
  a.nodeTable[9] = 10;
  b.nodeTable[9] = 20;
  blend.Interpolate(a, b, 1.5f);
  EXPECT_EQ(blend.nodeTable[9], 25);
  a.nodeTable[0] = b.nodeTable[0] = 7;
  blend.Interpolate(a, b, std::nanf(""));
  EXPECT_EQ(blend.nodeTable[0], 0);
  EXPECT_EQ(blend.nodeTable[9], 0);
}

TEST_F(TrackPathTest, PointAtOffsetKeepsInsideTheDrivableArea) {
  PathNode node;
  node.position = {10 * M, 20 * M, 5 * M};
  node.direction = {0, 1, 0};
  node.outerLeft = -8;
  node.outerRight = 6;
  const struct {
    float wanted, halfWidth, chosen;
  } cases[] = {{0, 1, 0}, {-10, 1, -6.15f}, {10, 1, 4.15f}, {4.15f, 1, 4.15f}, {-7, 0, -7}};
  for (const auto& c : cases) {
    FixedVector p = node.PointAtOffset(c.wanted, c.halfWidth);
    EXPECT_FLOAT_EQ(node.chosenOffset, c.chosen) << c.wanted;
    // Along the perpendicular (dir.y, -dir.x): to the right is +x here.
    EXPECT_NEAR(p.x, 10 * M + c.chosen * M, 1);
    EXPECT_EQ(p.y, 20 * M);
    EXPECT_EQ(p.z, 5 * M);
  }
}

TEST_F(TrackPathTest, SmoothLimitsMovesOuterEdgesByAtMostAStep) {
  TrackPath ring;
  MakeRing(ring, 8, 40);
  TrackPath::SmoothLimits(ring.nodes.data(), 1, 0.8f);
  EXPECT_EQ(ring.nodes[0].outerLeft, -8.0f) << "a single node changes nothing";

  ring.nodes[3].outerLeft = -20;
  ring.nodes[6].outerRight = 12;
  TrackPath::SmoothLimits(ring.nodes.data(), 8, 0.8f);
  // A sudden widening is pulled in to one step beyond its neighbours.
  EXPECT_NEAR(ring.nodes[3].outerLeft, -8.799f, 1e-4f);
  EXPECT_EQ(ring.nodes[2].outerLeft, -8.0f);
  EXPECT_NEAR(ring.nodes[6].outerRight, 8.799f, 1e-4f);
  EXPECT_EQ(ring.nodes[5].outerRight, 8.0f);

  // A wide stretch narrows step by step towards a narrow node.
  for (PathNode& n : ring.nodes) n.outerRight = 20;
  ring.nodes[0].outerRight = 2;
  TrackPath::SmoothLimits(ring.nodes.data(), 8, 0.8f);
  EXPECT_NEAR(ring.nodes[1].outerRight, 2.799f, 1e-4f);
  EXPECT_NEAR(ring.nodes[2].outerRight, 3.598f, 1e-4f);
  EXPECT_NEAR(ring.nodes[7].outerRight, 2.799f, 1e-4f);
  for (int i = 0; i < 8; ++i) {
    const PathNode& n = ring.nodes[static_cast<size_t>(i)];
    const PathNode& next = ring.nodes[static_cast<size_t>((i + 1) % 8)];
    EXPECT_LE(std::fabs(n.outerLeft - next.outerLeft), 0.8f) << i;
    EXPECT_LE(std::fabs(n.outerRight - next.outerRight), 0.8f) << i;
  }
}

}  // namespace
}  // namespace qov
