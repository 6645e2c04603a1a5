/*
 * Builds tyre profiles from a few sizes and checks the points, edges and derived numbers against
 * hand-worked values. The tests fill a TyreSpec directly or read it from a record, then let
 * BuildProfile lay out the cross-section, with a plain rim or with a rim outline joined on.
 * Volumes and areas come last, because DeriveVolumes works from the radius and flat width the
 * profile leaves behind. Lengths are in metres, and profile points are (x across the tyre, y out
 * from the axle).
 */
#include "car/tyre_spec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "car/tyre_tables.h"
#include "core/data_file.h"
#include "tests/support/byte_builder.h"
#include "world/rim_outline.h"

namespace qov {
namespace {

using testing::Bytes;

// One row of a profile table. kind is compared with the point's kind[0], and the links with
// kind[2] and kind[3]; kind[1] is not compared.
struct Expected {
  float x, y, v;
  int kind, link0, link1;
};

// Taking the table by reference to a fixed-size array rejects one of another length. A table with
// too few rows still compiles, though: its last rows are zeros and fail as mismatches.
void ExpectPoints(const TyreSpec& t, const Expected (&table)[PROFILE_FIXED_POINTS]) {
  for (int i = 0; i < PROFILE_FIXED_POINTS; ++i) {
    SCOPED_TRACE(i);
    const ProfilePoint& p = t.points[i];
    EXPECT_NEAR(p.x, table[i].x, 1e-5);
    EXPECT_NEAR(p.y, table[i].y, 1e-5);
    EXPECT_NEAR(p.v, table[i].v, 1e-6);
    EXPECT_EQ(p.kind[0], table[i].kind);
    EXPECT_EQ(p.kind[2], table[i].link0);
    EXPECT_EQ(p.kind[3], table[i].link1);
    EXPECT_EQ(p.one, 1.0f);
  }
}

// Sets the sizes the profile is built from. The outer radius follows as rimRadius + width x
// aspect, so 0.2 + 0.2 x 0.5 gives 0.3.
TyreSpec& Sized(TyreSpec& t, float width, float aspect, float rimRadius, float rimWidth, int compound) {
  t.width = width;
  t.aspectRatio = aspect;
  t.rimRadius = rimRadius;
  t.rimWidth = rimWidth;
  t.compound = compound;
  return t;
}

TEST(TyreSpecTest, RoadTyreProfile) {
  TyreSpec t;
  Sized(t, 0.2f, 0.5f, 0.2f, 0.18f, 5);
  RimOutline plain;
  t.BuildProfile(0.04f, 0, plain, RIM_PLAIN, TYRE_ROAD);
  // r 0.3, bead A 0.215, rim edge B 0.195, shoulder band g 0.0243.
  const Expected table[PROFILE_FIXED_POINTS] = {
      {-0.09f, 0.215f, 0.125f, 1, 0, 0},     {-0.1f, 0.2393f, 0.125f, 2, 0, 8},
      {-0.0757f, 0.296f, 0.6375f, 3, 0, 0},  {-0.0252333f, 0.3f, 0.67f, 3, 0, 0},
      {0.0252333f, 0.3f, 0.705f, 3, 0, 0},   {0.0757f, 0.296f, 0.7375f, 3, 0, 0},
      {0.1f, 0.2393f, 0.125f, 2, 9, 7},      {0.09f, 0.215f, 0.125f, 1, 0, 0},
      {-0.1f, 0.2717f, 0.125f, 2, 1, 2},     {0.1f, 0.2717f, 0.125f, 2, 5, 6},
      {-0.09f, 0.215f, 0.125f, 0, 0, 0},     {0.09f, 0.215f, 0.125f, 0, 0, 0},
      {-0.09f, 0.195f, 0.125f, 0, 0, 0},     {0.09f, 0.195f, 0.125f, 0, 0, 0},
      {-0.1f, 0.2717f, 0.625f, 2, 1, 2},     {0.1f, 0.2717f, 0.75f, 2, 5, 6},
  };
  // Points 8 and 14, and likewise 9 and 15, lie at the same place but differ in v: the sidewall
  // and the tread take different parts of the texture there, so one point could not serve both.
  ExpectPoints(t, table);
  EXPECT_EQ(t.pointCount, 16);
  // With a plain rim the last edge, 11, closes the profile straight across between the two rim
  // edge points, 13 and 12.
  EXPECT_EQ(t.edgeCount, 12);
  EXPECT_EQ(t.edges[11].points[0], 13);
  EXPECT_EQ(t.edges[11].points[1], 12);
  EXPECT_NEAR(t.radius, 0.3, 1e-6);
  EXPECT_NEAR(t.crownRadius, 0.1908284, 1e-6);
  // The width less a shoulder band on each side: 0.2 - 2 x 0.0243.
  EXPECT_NEAR(t.flatWidth, 0.1514, 1e-6);
  // 1.8 x 0.2 / sqrt(0.0567) x 0.5 for the normal road compound.
  EXPECT_NEAR(t.stiffnessFactor, 0.755928, 1e-5);
  EXPECT_NEAR(t.springFactor, 1.503348, 1e-5);
  EXPECT_NEAR(t.damping, 734.847, 1e-2);
  // Both distances are integers with 65536 to the metre: 0.331059 m gives 21696. The 0.14 is half
  // the width plus the 0.04 passed to BuildProfile.
  EXPECT_EQ(t.boundingRadius, 21696);  // sqrt(0.14^2 + 0.3^2) m
  EXPECT_EQ(t.detailDistance, 11351);  // 0.1 / tan 30 degrees
  // The shoulder pairs share one normal.
  EXPECT_EQ(t.points[8].normal[0], t.points[14].normal[0]);
  EXPECT_EQ(t.points[9].normal[1], t.points[15].normal[1]);
  EXPECT_NEAR(std::hypot(t.points[3].normal[0], t.points[3].normal[1]), 1.0, 1e-5);
  EXPECT_GT(t.points[3].normal[1], 0.99f);
  // The rim edge (12, 10) is seen from the axle's inner side: vertical,
  // so its x is held by the 0.0001 limit of dx.
  EXPECT_NEAR(t.edges[9].xAtAxle, -0.09f + 0.195f / 200.0f, 1e-6);
  // The edge rises 0.02 m, from 0.195 to 0.215, over the limited dx of 0.0001, which gives 200
  // rather than a division by zero.
  EXPECT_NEAR(t.edges[9].slope, 200.0f, 1e-3);
  EXPECT_EQ(t.edges[11].slope, 0.0f);
  EXPECT_EQ(t.edges[3].slope, 0.0f);  // below the tenth: never hidden
}

TEST(TyreSpecTest, RoundTyreProfile) {
  TyreSpec t;
  Sized(t, 0.12f, 0.6f, 0.2f, 0.1f, 0);
  RimOutline plain;
  t.BuildProfile(0.0f, 0, plain, RIM_PLAIN, TYRE_ROUND);
  // Crown c = 1.4142 x 0.06; r 0.272.
  const float c = 0.084852f;
  // Heights on the arc are r less c x (1 - cos angle): 0.2929 belongs to 45 degrees at the
  // shoulder s, and 0.109 to 27 degrees at e, whose x is f = c x sin 27.
  const float s = 0.272f - 0.2929f * c, e = 0.272f - 0.109f * c, top = 0.272f - 0.0123f * c, f = 0.4539f * c;
  // The sidewall's middle point, halfway from the bead at 0.215 to the shoulder.
  const float h = 0.215f + (s - 0.215f) * 0.5f;
  const Expected table[PROFILE_FIXED_POINTS] = {
      {-0.05f, 0.215f, 0.125f, 1, 0, 0},   {-0.06f, h, 0.125f, 2, 0, 8},       {-f, e, 0.0125f, 3, 0, 0},
      {-f / 3, top, 0.045f, 3, 0, 0},      {f / 3, top, 0.08f, 3, 0, 0},       {f, e, 0.1125f, 3, 0, 0},
      {0.06f, h, 0.125f, 2, 9, 7},         {0.05f, 0.215f, 0.125f, 1, 0, 0},   {-0.06f, s, 0.125f, 2, 1, 8},
      {0.06f, s, 0.125f, 2, 9, 6},         {-0.05f, 0.215f, 0.125f, 0, 0, 0},  {0.05f, 0.215f, 0.125f, 0, 0, 0},
      {-0.05f, 0.195f, 0.125f, 0, 0, 0},   {0.05f, 0.195f, 0.125f, 0, 0, 0},   {-0.06f, s, 0.0f, 2, 14, 2},
      {0.06f, s, 0.125f, 2, 5, 15},
  };
  ExpectPoints(t, table);
  EXPECT_NEAR(t.crownRadius, c, 1e-6);
  EXPECT_NEAR(t.stiffnessFactor, 1.8 * 0.12 / std::sqrt(s - 0.215), 1e-4);
}

TEST(TyreSpecTest, CompoundsPickTheirTextureBands) {
  RimOutline plain;
  for (int compound = 0; compound < 8; ++compound) {
    TyreSpec t;
    Sized(t, 0.2f, 0.5f, 0.2f, 0.18f, compound);
    t.BuildProfile(0, 0, plain, RIM_PLAIN, TYRE_ROAD);
    // Compounds 0 to 3 share the band at 0; from 4 on each has its own eighth of the texture, so 5
    // starts at 0.625 and its first tread point lies at 0.6375.
    float band = compound >= 4 ? compound * 0.125f : 0.0f;
    EXPECT_NEAR(t.points[2].v, band + 0.0125f, 1e-6) << compound;
    EXPECT_NEAR(t.points[14].v, band, 1e-6) << compound;
  }
}

// Fills a small rim outline of five points and five edges. Each edge holds its two point numbers,
// then a key for each end; key 1 picks the coloured entry and 0 leaves the end plain. The extra
// edges all join points 0 and 1, with the key at point 1 alternating, and serve to overfill the
// profile.
RimOutline& Outline(RimOutline& o, int extraEdges) {
  o.points = {{-0.6f, 0.8f}, {0.6f, 0.8f}, {-1.0f, 4.0f}, {1.0f, 4.0f}, {-0.2f, 1.2f}};
  o.colourKeys.rows = 1;
  o.colourKeys.columns = 2;
  o.colourKeys.entries.assign(2, ModelColourEntry());
  o.colourKeys.entries[1].colour = {200, 100, 50, 0};
  o.edges = {{{2, 0}, {1, 1}}, {{0, 4}, {1, 1}}, {{4, 1}, {1, 1}}, {{1, 3}, {1, 1}}, {{2, 3}, {0, 0}}};
  for (int i = 0; i < extraEdges; ++i) o.edges.push_back({{0, 1}, {1, static_cast<int32_t>(i % 2)}});
  return o;
}

TEST(TyreSpecTest, RimOutlineJoinsTheProfile) {
  RimOutline o;
  Outline(o, 0);
  TyreSpec t;
  Sized(t, 0.2f, 0.5f, 0.2f, 0.18f, 5);
  t.BuildProfile(0, 0, o, 1, TYRE_ROAD);
  // Ends at points 2 and 3 with materials make new points at 12 and 13;
  // points 0, 4, 1 are shared by edges of equal materials; the plain edge
  // (2, 3) joins points 12 and 13 themselves.
  EXPECT_EQ(t.pointCount, 16 + 5);
  // The outline's edges replace the plain rim's closing edge, so they start at 11 and not 12.
  EXPECT_EQ(t.edgeCount, 11 + 5);
  const ProfilePoint& p2 = t.points[16];
  EXPECT_FLOAT_EQ(p2.x, t.points[12].x);
  EXPECT_FLOAT_EQ(p2.y, t.points[12].y);
  const ProfilePoint& p0 = t.points[17];
  // x scaled by hr / (x3 - c) = 0.09, y by B / 4 = 0.04875.
  EXPECT_NEAR(p0.x, -0.054, 1e-6);
  // 0.8 x 0.04875 = 0.039, and across, -0.6 x 0.09 = -0.054.
  EXPECT_NEAR(p0.y, 0.039, 1e-6);
  EXPECT_EQ(p0.colour, PackColourXRGB(200, 100, 50));
  EXPECT_EQ(p0.kind[0], 0);
  EXPECT_EQ(t.edges[11].points[0], 16);
  EXPECT_EQ(t.edges[11].points[1], 17);
  EXPECT_EQ(t.edges[15].points[0], 12);
  EXPECT_EQ(t.edges[15].points[1], 13);
}

// The outline asks for 11 + 45 edges. The count must stop at the limit, and the edges that are
// kept must still name points that exist.
TEST(TyreSpecTest, ALongOutlineStaysWithinTheProfile) {
  RimOutline o;
  Outline(o, 40);
  TyreSpec t;
  Sized(t, 0.2f, 0.5f, 0.2f, 0.18f, 5);
  t.BuildProfile(0, 3, o, 1, TYRE_ROAD);
  EXPECT_EQ(t.edgeCount, PROFILE_MAX_EDGES);
  EXPECT_LE(t.pointCount, PROFILE_MAX_POINTS);
  for (int i = 0; i < t.edgeCount; ++i) {
    EXPECT_LT(t.edges[i].points[0], t.pointCount);
    EXPECT_LT(t.edges[i].points[1], t.pointCount);
  }
}

// The record is sixteen 4-byte values. The two 9s fill places that no check below looks at, while
// the first four sizes are checked through the volumes.
TEST(TyreSpecTest, ReadsTheTyreRecordAndDerivesVolumes) {
  Bytes b;
  b.F32(0.2f).F32(0.5f).F32(0.2f).F32(0.18f).I32(4).F32(0.37f).F32(0.05f).F32(9).F32(0.17f).F32(-0.01f);
  b.F32(0.04f).F32(1.5f).F32(9).F32(0.38f).F32(0.3f).F32(0.12f);
  ASSERT_EQ(b.size(), static_cast<size_t>(TYRE_RECORD_SIZE));
  std::vector<uint8_t> file = {'K', 'W', 'V', 'E', 'H', 'I', 0, 250};
  file.insert(file.end(), b.data.begin(), b.data.end());
  DataFile f;
  ASSERT_TRUE(f.OpenImage(file.data(), file.size(), "KWVEHI", nullptr, nullptr, 250));
  TyreSpec t;
  t.Read(f);
  EXPECT_FALSE(f.Overrun());
  // Nothing left and no overrun together show that Read takes exactly one record, which matters
  // when other data follows it.
  EXPECT_EQ(f.Remaining(), 0u);
  EXPECT_EQ(t.suspensionType, 4);
  EXPECT_EQ(t.travel, 0.37f);
  EXPECT_EQ(t.uprightAngle, 0.05f);
  EXPECT_EQ(t.kingpin, 0.17f);
  EXPECT_EQ(t.baseCamber, -0.01f);
  EXPECT_EQ(t.hubOffset, 0.04f);
  EXPECT_EQ(t.trackOffset, 1.5f);
  EXPECT_EQ(t.lowerArmLength, 0.38f);
  EXPECT_EQ(t.upperArmLength, 0.3f);
  EXPECT_EQ(t.hubHeight, 0.12f);
  RimOutline plain;
  // The compound has to be set before the profile is built, and the profile before the volumes.
  t.compound = 5;
  t.BuildProfile(0, 0, plain, RIM_PLAIN, TYRE_ROAD);
  t.DeriveVolumes(false);
  const double pi = 3.14159265;
  EXPECT_NEAR(t.rimVolume, 0.3 * 0.02 * 0.18 * 0.2 * 2 * pi, 1e-7);
  // The ring between the tyre's and the rim's radius, 0.3 squared less 0.2 squared, times the flat
  // width.
  EXPECT_NEAR(t.airVolume, (0.09 - 0.04) * pi * 0.1514, 1e-6);
  // One of three zones across the flat width, on one of 16 segments around the tyre.
  EXPECT_NEAR(t.zoneArea, 0.1514 / 3 * (2 * pi * 0.3 / 16), 1e-6);
  EXPECT_NEAR(t.sidewallArea, 2 * pi * 0.3 / 16 * 0.1, 1e-6);
  t.DeriveVolumes(true);
  // With true, one segment stands for the whole circumference, so its sidewall is 16 times as
  // large. The second call works the area out afresh instead of adding to the first.
  EXPECT_NEAR(t.sidewallArea, 2 * pi * 0.3 * 0.1, 1e-5);
}

}  // namespace
}  // namespace qov
