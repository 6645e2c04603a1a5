// A surface piece refuses a probe that passes above it before it works the
// probe's cross-section. That refusal may only take probes that the full
// contact test refuses too: every answer, bit for bit, must be the full
// test's, above all for probes just inside and just outside its bound, on
// every kind of piece the sample track, a generated track and hand-built
// pieces have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/world/sample_world.h"
#include "tools/content/track_builder.h"
#include "world/attach_point.h"
#include "world/curve_surface.h"
#include "world/fixed_ops.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

using testing::M;

struct Probe {
  FixedVector point, probe;
  int32_t fraction = 0;  // a crossing already held from another object
  bool bumps = false;
  uint32_t bumpKind = 0;
  int32_t bumpBlend = 0, bumpHeight = 0;
};

struct Answer {
  int found = 0;
  ContactTrace trace;
  uint32_t bumpKind = 0;
  int32_t bumpBlend = 0, bumpHeight = 0;
};

Answer Ask(CurveSurfaceObject& piece, const Probe& p) {
  Answer a;
  a.trace.point = p.point;
  a.trace.probe = p.probe;
  a.trace.fraction = p.fraction;
  a.bumpKind = p.bumpKind;
  a.bumpBlend = p.bumpBlend;
  a.bumpHeight = p.bumpHeight;
  a.found = piece.TestContact(p.point, p.probe, a.trace, p.bumps ? &a.bumpKind : nullptr,
                              p.bumps ? &a.bumpBlend : nullptr, p.bumps ? &a.bumpHeight : nullptr);
  return a;
}

bool SameBits(const Answer& a, const Answer& b) {
  const ContactTrace &s = a.trace, &t = b.trace;
  return a.found == b.found && s.fraction == t.fraction && s.hit == t.hit &&
         std::memcmp(s.normal, t.normal, sizeof s.normal) == 0 && s.material == t.material && s.body == t.body &&
         s.checkPoint == t.checkPoint && a.bumpKind == b.bumpKind && a.bumpBlend == b.bumpBlend &&
         a.bumpHeight == b.bumpHeight;
}

std::string Describe(const Probe& p) {
  return "probe at " + std::to_string(p.point.x) + ", " + std::to_string(p.point.y) + ", " +
         std::to_string(p.point.z) + " by " + std::to_string(p.probe.x) + ", " + std::to_string(p.probe.y) + ", " +
         std::to_string(p.probe.z) + " fraction " + std::to_string(p.fraction) + (p.bumps ? " with bumps" : "");
}

// Uniform draws of the same values on every machine (the standard
// distributions may differ between libraries).
struct Draw {
  std::mt19937 rng;
  explicit Draw(uint32_t seed) : rng(seed) {}
  double Between(double low, double high) { return low + (high - low) * (static_cast<double>(rng()) / 4294967296.0); }
  int Below(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }
};

int32_t Units(double metres) { return static_cast<int32_t>(std::lround(metres * M)); }

// A place on the piece's patch: t along (0 at profile A, 1 at B), u across.
FixedVector PatchPoint(const CurveSurfaceObject& piece, double t, double u) {
  auto at = [t, u](double corner, double cornerB, double acrossA, double acrossB) {
    return corner + t * (cornerB - corner) + u * (acrossA + t * (acrossB - acrossA));
  };
  return {static_cast<int32_t>(std::lround(at(piece.cornerA.x, piece.cornerB.x, piece.acrossA.x, piece.acrossB.x))),
          static_cast<int32_t>(std::lround(at(piece.cornerA.y, piece.cornerB.y, piece.acrossA.y, piece.acrossB.y))), 0};
}

// Where across the patch the piece's curves lie, from uLow to uHigh.
void LateralRange(const CurveSurfaceObject& piece, double& uLow, double& uHigh) {
  uLow = 1e9;
  uHigh = -1e9;
  for (const SurfaceCurve& c : piece.curves) {
    for (int32_t t : {0, FIXED_ONE}) {
      const double u = CubicValue(c.lateralCubic, t) / 65536.0;
      uLow = std::min(uLow, u);
      uHigh = std::max(uHigh, u);
    }
  }
}

// Near the piece's ends and sides (where its bounds hold least), now and
// then anywhere on it or a little off it.
FixedVector NearEdges(const CurveSurfaceObject& piece, Draw& d) {
  double uLow, uHigh;
  LateralRange(piece, uLow, uHigh);
  const double edges[] = {0.0, 1.0};
  double t = d.Between(-0.15, 1.15), v = d.Between(-0.3, 1.3);
  const int where = d.Below(4);
  if (where == 0 || where == 2) t = edges[d.Below(2)] + d.Between(-0.02, 0.02);
  if (where == 1 || where == 2) v = edges[d.Below(2)] + d.Between(-0.08, 0.08);
  return PatchPoint(piece, t, uLow + (uHigh - uLow) * v);
}

// The height of the top ground under (x, y) by the full test, or the
// middle of the piece's height range where it has none there.
int32_t GroundUnder(CurveSurfaceObject& piece, int32_t x, int32_t y) {
  Probe down;
  down.point = {x, y, piece.heightLow - 5 * M};
  down.probe = {0, 0, -(piece.heightHigh - piece.heightLow + 40 * M)};
  const Answer a = Ask(piece, down);
  return a.found ? a.trace.hit.z : piece.heightLow + (piece.heightHigh - piece.heightLow) / 2;
}

// The probe shapes of a race: wheels straight or slanted down, the height
// from far above, upwards, a hub's sideways probe, a body point's probe
// out from the car's centre, and a long one along the ground.
FixedVector ProbeShape(Draw& d) {
  switch (d.Below(7)) {
    case 0:
      return {0, 0, Units(-d.Between(0.2, 1.2))};
    case 1:
      return {0, 0, -50 * M};
    case 2:
      return {Units(d.Between(-1.5, 1.5)), Units(d.Between(-1.5, 1.5)), Units(-d.Between(0.5, 4))};
    case 3:
      return {Units(d.Between(-1, 1)), Units(d.Between(-1, 1)), Units(d.Between(0.3, 4))};
    case 4: {
      const double a = d.Between(0, 6.283185307179586);
      return {Units(0.3 * std::cos(a)), Units(0.3 * std::sin(a)), Units(d.Between(-0.02, 0.02))};
    }
    case 5:
      return {Units(d.Between(-2, 2)), Units(d.Between(-2, 2)), Units(d.Between(-1, 1))};
    default:
      return {Units(d.Between(-20, 20)), Units(d.Between(-20, 20)), Units(d.Between(-0.5, 0.5))};
  }
}

// A probe whose lowest end lies at `lowest` (16.16 m).
Probe ProbeWithLowestEnd(const FixedVector& at, const FixedVector& shape, int64_t lowest) {
  Probe p;
  p.point = {at.x, at.y, static_cast<int32_t>(lowest + std::max(0, shape.z))};
  p.probe = shape;
  return p;
}

struct Tally {
  // `probes` and `found` of the pieces of ground: those of an upright wall
  // (all its curves one above the other) lie along its face and meet it
  // seldom, and count in `walls` alone.
  int probes = 0, found = 0, refused = 0, edges = 0, walls = 0;
  std::set<int> kinds;
};

// The refusal's bound for one place and shape, from the count of
// refusals: the lowest height of the probe's lowest end that is refused
// early, or nothing when no height there is (off the ranges' span).
bool FindBound(CurveSurfaceObject& piece, const FixedVector& at, const FixedVector& shape, int64_t& bound) {
  auto refused = [&](int64_t lowest) {
    const uint64_t before = ProbesRefusedAbove();
    Ask(piece, ProbeWithLowestEnd(at, shape, lowest));
    return ProbesRefusedAbove() != before;
  };
  int64_t low = int64_t{piece.heightLow} - 2 * M, high = int64_t{piece.heightHigh} + 30 * M;
  if (refused(low) || !refused(high)) return false;
  while (high - low > 1) {
    const int64_t mid = low + (high - low) / 2;
    (refused(mid) ? high : low) = mid;
  }
  bound = high;
  return true;
}

// Random probes near the piece's edges and near its ground, and probes one
// and two units either side of the refusal's bound, asked of the piece
// with and without the refusal.
void CheckPiece(CurveSurfaceObject& piece, uint32_t seed, int count, Tally& tally) {
  Draw d(seed);
  std::vector<Probe> probes;
  for (int i = 0; i < count; ++i) {
    const FixedVector at = NearEdges(piece, d);
    const FixedVector shape = ProbeShape(d);
    const int32_t ground = GroundUnder(piece, at.x, at.y);
    int64_t lowest;
    switch (d.Below(3)) {
      case 0:
        lowest = ground + Units(d.Between(-0.05, 0.02));
        break;
      case 1:
        lowest = piece.heightHigh + Units(d.Between(-0.03, 0.1));
        break;
      default:
        lowest = ground + Units(d.Between(-3, 3));
        break;
    }
    Probe p = ProbeWithLowestEnd(at, shape, lowest);
    if (d.Below(5) == 0) p.fraction = d.Below(65536);
    if (d.Below(3) == 0) {
      p.bumps = true;
      p.bumpKind = static_cast<uint32_t>(d.Below(3));
      p.bumpBlend = d.Below(65537);
      p.bumpHeight = Units(d.Between(-0.02, 0.02));
    }
    probes.push_back(p);
  }
  for (int i = 0; i < 12; ++i) {
    const FixedVector at = NearEdges(piece, d);
    const FixedVector shape = ProbeShape(d);
    int64_t bound;
    if (!FindBound(piece, at, shape, bound)) continue;
    ++tally.edges;
    // Just inside the bound the full test runs, just outside it does not.
    for (int64_t step : {-2, -1, 0, 1}) {
      const uint64_t before = ProbesRefusedAbove();
      probes.push_back(ProbeWithLowestEnd(at, shape, bound + step));
      Ask(piece, probes.back());
      EXPECT_EQ(ProbesRefusedAbove() != before, step >= 0) << Describe(probes.back());
    }
  }

  const uint64_t before = ProbesRefusedAbove();
  std::vector<Answer> fast;
  for (const Probe& p : probes) fast.push_back(Ask(piece, p));
  tally.refused += static_cast<int>(ProbesRefusedAbove() - before);
  piece.UseFullContactTest(true);
  int found = 0;
  for (size_t i = 0; i < probes.size(); ++i) {
    const Answer full = Ask(piece, probes[i]);
    EXPECT_TRUE(SameBits(fast[i], full)) << Describe(probes[i]);
    found += full.found;
  }
  piece.UseFullContactTest(false);
  double uLow, uHigh;
  LateralRange(piece, uLow, uHigh);
  if (uHigh - uLow < 1.0 / 65536) {
    ++tally.walls;
  } else {
    tally.probes += static_cast<int>(probes.size());
    tally.found += found;
  }
  for (const SurfaceCurve& c : piece.curves) tally.kinds.insert(c.kind);
}

void CheckEveryPiece(TrackWorld& world, int count, Tally& tally) {
  for (int i = 0; i < world.objectCount; ++i) {
    if (world.objects[i]->GetType() != WOT_CURVE_SURFACE) continue;
    SCOPED_TRACE("piece " + std::to_string(i));
    CheckPiece(*static_cast<CurveSurfaceObject*>(world.objects[i]), 7919u * static_cast<uint32_t>(i) + 1, count, tally);
  }
}

// Both answers were asked for often: ground found, and probes refused
// early, many of them at their bound.
void ExpectCoverage(const Tally& tally) {
  EXPECT_GT(tally.found, tally.probes / 20);
  EXPECT_GT(tally.refused, tally.probes / 20);
  EXPECT_GT(tally.edges, 50);
}

class ProbeRefusalTest : public testing::SampleWorldTest {
 protected:
  void SetUp() override {
    SampleWorldTest::SetUp();
    // Check points are reported in the trace, not passed.
    ReportingCheckPoints = 1;
  }
  void TearDown() override {
    ReportingCheckPoints = 0;
    CurrentWorld = nullptr;
    SampleWorldTest::TearDown();
  }
};

TEST_F(ProbeRefusalTest, TheSampleTracksPiecesGiveTheFullTestsAnswers) {
  TrackWorld world;
  Load(world);
  Tally tally;
  CheckEveryPiece(world, 160, tally);
  ExpectCoverage(tally);
  EXPECT_GT(tally.walls, 100) << "the barriers' pieces";
  CurrentWorld = nullptr;
}

// A closed line over a crest and a dip, banked both ways in its bends,
// with pieces of one and of three steps.
TEST_F(ProbeRefusalTest, AGeneratedHillyBankedTracksPiecesGiveTheFullTestsAnswers) {
  using content::Arc;
  using content::Straight;
  for (int stride : {1, 3}) {
    SCOPED_TRACE("stride " + std::to_string(stride));
    std::vector<content::CentrePoint> line = content::TraceCentreLine(
        0, 0, 0, {Straight(80), Arc(25, 120), Straight(40), Arc(40, -60), Arc(30, 120), Straight(55), Arc(20, 180)},
        3.0, false);
    for (content::CentrePoint& p : line) {
      const double s = p.y / 30.0 + p.x / 45.0;
      p.z = 5 + 6 * std::sin(s);
      p.grade = 0.25 * std::cos(s);
      p.bank = 0.3 * std::sin(1.7 * s);
    }
    TrackWorld in;
    in.lightSchemes.resize(1);
    in.lightSchemeCount = 1;
    in.configs.resize(1);
    in.configCount = 1;
    const content::RoadShape road{5.0f, 1.0f, 4.0f};
    content::FillPath(in.configs[0].path, line, PATH_DRIVING, road, 1, 4);
    content::RoadSurface surface;
    surface.road = road;
    surface.materials = {content::AddMaterial(in, "grass", "grass", 2, {60, 140, 60, 0}),
                         content::AddMaterial(in, "kerb", "kerb", 1, {200, 40, 40, 0}),
                         content::AddMaterial(in, "asphalt", "asphalt", 0, {80, 80, 80, 0})};
    surface.stride = stride;
    surface.checkPoints = {{0, 1}, {6, 2}};
    surface.bareLeftVerge = [](const content::CentrePoint& a, const content::CentrePoint&) { return a.segment == 2; };
    content::AddRoadSurface(in, line, false, surface);
    content::AddSchemeLighting(in);
    testing::WriteTestWorld(in);
    TrackWorld world;
    ASSERT_EQ(testing::LoadWorld(world, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_DONE);
    Tally tally;
    CheckEveryPiece(world, 160, tally);
    ExpectCoverage(tally);
    CurrentWorld = nullptr;
  }
}

// Pieces of the three curve kinds, a skewed widening one, a wall standing
// across a strip and a twisted one, between hand-placed profiles.
TEST_F(ProbeRefusalTest, HandBuiltPiecesOfEveryKindGiveTheFullTestsAnswers) {
  TrackWorld world;
  content::AddMaterial(world, "road", "asphalt", 0, {80, 80, 80, 0});
  world.configs.resize(1);
  world.configCount = 1;
  CurrentWorld = &world;
  // Curves that leave their ends turned and sloped, so that the kinds that
  // bend do.
  auto piece = [&world](AttachPointObject* a, AttachPointObject* b, uint8_t kind) {
    CurveSurfaceObject* s = testing::AddPiece(world, a, b, std::vector<int>(a->points.size(), 0), kind);
    for (size_t i = 0; i < s->curves.size(); ++i) {
      s->curves[i].heightSlopeA = 0.1f * static_cast<float>(i % 3);
      s->curves[i].turnA = 0.05f * static_cast<float>(i);
    }
    s->Build();
  };
  auto profile = [&world](double x, double y, float heading, const std::vector<std::pair<double, double>>& points) {
    return testing::AddProfile(world, x, y, heading, points);
  };
  const std::vector<std::pair<double, double>> level = {{-10, 0}, {-6, 0.1}, {0, 0.2}, {6, 0.1}, {10, 0}};
  const std::vector<std::pair<double, double>> wall = {{-8, 0}, {-8, 1.5}, {0, 1.5}, {0.01, 0}, {8, 0}};
  const std::vector<std::pair<double, double>> tilted = {{-7, 2}, {-2, 1}, {3, 0}, {9, -1.5}};
  for (uint8_t kind : {CURVE_BENDS, CURVE_STRAIGHT_SIDEWAYS, CURVE_STRAIGHT}) {
    const double x = 100.0 * kind;
    piece(profile(x, 0, 0, level), profile(x, 12, 0, level), kind);
    piece(profile(x + 30, 0, 0.1f, level), profile(x + 33, 15, -0.35f, {{-14, 3}, {-8, 3}, {0, 3.5}, {8, 3}, {14, 3}}),
          kind);
    piece(profile(x, 40, 0, wall), profile(x, 46, 0, wall), kind);
    piece(profile(x + 30, 40, 0, tilted), profile(x + 30, 60, 0.4f, {{-7, -2}, {-2, -1}, {3, 0}, {9, 3}}), kind);
  }
  Tally tally;
  CheckEveryPiece(world, 1000, tally);
  ExpectCoverage(tally);
  EXPECT_EQ(tally.kinds, (std::set<int>{CURVE_BENDS, CURVE_STRAIGHT_SIDEWAYS, CURVE_STRAIGHT}));
  CurrentWorld = nullptr;
}

}  // namespace
}  // namespace qov
