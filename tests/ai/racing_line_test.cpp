// The racing line on generated routes: its curvature, its sections, the
// speeds it sets and what one optimisation pass may change.
#include "ai/racing_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "ai/ai.h"
#include "ai/path_info.h"
#include "core/frame_clock.h"
#include "tests/ai/ai_fixture.h"
#include "tools/content/track_dqarrin.h"
#include "world/track_world.h"

namespace qov {
namespace {

using testing::MakeFigureEight;
using testing::MakeLeftOval;
using testing::MakeOval;
using testing::MakeRing;
using testing::TestCar;

constexpr float R = 50.0f;  // m, radius of every generated corner
constexpr int SKILL = 2;    // "OK"

class RacingLineTest : public testing::AiTest {};

struct Shape {
  const char* name;
  TrackPath (*make)();
  // Whether a node lies well inside a right-hand arc, a left-hand arc or a
  // straight (nodes next to a joint are none of these).
  std::function<int(double x, double y)> kind;  // +1 right arc, -1 left arc, 0 straight, 2 near a joint
};

double X(const PathNode& n) { return n.position.x / 65536.0; }
double Y(const PathNode& n) { return n.position.y / 65536.0; }

const Shape SHAPES[] = {
    {"oval", MakeOval,
     [](double, double y) { return y > 110 || y < -10 ? 1 : (y > 10 && y < 90 ? 0 : 2); }},
    {"figure-8", MakeFigureEight,
     [](double x, double) { return x > 80 ? 1 : (x < -80 ? -1 : (std::fabs(x) < 25 ? 0 : 2)); }},
};

// The first line as a driver makes it: built, set up, first speeds.
void FirstLine(TrackPath& route, PathInfo& line, const AiCarValues& car) {
  line.Allocate(route);
  BuildRacingLine(route, line, car.halfWidth);
  line.TakeOffsets(route);
  line.TakeDirections(route);
  ASSERT_TRUE(line.SetUp(route, car));
  line.BuildSpeedProfile(route, car, SKILL);
}

// A route with the first line on it.
struct Lined {
  TrackPath route;
  PathInfo line;
};
Lined FirstLineOn(TrackPath route) {
  Lined lined{std::move(route), {}};
  FirstLine(lined.route, lined.line, TestCar());
  return lined;
}

// What the driver does after a pass: takes the offsets, sets the line up and
// gives it the learned speeds; the lap time of the result.
float Settle(TrackPath& route, PathInfo& line, const AiCarValues& car) {
  line.TakeOffsets(route);
  EXPECT_TRUE(line.SetUp(route, car));
  line.BuildLearnedSpeedProfile(route, car, SKILL);
  return LineLapTime(route, line);
}

void ExpectSectionsChainRound(const TrackPath& route, const PathInfo& line) {
  const auto& s = line.sections;
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_GT(s[i].NodeCount(route.nodeCount), 0) << "section " << i;
    EXPECT_EQ(s[i].end, s[(i + 1) % s.size()].start) << "section " << i;
  }
}

void ExpectOffsetsOnTheRoad(const TrackPath& route, const AiCarValues& car, const char* name) {
  const float margin = car.halfWidth + AI_EDGE_MARGIN;
  for (int i = 0; i < route.nodeCount; ++i) {
    const PathNode& n = route.nodes[static_cast<size_t>(i)];
    EXPECT_GE(n.chosenOffset, n.leftLimit + margin) << name << " node " << i;
    EXPECT_LE(n.chosenOffset, n.rightLimit - margin) << name << " node " << i;
  }
}

TEST_F(RacingLineTest, NodeCurvatureIsOneOverTheRadiusInTheCornersAndNoneOnTheStraights) {
  for (const Shape& shape : SHAPES) {
    TrackPath route = shape.make();
    ComputeNodeCurvature(route);
    int corners = 0, straights = 0;
    for (const PathNode& n : route.nodes) {
      const int kind = shape.kind(X(n), Y(n));
      if (kind == 1 || kind == -1) {
        EXPECT_NEAR(n.curvature, kind / R, 0.01 / R) << shape.name << " at " << X(n) << ", " << Y(n);
        ++corners;
      } else if (kind == 0) {
        EXPECT_NEAR(n.curvature, 0, 1e-4) << shape.name << " at " << X(n) << ", " << Y(n);
        ++straights;
      }
    }
    EXPECT_GT(corners, 40) << shape.name;
    EXPECT_GT(straights, 10) << shape.name;
  }
}

TEST_F(RacingLineTest, FirstLineKeepsToTheRoadInSeveralSections) {
  const AiCarValues car = TestCar();
  for (const Shape& shape : SHAPES) {
    auto [route, line] = FirstLineOn(shape.make());
    EXPECT_GE(line.sections.size(), 2u) << shape.name;
    ExpectSectionsChainRound(route, line);
    ExpectOffsetsOnTheRoad(route, car, shape.name);
    for (const PathSection& s : line.sections) EXPECT_EQ(s.FindWorstNode(route), -1) << shape.name;
    EXPECT_TRUE(Messages().empty()) << shape.name << ": " << Messages().front();
  }
}

// The slowest node of a corner is held at its corner speed: nothing the
// passes do can lower it, and nothing raises a speed.
TEST_F(RacingLineTest, CornerSpeedIsTheSquareRootOfGripOverCurvature) {
  const float k = 0.8f * AI_SKILL_FACTOR[SKILL];
  for (const Shape& shape : SHAPES) {
    auto [route, line] = FirstLineOn(shape.make());
    for (int side : {1, -1}) {
      int tightest = -1;
      for (int i = 0; i < line.NodeCount(); ++i) {
        const PathNode& n = route.nodes[static_cast<size_t>(i)];
        if (shape.kind(X(n), Y(n)) != side) continue;
        const PathInfoNode& p = line.nodes[static_cast<size_t>(i)];
        EXPECT_LE(p.targetSpeed, std::sqrt(k * 9.81f * 1.0f / std::fabs(p.curvature)) * 1.00001f) << shape.name;
        if (tightest < 0 || std::fabs(p.curvature) > std::fabs(line.nodes[static_cast<size_t>(tightest)].curvature)) {
          tightest = i;
        }
      }
      if (tightest < 0) continue;  // the oval has no left corner
      const PathInfoNode& p = line.nodes[static_cast<size_t>(tightest)];
      EXPECT_EQ(p.curvature > 0 ? 1 : -1, side) << shape.name;
      EXPECT_FLOAT_EQ(p.targetSpeed, std::sqrt(k * 9.81f * 1.0f / std::fabs(p.curvature))) << shape.name;
    }
  }
}

// A ring of one radius turns the same way at every node: it is never cut,
// and its line has no sections. Its corner still slows the car, by skill.
TEST_F(RacingLineTest, RingIsNeverCutAndItsCornerSpeedFollowsTheSkill) {
  AiCarValues car = TestCar();
  for (float& g : car.surfaceGrip) g = 0.9f;
  const float factors[AI_SKILL_COUNT] = {0.68f, 0.76f, 0.84f, 0.92f, 1.0f};
  for (int skill = 0; skill < AI_SKILL_COUNT; ++skill) {
    ResetMessageLines();
    TrackPath route = MakeRing();
    PathInfo line;
    line.Allocate(route);
    BuildRacingLine(route, line, car.halfWidth);
    EXPECT_TRUE(line.sections.empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"InterpretPath - Never started a curve"});
    line.TakeOffsets(route);
    ASSERT_TRUE(line.SetUp(route, car));
    line.BuildSpeedProfile(route, car, skill);
    // sqrt(0.8 x factor x 9.81 m/s2 x 0.9 x 50 m)
    const float expected = std::sqrt(0.8f * factors[skill] * 9.81f * 0.9f * R);
    for (const PathInfoNode& p : line.nodes) EXPECT_NEAR(p.targetSpeed, expected, expected * 2e-4f) << "skill " << skill;
  }
}

// Every corner of an anticlockwise oval turns left: it is cut as the
// clockwise one is, and its line is that line's mirror image.
TEST_F(RacingLineTest, LeftHandOvalIsCutLikeItsMirrorImage) {
  auto [rightRoute, right] = FirstLineOn(MakeOval());
  auto [leftRoute, left] = FirstLineOn(MakeLeftOval());
  EXPECT_TRUE(Messages().empty());
  ASSERT_GE(left.sections.size(), 2u);
  ASSERT_EQ(left.sections.size(), right.sections.size());
  for (size_t i = 0; i < left.sections.size(); ++i) {
    EXPECT_EQ(left.sections[i].start, right.sections[i].start);
    EXPECT_EQ(left.sections[i].end, right.sections[i].end);
  }
  ASSERT_EQ(left.NodeCount(), right.NodeCount());
  for (int i = 0; i < left.NodeCount(); ++i) {
    EXPECT_NEAR(left.nodes[static_cast<size_t>(i)].offset, -right.nodes[static_cast<size_t>(i)].offset, 1e-4f) << i;
    EXPECT_NEAR(left.nodes[static_cast<size_t>(i)].targetSpeed, right.nodes[static_cast<size_t>(i)].targetSpeed, 1e-3f)
        << i;
  }
}

TEST_F(RacingLineTest, FiftySeededPassesNeverLoseTimeAndGainSomeOverall) {
  const AiCarValues car = TestCar();
  for (const Shape& shape : SHAPES) {
    auto [route, line] = FirstLineOn(shape.make());
    SharedRandom = 4711;
    const float first = Settle(route, line, car);
    float last = first;
    for (int pass = 0; pass < 50; ++pass) {
      EXPECT_EQ(OptimiseRacingLine(route, line, car, SKILL), static_cast<int>(line.sections.size()));
      const float time = Settle(route, line, car);
      EXPECT_LE(time, last) << shape.name << " pass " << pass;
      last = time;
      ExpectOffsetsOnTheRoad(route, car, shape.name);
    }
    EXPECT_LT(last, first) << shape.name;
    EXPECT_GE(line.sections.size(), 2u) << shape.name;
    ExpectSectionsChainRound(route, line);
    for (const std::string& m : Messages()) EXPECT_NE(m.rfind("BUG", 0), 0u) << shape.name << ": " << m;
  }
}

// Between two passes the driver learns: the grip of the nodes changes while
// the line keeps the speeds of its last profile. A pass must judge its
// moves against the line as it stands with what was learned.
TEST_F(RacingLineTest, PassAfterLearningNeverLosesTime) {
  const AiCarValues car = TestCar();
  for (const Shape& shape : SHAPES) {
    auto [built, learned] = FirstLineOn(shape.make());
    Settle(built, learned, car);
    for (PathInfoNode& p : learned.nodes) {
      p.lateralGrip *= 1.3f;
      p.longitudinalGrip *= 1.3f;
    }
    int seeds = 0;
    for (uint32_t seed = 1; seed < 65536; seed += 1021, ++seeds) {
      TrackPath route = built;
      PathInfo line = learned;
      TrackPath timedRoute = built;
      PathInfo timed = learned;
      const float before = Settle(timedRoute, timed, car);
      SharedRandom = seed;
      OptimiseRacingLine(route, line, car, SKILL);
      EXPECT_LE(Settle(route, line, car), before) << shape.name << " seed " << seed;
    }
    EXPECT_GT(seeds, 50);
  }
}

// The sample circuit's two loops, both ways round: a line that fits the
// road in several sections, and passes that never lose time.
TEST_F(RacingLineTest, SampleCircuitLinesFitAndImprove) {
  const AiCarValues car = TestCar();
  auto world = std::make_unique<TrackWorld>();
  content::BuildDqarrinCircuit(*world);
  for (int config = 0; config < 2; ++config) {
    for (bool reversed : {false, true}) {
      TrackPath route = world->configs[static_cast<size_t>(config)].path;
      if (reversed) ReversePathNodes(route.nodes.data(), route.nodeCount);
      const std::string name = std::string(world->configs[static_cast<size_t>(config)].name) + (reversed ? " reversed" : "");
      auto [path, line] = FirstLineOn(route);
      EXPECT_GE(line.sections.size(), 4u) << name;
      ExpectSectionsChainRound(path, line);
      ExpectOffsetsOnTheRoad(path, car, name.c_str());
      SharedRandom = 99;
      float last = Settle(path, line, car);
      const float first = last;
      for (int pass = 0; pass < 10; ++pass) {
        OptimiseRacingLine(path, line, car, SKILL);
        const float time = Settle(path, line, car);
        EXPECT_LE(time, last) << name << " pass " << pass;
        last = time;
      }
      EXPECT_LT(last, first) << name;
    }
  }
  for (const std::string& m : Messages()) EXPECT_NE(m.rfind("BUG", 0), 0u) << m;
}

// The shared generator's value after `steps` steps from `seed`.
std::vector<int> MovesFrom(uint32_t seed, int steps) {
  std::vector<int> moves;
  for (int i = 0; i < steps; ++i) {
    seed = (seed * 5 + 1) & 0xFFFF;
    moves.push_back(static_cast<int>(seed >> 13));
  }
  return moves;
}

// The seeds whose first move is one of `first` and whose other moves are
// all "no move" (6 or 7).
std::vector<uint32_t> SeedsFor(std::initializer_list<int> first, int sections) {
  std::vector<uint32_t> seeds;
  for (uint32_t seed = 0; seed < 65536; ++seed) {
    std::vector<int> moves = MovesFrom(seed, sections);
    bool ok = false;
    for (int f : first) ok |= moves[0] == f;
    for (int i = 1; i < sections; ++i) ok &= moves[static_cast<size_t>(i)] >= 6;
    if (ok) seeds.push_back(seed);
  }
  return seeds;
}

void ExpectSameLine(const PathInfo& a, const PathInfo& b) {
  ASSERT_EQ(a.NodeCount(), b.NodeCount());
  for (int i = 0; i < a.NodeCount(); ++i) {
    const PathInfoNode& p = a.nodes[static_cast<size_t>(i)];
    const PathInfoNode& q = b.nodes[static_cast<size_t>(i)];
    EXPECT_EQ(p.offset, q.offset) << i;
    EXPECT_EQ(p.direction.x, q.direction.x) << i;
    EXPECT_EQ(p.direction.y, q.direction.y) << i;
    EXPECT_EQ(p.point, q.point) << i;
  }
  ASSERT_EQ(a.sections.size(), b.sections.size());
  for (size_t i = 0; i < a.sections.size(); ++i) {
    EXPECT_EQ(a.sections[i].start, b.sections[i].start);
    EXPECT_EQ(a.sections[i].end, b.sections[i].end);
    EXPECT_EQ(memcmp(&a.sections[i].x, &b.sections[i].x, sizeof(CubicCurve)), 0) << i;
    EXPECT_EQ(memcmp(&a.sections[i].y, &b.sections[i].y, sizeof(CubicCurve)), 0) << i;
  }
}

TEST_F(RacingLineTest, PassOfNoMovesChangesNothing) {
  const AiCarValues car = TestCar();
  TrackPath route = MakeOval();
  PathInfo line;
  FirstLine(route, line, car);
  const int sections = static_cast<int>(line.sections.size());
  std::vector<uint32_t> seeds = SeedsFor({6, 7}, sections);
  ASSERT_FALSE(seeds.empty());
  const PathInfo before = line;
  SharedRandom = seeds[0];
  OptimiseRacingLine(route, line, car, SKILL);
  ExpectSameLine(before, line);
}

TEST_F(RacingLineTest, JunctionMovesSidewaysByATenthOrNotAtAllAtItsBound) {
  const AiCarValues car = TestCar();
  TrackPath built = MakeOval();
  PathInfo first;
  FirstLine(built, first, car);
  const int sections = static_cast<int>(first.sections.size());
  const int junction = first.sections[0].end;

  // At its left bound a move to the left changes nothing.
  {
    TrackPath route = built;
    PathInfo line = first;
    const PathNode& node = route.nodes[static_cast<size_t>(junction)];
    line.nodes[static_cast<size_t>(junction)].offset = node.leftLimit + car.halfWidth + 0.85f;
    route.nodes[static_cast<size_t>(junction)].chosenOffset = line.nodes[static_cast<size_t>(junction)].offset;
    ASSERT_TRUE(line.SetUp(route, car));
    const PathInfo before = line;
    std::vector<uint32_t> seeds = SeedsFor({2}, sections);
    ASSERT_FALSE(seeds.empty());
    SharedRandom = seeds[0];
    OptimiseRacingLine(route, line, car, SKILL);
    ExpectSameLine(before, line);
  }

  // A kept move shifts the junction by 0.1 m and lowers the lap time.
  int kept = 0;
  for (uint32_t seed : SeedsFor({2, 3}, sections)) {
    TrackPath route = built;
    PathInfo line = first;
    const float before = Settle(route, line, car);
    const float offset = route.nodes[static_cast<size_t>(junction)].chosenOffset;
    SharedRandom = seed;
    OptimiseRacingLine(route, line, car, SKILL);
    const float moved = route.nodes[static_cast<size_t>(junction)].chosenOffset - offset;
    const float after = Settle(route, line, car);
    if (after < before) {
      EXPECT_NEAR(std::fabs(moved), 0.1f, 1e-5f);
      ++kept;
    } else {
      EXPECT_EQ(moved, 0.0f);
    }
    if (kept >= 3) break;
  }
  EXPECT_GT(kept, 0);
}

// Two sections that make the whole ring: merging them would give one
// section from a node back to itself, which covers no nodes.
TEST_F(RacingLineTest, MergeLeavesTwoSectionsOfARing) {
  // Eight nodes on a ring 40 m wide: half the ring is one curve on it.
  TrackPath route = testing::MakeRoute({content::Arc(R, 360)}, 0, 2 * M_PI * R / 8, 20.0f);
  ASSERT_EQ(route.nodeCount, 8);
  route.aiHalfWidth = 0.9f;
  const int half = route.nodeCount / 2;
  std::vector<PathSection> sections(2);
  sections[0].Fit(route, nullptr, 0, half, false);
  sections[1].Fit(route, nullptr, half, 0, false);
  ASSERT_EQ(sections[0].FindWorstNode(route), -1);
  ASSERT_EQ(sections[1].FindWorstNode(route), -1);
  ASSERT_TRUE(sections[0].KeepsStep(route));
  MergeSections(route, sections);
  ASSERT_EQ(sections.size(), 2u);
  for (const PathSection& s : sections) EXPECT_GT(s.NodeCount(route.nodeCount), 0);
}

// A square of 10 m sides with speeds 10, 20, 10 and 0 m/s at its corners.
struct Square {
  TrackPath route;
  PathInfo line;
  Square(bool closed, const float (&speeds)[4]) {
    route.pathFlags = closed ? PATH_CLOSED : 0;
    route.nodeCount = 4;
    route.nodes.resize(4);
    line.Allocate(route);
    const int32_t corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i) {
      line.nodes[static_cast<size_t>(i)].point = {corners[i][0] * 65536, corners[i][1] * 65536, 5 * 65536};
      line.nodes[static_cast<size_t>(i)].targetSpeed = speeds[i];
    }
  }
};

TEST_F(RacingLineTest, LapTimeIsDistanceOverMeanSpeedNeverBelowOneMetrePerSecond) {
  const float speeds[4] = {10, 20, 10, 0};
  const float none[4] = {0, 0, 0, 0};
  const float broken[4] = {NAN, 10, 10, 10};
  struct Case {
    bool closed;
    const float (&speeds)[4];
    float seconds;
  } cases[] = {
      // 10/15 + 10/15 + 10/5 + 10/5 (the last step's mean is 5 m/s)
      {true, speeds, 16.0f / 3.0f},
      // An open route has no step from the last node back to the first.
      {false, speeds, 10.0f / 3.0f},
      // A line without speeds yet: every step at 1 m/s.
      {true, none, 40.0f},
      // A speed that is not a number: its steps at 1 m/s.
      {true, broken, 10.0f + 1.0f + 1.0f + 10.0f},
  };
  for (const Case& c : cases) {
    Square square(c.closed, c.speeds);
    EXPECT_NEAR(LineLapTime(square.route, square.line), c.seconds, 1e-4f);
  }
}

}  // namespace
}  // namespace qov
