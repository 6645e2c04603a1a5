// Cross-section profiles (point access, edge snapping, panels, texture
// coordinates, spanning profiles) and the collision hulls of point-set
// shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/rounding.h"
#include "graphics/shape_mesh.h"
#include "tests/world/world_fixture.h"
#include "tools/content/track_builder.h"
#include "world/attach_point.h"
#include "world/point_set_shape.h"
#include "world/track_world.h"

namespace qov {
namespace {

using content::Fixed;
using testing::M;

class ProfileTest : public testing::WorldTest {};

AttachPoint Point(double offset, double height, uint8_t id = 0, float slope = 0, float turn = 0) {
  AttachPoint p;
  p.offset = Fixed(offset);
  p.height = Fixed(height);
  p.id = id;
  p.slope = slope;
  p.turn = turn;
  return p;
}

TEST_F(ProfileTest, MirroredAccessReversesThePointsAndTheirSide) {
  AttachPointObject profile(0, 0);
  for (int i = 0; i < 5; ++i) profile.points.push_back(Point(i - 2.0 + 0.25 * i, 0.1 * i, static_cast<uint8_t>(10 + i), 0.01f * i, 0.02f * i));
  for (int i = 0; i < 5; ++i) {
    const AttachPoint& same = profile.points[static_cast<size_t>(i)];
    const AttachPoint& mirror = profile.points[static_cast<size_t>(4 - i)];
    EXPECT_EQ(profile.PointOffset(1, i), same.offset);
    EXPECT_EQ(profile.PointOffset(2, i), -mirror.offset);
    EXPECT_EQ(profile.PointSlope(2, i), -mirror.slope);
    EXPECT_EQ(profile.PointHeight(2, i), mirror.height);
    EXPECT_EQ(profile.PointTurn(2, i), mirror.turn);
    EXPECT_EQ(profile.PointFlag(2, i), mirror.id);
    EXPECT_EQ(profile.PointFlag(0, i), mirror.id) << "any side but 1 mirrors";
  }
  EXPECT_EQ(profile.PointHeight(1, 5), 0) << "no such point";
  EXPECT_EQ(profile.PointOffset(2, -1), 0);
}

TEST_F(ProfileTest, BuildSnapsEdgesAndSetsPanelSidesAndTextures) {
  TrackWorld world;
  content::AddMaterial(world, "fence", "fence_ALPHA", 0, {200, 200, 200, 0});
  content::AddMaterial(world, "plain", "ALPHA", 0, {200, 200, 200, 0});
  world.materials.entries[0].textureOrientation = 2;  // turned half a turn
  CurrentWorld = &world;

  AttachPointObject profile(Fixed(10), Fixed(20));
  profile.heading = static_cast<float>(M_PI / 2);
  profile.flags = ATTACH_TEXTURED;
  profile.points = {Point(-3, 0), Point(0, 0), Point(4, 2), Point(1, 1, 1), Point(2, 0, 2)};
  profile.panels = {{{0, 1, 4}, 0}, {{0, 4, 2}, PANEL_BACK}, {{0, 2, 4}, 0}};
  profile.Build();
  EXPECT_EQ(profile.points[3].offset, -3 * M) << "id 1 snaps to the lowest offset";
  EXPECT_EQ(profile.points[4].offset, 4 * M) << "id 2 snaps to the highest";
  // Corners 0, 1, 4 lie on a line (front); 0, 4, 2 turn up (front, the
  // side byte from the file replaced); 0, 2, 4 turn down (back).
  EXPECT_EQ(profile.panels[0].side, PANEL_FRONT);
  EXPECT_EQ(profile.panels[1].side, PANEL_FRONT);
  EXPECT_EQ(profile.panels[2].side, PANEL_BACK);
  EXPECT_EQ(profile.flags & (ATTACH_FRONT_PANEL | ATTACH_BACK_PANEL), ATTACH_FRONT_PANEL | ATTACH_BACK_PANEL);
  EXPECT_TRUE(profile.flags & ATTACH_ALPHA);
  // The sphere: half the panel corners' box (7 m by 2 m), its centre turned
  // by the heading from the position.
  EXPECT_NEAR(profile.sphereRadius, std::hypot(3.5, 1.0) * M, 1);
  EXPECT_NEAR(profile.sphereCentre.x, 10 * M, 2);
  EXPECT_NEAR(profile.sphereCentre.y, 20.5 * M, 2);
  EXPECT_EQ(profile.sphereCentre.z, M);
  // Texture coordinates over the box, then the half turn of the material.
  const struct {
    int point;
    double u, v;
  } expected[] = {{0, 1, 0}, {1, 4.0 / 7, 0}, {2, 0, 1}, {3, 1, 0.5}, {4, 0, 0}};
  for (const auto& e : expected) {
    EXPECT_EQ(profile.points[static_cast<size_t>(e.point)].u, Rounded(e.u * 65535)) << e.point;
    EXPECT_EQ(profile.points[static_cast<size_t>(e.point)].v, Rounded(e.v * 65535)) << e.point;
  }
  // A rebuild gives the same; a texture name of five characters is no alpha.
  profile.Build();
  EXPECT_EQ(profile.panels[2].side, PANEL_BACK);
  profile.material = 1;
  profile.Build();
  EXPECT_FALSE(profile.flags & ATTACH_ALPHA);
  // Without panels the profile is only its position.
  profile.panels.clear();
  profile.Build();
  EXPECT_EQ(profile.sphereCentre, (FixedVector{Fixed(10), Fixed(20), 0}));
  EXPECT_EQ(profile.sphereRadius, 0);
  EXPECT_EQ(profile.points[0].u, 0);
}

TEST_F(ProfileTest, ASpanningProfileTakesItsPointsFromItsSources) {
  AttachPointObject a(0, 0), b(10 * M, 10 * M);
  a.points = {Point(-1, 0, 0), Point(2, 1, 5), Point(3, 1.5, 5)};
  b.heading = static_cast<float>(M_PI / 2);
  b.points = {Point(1, 2, 6), Point(4, 0, 7)};
  AttachPointObject span(0, 0);
  span.flags = ATTACH_SPANNING;
  span.sourceIdA = 5;
  span.sourceIdB = 6;
  span.sourceProfileA = &a;
  span.sourceProfileB = &b;
  span.points = {Point(0, 0), Point(0, 0), Point(0, 0)};
  span.Build();
  // The last match of each source: (3, 0) and (10, 11).
  const int32_t d = IntLength2D(7 * M, 11 * M);
  EXPECT_EQ(span.x, Fixed(6.5));
  EXPECT_EQ(span.y, Fixed(5.5));
  EXPECT_NEAR(span.heading, std::atan2(11.0, 7.0), 1e-6);
  EXPECT_EQ(span.points[0].height, M);
  EXPECT_EQ(span.points[1].height, Fixed(1.5));
  EXPECT_EQ(span.points[2].height, 2 * M);
  EXPECT_EQ(span.points[0].offset, (-d) >> 1);
  EXPECT_EQ(span.points[1].offset, (-d) >> 1);
  EXPECT_EQ(span.points[2].offset, d >> 1);
  // Its points stand where the matching source points stand.
  EXPECT_EQ(span.GetPointPosition(1, 0), (FixedVector{2 * M, 0, M}));
  EXPECT_EQ(span.GetPointPosition(1, 2), (FixedVector{10 * M, 11 * M, 2 * M}));
  EXPECT_EQ(span.GetPointPosition(2, 0), (FixedVector{10 * M, 11 * M, 2 * M})) << "seen from behind";
  // An ordinary profile's points are turned by its heading.
  EXPECT_EQ(b.GetPointPosition(1, 1), (FixedVector{10 * M, 14 * M, 0}));

  // More matches than points of its own: the matches stop at its points.
  AttachPointObject small = span;
  small.points.resize(2);
  small.Build();
  EXPECT_EQ(small.points[1].height, Fixed(1.5));
  // Nothing to match in a source: the profile stays as it was.
  AttachPointObject lost = span;
  lost.x = lost.y = 0;
  lost.heading = 0.5f;
  lost.sourceIdB = 9;
  lost.Build();
  EXPECT_EQ(lost.x, 0);
  EXPECT_EQ(lost.heading, 0.5f);
}

// A shape of (radius, height) points joined by the given strips.
PointSetShape Shape(const std::vector<std::pair<float, float>>& points, const std::vector<std::pair<int, int>>& strips,
                    int collision = 1) {
  PointSetShape shape;
  for (const auto& [r, h] : points) shape.points.push_back({r, h});
  for (const auto& [a, b] : strips) {
    SurfaceStrip s;
    s.a = a;
    s.b = b;
    s.collision = static_cast<int16_t>(collision);
    shape.strips.push_back(s);
  }
  return shape;
}

TEST_F(ProfileTest, CollisionHullsOfSweptShapes) {
  // Axis points A0-A5 at heights 0-5; off-axis points P0-P3 at radius 1.
  const std::vector<std::pair<float, float>> points = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4},
                                                       {0, 5}, {1, 0}, {1, 1}, {1, 2}, {1, 3}};
  const int P0 = 6, P1 = 7, P2 = 8, P3 = 9;
  const struct {
    const char* name;
    PointSetShape shape;
    const char* text;
    size_t contacts, triangles;
  } cases[] = {
      {"cone", Shape({{0, 0.5f}, {0.18f, 0}}, {{0, 1}}), ": OK", 7, 6},
      {"24 points, 42 triangles", Shape(points, {{0, P0}, {1, P0}, {2, P1}, {3, P1}, {4, P2}, {5, P2}, {0, P1}}), ": OK", 24, 42},
      {"43 triangles and more", Shape(points, {{0, P0}, {1, P0}, {2, P1}, {3, P1}, {4, P2}, {5, P2}, {0, P1}, {1, P1}}),
       ": No physics - More than 42 triangles", 0, 0},
      {"25 points", Shape(points, {{P0, P1}, {P1, P2}, {P2, P3}, {0, P0}}), ": No physics - More than 24 points", 0, 0},
      {"a strip on the axis", Shape(points, {{P0, P1}, {0, 1}}), ": No Physics - Unusable surface found", 0, 0},
      {"no colliding strip", Shape(points, {{P0, P1}}, 0), ": No physics - No triangles", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CollisionShape body;
    body.points = {{9, 9, 9}};  // a body that gets no hull keeps what it had
    EXPECT_STREQ(c.shape.BuildPhysicsHull(body, 2.0f), c.text);
    if (c.contacts == 0) {
      EXPECT_EQ(body.points.size(), 1u);
      EXPECT_TRUE(body.triangles.empty());
      continue;
    }
    EXPECT_EQ(body.points.size(), c.contacts);
    EXPECT_EQ(body.triangles.size(), c.triangles);
    for (const CollisionTriangle& t : body.triangles) {
      for (int32_t p : t.points) {
        ASSERT_GE(p, 0);
        ASSERT_LT(static_cast<size_t>(p), body.points.size());
      }
      EXPECT_NEAR(t.normal[0] * t.normal[0] + t.normal[1] * t.normal[1] + t.normal[2] * t.normal[2], 1, 1e-5);
    }
  }
  // The cone's points: the tip once, the rim in six sectors, scaled; its
  // faces wound outwards (a profile running down from the tip).
  CollisionShape cone;
  cases[0].shape.BuildPhysicsHull(cone, 2.0f);
  for (const CollisionTriangle& t : cone.triangles) {
    float mx = 0, my = 0;
    for (int32_t p : t.points) {
      mx += cone.points[static_cast<size_t>(p)][0];
      my += cone.points[static_cast<size_t>(p)][1];
    }
    EXPECT_GT(t.normal[0] * mx + t.normal[1] * my, 0);
    EXPECT_GT(t.normal[2], 0);
  }
  EXPECT_EQ(cone.points[0], (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(cone.points[1], (std::array<float, 3>{0, 0.36f, 0}));
  EXPECT_NEAR(cone.points[2][0], -std::sin(M_PI / 3) * 0.36, 1e-6);
  EXPECT_NEAR(cone.points[2][1], std::cos(M_PI / 3) * 0.36, 1e-6);
  EXPECT_EQ(cone.triangles.back().points[2], 1) << "the last sector closes on the first";

  // Strip normals for a sector: perpendicular to the strip, swept round.
  std::vector<FixedVector> normals;
  FixedMatrix identity;
  identity.SetScale(M);
  cases[0].shape.ComputeStripNormals(normals, identity, 0, M);
  ASSERT_EQ(normals.size(), 2u);
  const double length = std::hypot(0.5, 0.18);
  EXPECT_NEAR(normals[0].y, 0.5 / length * M, 2);
  EXPECT_NEAR(normals[0].z, 0.18 / length * M, 2);
  EXPECT_EQ(normals[0], normals[1]);
  cases[0].shape.ComputeStripNormals(normals, identity, M, 0);
  EXPECT_NEAR(normals[0].x, -0.5 / length * M, 2) << "a quarter turn on";
}

}  // namespace
}  // namespace qov
