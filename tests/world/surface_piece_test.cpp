// Single drivable surface pieces between two profiles: the patch of a
// skewed piece, the nearer of two crossings, the lateral slack and the end
// lines, the build's levels and bounds, bumps and check point reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/world_race_stand_in.h"
#include "tests/world/world_fixture.h"
#include "tools/content/track_builder.h"
#include "world/attach_point.h"
#include "world/curve_surface.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

using content::Fixed;
using testing::M;

constexpr int ROAD = 0, VERGE = 1;

class SurfacePieceTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    content::AddMaterial(world, "road", "asphalt", 0, {80, 80, 80, 0});
    content::AddMaterial(world, "verge", "grass", 2, {60, 140, 60, 0});
    world.configs.resize(1);
    world.configCount = 1;
    CurrentWorld = &world;
    UseWorldRaceStandIn(&race);
  }
  void TearDown() override {
    ReportingCheckPoints = 0;
    LayoutCheckpointCount = 0;
    WorldTest::TearDown();
  }

  // A profile at (x, y) m whose lateral axis is (cos, sin) of `heading`,
  // with points at (offset, height) m.
  AttachPointObject* Profile(double x, double y, float heading, const std::vector<std::pair<double, double>>& points,
                             uint8_t id = 0) {
    return testing::AddProfile(world, x, y, heading, points, id);
  }

  // A piece from a to b (seen from behind, as the road builder joins them)
  // with a strip between each pair of neighbouring curves.
  CurveSurfaceObject* Piece(AttachPointObject* a, AttachPointObject* b, const std::vector<int>& materials,
                            uint8_t kind = CURVE_BENDS) {
    return testing::AddPiece(world, a, b, materials, kind);
  }

  // A level piece 10 m long heading north from the origin: verge, road,
  // verge from -10 to 10 m.
  CurveSurfaceObject* FlatPiece(double height = 0) {
    const std::vector<std::pair<double, double>> points = {{-10, height}, {-6, height}, {6, height}, {10, height}};
    return Piece(Profile(0, 0, 0, points), Profile(0, 10, 0, points), {VERGE, ROAD, VERGE});
  }

  TrackWorld world;
  WorldRaceStandIn race;
};

TEST_F(SurfacePieceTest, ASkewedWideningPieceFollowsItsPatch) {
  // Straight curves (flagged ends) from a 10 m profile to a 12 m one turned
  // by 0.3 rad and set off to the side, rising 2 m: the patch is bilinear
  // and its lateral lines are not parallel, so t comes from the quadratic.
  AttachPointObject* a = Profile(0, 0, 0, {{0, 0}, {5, 0}, {10, 0}}, 3);
  AttachPointObject* b = Profile(3, 20, 0.3f, {{0, 2}, {6, 2}, {12, 2}}, 3);
  CurveSurfaceObject* piece = Piece(a, b, {ROAD, ROAD}, CURVE_STRAIGHT);
  const double sx = 12 * std::cos(0.3), sy = 12 * std::sin(0.3);
  // The shorter side edge is the reference: the corners are the offset-0 points.
  EXPECT_EQ(piece->cornerA, (FixedVector{0, 0, 0}));
  EXPECT_EQ(piece->cornerB, (FixedVector{3 * M, 20 * M, 0}));
  const double low = std::hypot(3, 20), high = std::hypot(3 + sx - 10, 20 + sy);
  EXPECT_NEAR(piece->pieceLength, (low + high) / 2 * M, 2);
  for (double t : {0.05, 0.3, 0.5, 0.7, 0.95}) {
    for (double u : {0.05, 0.5, 0.95}) {
      SCOPED_TRACE("t " + std::to_string(t) + " u " + std::to_string(u));
      const double x = 3 * t + u * (10 + t * (sx - 10)), y = 20 * t + u * (t * sy);
      const double z = 2 * t;
      ContactTrace trace;
      ASSERT_EQ(piece->TestContact({Fixed(x), Fixed(y), Fixed(z - 0.5)}, {0, 0, -M}, trace, nullptr, nullptr, nullptr), 1);
      EXPECT_NEAR(trace.hit.z, z * M, 4);
      EXPECT_EQ(trace.material, &world.materials.entries[ROAD]);
      // Across times along the patch.
      const double au[3] = {10 + t * (sx - 10), t * sy, 0}, at[3] = {3 + u * (sx - 10), 20 + u * sy, 2};
      double n[3] = {au[1] * at[2] - au[2] * at[1], au[2] * at[0] - au[0] * at[2], au[0] * at[1] - au[1] * at[0]};
      const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(trace.normal[i], n[i] / length, 4.0 / M) << "normal " << i;
    }
  }
}

TEST_F(SurfacePieceTest, TheCrossingNearerTheStartOfTheProbeWins) {
  CurveSurfaceObject* lower = FlatPiece(0);
  CurveSurfaceObject* upper = FlatPiece(1);
  const FixedVector point = {2 * M, 5 * M, -M}, probe = {0, 0, -4 * M};  // from 3 m down to -1 m
  for (bool upperFirst : {false, true}) {
    ContactTrace trace;
    (upperFirst ? upper : lower)->TestContact(point, probe, trace, nullptr, nullptr, nullptr);
    (upperFirst ? lower : upper)->TestContact(point, probe, trace, nullptr, nullptr, nullptr);
    EXPECT_EQ(trace.hit.z, M) << (upperFirst ? "upper first" : "lower first");
    EXPECT_EQ(trace.fraction, M / 2);
  }
  // A segment that starts between them finds the lower one.
  ContactTrace trace;
  EXPECT_EQ(upper->TestContact(point, {0, 0, -M - M / 2}, trace, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(lower->TestContact(point, {0, 0, -M - M / 2}, trace, nullptr, nullptr, nullptr), 1);
  EXPECT_NEAR(trace.hit.z, 0, 2);
}

TEST_F(SurfacePieceTest, PointsBeyondTheLateralSlackOrTheEndLinesAreOffThePiece) {
  CurveSurfaceObject* piece = FlatPiece();
  const struct {
    const char* name;
    FixedVector point, probe;
    int contact;
  } cases[] = {
      // Slanted probes that cross the verge inside the piece: the point a
      // metre and a half beyond the outer curve is off it, 0.8 m is not.
      {"1.5 m outside", {Fixed(11.5), 5 * M, -M}, {Fixed(5.5), 0, -2 * M}, 0},
      {"0.8 m outside", {Fixed(10.8), 5 * M, -M}, {Fixed(4.8), 0, -2 * M}, 1},
      {"straight down just inside", {Fixed(9.9), 5 * M, -M}, {0, 0, -2 * M}, 1},
      {"straight down beside the strips", {Fixed(10.5), 5 * M, -M}, {0, 0, -2 * M}, 0},
      // Just under 0.01 m beyond the profile lines is still on the piece.
      {"655 units beyond B", {0, 10 * M + 655, -M}, {0, 0, -2 * M}, 1},
      {"656 units beyond B", {0, 10 * M + 656, -M}, {0, 0, -2 * M}, 0},
      {"655 units behind A", {0, -655, -M}, {0, 0, -2 * M}, 1},
      {"656 units behind A", {0, -656, -M}, {0, 0, -2 * M}, 0},
  };
  for (const auto& c : cases) {
    ContactTrace trace;
    EXPECT_EQ(piece->TestContact(c.point, c.probe, trace, nullptr, nullptr, nullptr), c.contact) << c.name;
    if (c.contact) {
      EXPECT_EQ(trace.hit.z, 0) << c.name;
    }
  }
  ContactTrace slanted;
  piece->TestContact({Fixed(10.8), 5 * M, -M}, {Fixed(4.8), 0, -2 * M}, slanted, nullptr, nullptr, nullptr);
  EXPECT_NEAR(slanted.hit.x, Fixed(8.4), 2);

  // A circle may touch unless it lies wholly beyond an end line.
  const struct {
    double y, radius;
    bool touch;
  } circles[] = {{12, 2.5, true}, {12, 1.5, false}, {-2, 2.5, true}, {-2, 1.5, false}, {5, 0, true}};
  for (const auto& c : circles) {
    EXPECT_EQ(piece->MayTouch(0, Fixed(c.y), Fixed(c.radius)), c.touch) << c.y << " " << c.radius;
  }
}

TEST_F(SurfacePieceTest, BuildGivesLevelsBoundsAndEdges) {
  // Rows of a 10 m piece and its levels of detail (distance in m).
  const struct {
    float rowLength;
    int32_t flags;
    std::vector<std::pair<int, double>> levels;
  } cases[] = {
      {4, 0, {{2, 100}, {1, 4096}}},  // 2.5 rows round to even
      {1, 0, {{10, 100}, {5, 200}, {1, 4096}}},
      {1, CURVE_SINGLE_LEVEL, {{10, 16384}}},
      {0, 0, {{CURVE_MAX_ROWS, 100}, {CURVE_MAX_ROWS / 2, 200}, {1, 4096}}},  // no length per row
  };
  for (const auto& c : cases) {
    CurveSurfaceObject* piece = FlatPiece();
    piece->rowLength = c.rowLength;
    piece->flags = c.flags;
    piece->Build();
    ASSERT_EQ(piece->levelCount, static_cast<int>(c.levels.size())) << c.rowLength;
    for (size_t k = 0; k < c.levels.size(); ++k) {
      EXPECT_EQ(piece->levels[k].segmentCount, c.levels[k].first) << c.rowLength << " level " << k;
      EXPECT_EQ(piece->levels[k].levelDistance, Fixed(c.levels[k].second)) << c.rowLength << " level " << k;
    }
  }

  // The bounds hold the piece (the rows between the profiles place their
  // points by a 16.16 fraction of the patch width); the patch reaches a
  // metre beyond curves that may bend, not beyond a straight one.
  CurveSurfaceObject* piece = FlatPiece(0.5);
  EXPECT_NEAR(piece->boxMinX, -10 * M, 32);
  EXPECT_NEAR(piece->boxMaxX, 10 * M, 32);
  EXPECT_EQ(piece->boxMinY, 0);
  EXPECT_EQ(piece->boxMaxY, 10 * M);
  EXPECT_NEAR(piece->sphereCentre.x, 0, 32);
  EXPECT_EQ(piece->sphereCentre.y, 5 * M);
  EXPECT_EQ(piece->sphereCentre.z, M / 2);
  EXPECT_NEAR(piece->sphereRadius, std::hypot(10, 5) * M, 32);
  EXPECT_EQ(piece->x, 0);
  EXPECT_EQ(piece->y, 5 * M);
  EXPECT_EQ(piece->acrossA, (FixedVector{22 * M, 0, 0}));
  piece->curves.front().kind = CURVE_STRAIGHT;
  piece->Build();
  EXPECT_EQ(piece->acrossA, (FixedVector{21 * M, 0, 0})) << "the low edge is straight";

  // Without curves: a bound of no size at the middle, and no contact.
  auto* bare = new CurveSurfaceObject();
  bare->profileA = Profile(0, 0, 0, {});
  bare->profileB = Profile(4, 10, 0, {});
  content::AddObject(world, bare);
  bare->Build();
  EXPECT_EQ(bare->sphereRadius, 0);
  EXPECT_EQ(bare->sphereCentre, (FixedVector{2 * M, 5 * M, 0}));
  EXPECT_EQ(bare->boxMinX, 2 * M);
  ContactTrace trace;
  EXPECT_EQ(bare->TestContact({2 * M, 5 * M, -M}, {0, 0, -2 * M}, trace, nullptr, nullptr, nullptr), 0);

  // Profile B can take A's heading and points, unless B spans.
  AttachPointObject* a = Profile(0, 0, 0.2f, {{-3, 1}, {3, 1}});
  AttachPointObject* b = Profile(0, 10, 0, {{-4, 0}, {4, 0}, {5, 0}});
  CurveSurfaceObject* copy = Piece(a, b, {ROAD});
  copy->flags = CURVE_COPY_PROFILE;
  copy->Build();
  EXPECT_EQ(b->heading, 0.2f);
  EXPECT_EQ(b->points[0].offset, -3 * M);
  EXPECT_EQ(b->points[1].height, M);
  EXPECT_EQ(b->points[2].offset, 5 * M) << "only as many points as A has";
  b->flags = ATTACH_SPANNING;
  copy->Build();
  EXPECT_EQ(copy->flags & CURVE_COPY_PROFILE, 0);

  // Curves between flagged points are straight; where the points meet, the
  // ends coincide.
  AttachPointObject* p = Profile(0, 0, 0, {{-2, 0}, {2, 0}}, 3);
  AttachPointObject* q = Profile(0, 0, 0, {{-2, 0}, {3, 0}}, 3);
  CurveSurfaceObject* closed = Piece(p, q, {ROAD});
  EXPECT_EQ(closed->curves[0].kind, CURVE_STRAIGHT);
  EXPECT_EQ(closed->curves[1].kind, CURVE_STRAIGHT);
  EXPECT_EQ(closed->curves[0].endsCoincide, 1);
  EXPECT_EQ(closed->curves[1].endsCoincide, 0);
}

TEST_F(SurfacePieceTest, BumpsRaiseTheGroundUnderTheWheels) {
  CurveSurfaceObject* piece = FlatPiece();
  world.BuildBumpTexture();
  WorldMaterial& road = world.materials.entries[ROAD];
  const FixedVector probe = {0, 0, -2 * M};
  auto bumpAt = [&](uint32_t word, double x, double y) {
    road.bumpWord = static_cast<int32_t>(word);
    uint32_t kind = word;
    int32_t blend = 0, height = 0;
    ContactTrace trace;
    EXPECT_EQ(piece->TestContact({Fixed(x), Fixed(y), -M}, probe, trace, &kind, &blend, &height), 1);
    return height;
  };
  // Kind 1, amplitude 4, period 2^20 (16 m): one period over the piece, a
  // triangle wave of T.
  EXPECT_EQ(bumpAt(0x00140401, 0, 2.5), 16384 * 128 * 4 >> 16);
  EXPECT_EQ(bumpAt(0x00140401, 0, 7.5), 16384 * 128 * 4 >> 16);
  EXPECT_EQ(bumpAt(0x00140401, 0, 5), 32768 * 128 * 4 >> 16);
  // Kind 2 reads the world's profile at the phase: the top at half way.
  EXPECT_EQ(bumpAt(0x00140302, 0, 5), 64 * 3);
  // Other kinds read the texture; a shift below 8 spreads a short period
  // over the 256 texels instead of shifting by a negative count.
  for (uint32_t s : {4u, 12u, 20u}) {
    const double x = 0.3, y = 6.2;
    const uint32_t mask = (1u << s) - 1, px = static_cast<uint32_t>(Fixed(x)) & mask, py = static_cast<uint32_t>(Fixed(y)) & mask;
    const uint32_t column = (s >= 8 ? px >> (s - 8) : px << (8 - s)) & 255, row = (s >= 8 ? py >> (s - 8) : py << (8 - s)) & 255;
    EXPECT_EQ(bumpAt((s << 16) | 0x0200 | 3, x, y), world.bumpTexture[row * 256 + column] * 2) << "shift " << s;
  }

  // A new surface keeps the held height and starts a blend; the same one
  // mixes the held height into the new value by the blend.
  road.bumpWord = 0x00140401;
  const int32_t value = 16384 * 128 * 4 >> 16;
  const struct {
    uint32_t kind;
    int32_t blend, expectedHeight, expectedBlend;
    uint32_t expectedKind;
  } cases[] = {
      {7, 300, 1000, M, 0x00140401},
      {0x00140401, 0, value, 0, 0x00140401},
      {0x00140401, M, 1000, M, 0x00140401},
      {0x00140401, M / 2, (1000 - value) / 2 + value, M / 2, 0x00140401},
  };
  for (const auto& c : cases) {
    uint32_t kind = c.kind;
    int32_t blend = c.blend, height = 1000;
    ContactTrace trace;
    ASSERT_EQ(piece->TestContact({0, Fixed(2.5), -M}, probe, trace, &kind, &blend, &height), 1);
    EXPECT_EQ(height, c.expectedHeight) << c.kind << " " << c.blend;
    EXPECT_EQ(blend, c.expectedBlend) << c.kind << " " << c.blend;
    EXPECT_EQ(kind, c.expectedKind) << c.kind << " " << c.blend;
    // The ground stands raised by the height the wheel held.
    EXPECT_EQ(trace.hit.z, 1000) << c.kind << " " << c.blend;
  }
}

TEST_F(SurfacePieceTest, CheckPointsAreReportedOrPassed) {
  CurveSurfaceObject* piece = FlatPiece();
  piece->checkpointIndex = 2;
  piece->checkpointConfigMask = 1 << 1;
  piece->checkpointDirectionMask = 1;
  const struct {
    const char* name;
    int reporting, layoutLines, config, reversed;
    int reported;
    std::vector<int> passed;
  } cases[] = {
      {"indexing the path", 1, 0, 1, 0, 2, {}},
      {"a car crosses", 0, 0, 1, 0, 0, {2}},
      {"the layout times the laps", 0, 1, 1, 0, 0, {}},
      {"driven the other way", 1, 0, 1, 1, 0, {}},
      {"another configuration", 1, 0, 2, 0, 0, {}},
  };
  for (const auto& c : cases) {
    ReportingCheckPoints = c.reporting;
    LayoutCheckpointCount = c.layoutLines;
    world.configIndex = c.config;
    world.reversed = c.reversed;
    race.checkPointsPassed.clear();
    ContactTrace trace;
    ASSERT_EQ(piece->TestContact({0, 5 * M, -M}, {0, 0, -2 * M}, trace, nullptr, nullptr, nullptr), 1) << c.name;
    EXPECT_EQ(trace.checkPoint, c.reported) << c.name;
    EXPECT_EQ(race.checkPointsPassed, c.passed) << c.name;
  }
}

}  // namespace
}  // namespace qov
