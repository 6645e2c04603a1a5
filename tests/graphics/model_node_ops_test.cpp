/*
 * Checks the operations that rewrite a model node in place: deriving colours from key entries,
 * mirroring a node or one texture mapping, and flipping marked triangles to the other side.
 * Mirroring and flipping are mostly tested as round trips: a copy is kept, the operation runs
 * twice, and SameNode compares the result with the copy. Intermediate checks make sure that the
 * first run really changed something. MappingIsJudgedByItsStoredSideMaterial covers a case where
 * two mirrors do not cancel out.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/model_node.h"
#include "tests/support/model_fixture.h"

namespace qov {
namespace {

using testing::M;

// Compares the geometry, the mapping values that mirroring can change, and the sub-nodes
// recursively. Colours, textures and names take no part, so equality here means only that a round
// trip restored the shape and its mappings.
bool SameNode(const ModelNode& a, const ModelNode& b) {
  if (memcmp(a.angles, b.angles, sizeof a.angles) != 0 || !(a.position == b.position)) return false;
  if (a.points.size() != b.points.size() || a.triangles.size() != b.triangles.size()) return false;
  for (size_t i = 0; i < a.points.size(); ++i) {
    if (!(a.points[i].position == b.points[i].position)) return false;
  }
  for (size_t i = 0; i < a.triangles.size(); ++i) {
    if (memcmp(a.triangles[i].points, b.triangles[i].points, sizeof a.triangles[i].points) != 0) return false;
  }
  for (size_t i = 0; i < a.mappings.size(); ++i) {
    const TextureMapping &x = a.mappings[i], &y = b.mappings[i];
    if (x.u0 != y.u0 || x.u1 != y.u1 || x.rotation != y.rotation || x.material[0] != y.material[0] ||
        x.material[1] != y.material[1] || x.work != y.work)
      return false;
  }
  for (size_t i = 0; i < a.subNodes.size(); ++i) {
    if (!SameNode(a.subNodes[i], b.subNodes[i])) return false;
  }
  return a.subNodes.size() == b.subNodes.size();
}

TEST(ColourKeysTest, DerivedEntriesFollowTheirKey) {
  ModelNode node = testing::BareNode();
  node.colours = {};
  node.colours.rows = 2;
  // A name starts with a letter and a digit: the digit picks the key and the letter says how to
  // derive from it. The names fill columns 0 to 5 in this order, which the rows below refer to.
  for (const char* name : {"M2paint", "D2dark", "E2darker", "C2copy", "D3other", "x2plain"}) {
    testing::AddColour(node, name, 1, 2, 3);
  }
  ModelColourTable& table = node.colours;
  table.Entry(0, 0)->colour = {200, 100, 50, 9};
  table.Entry(1, 0)->colour = {100, 50, 25, 0};
  // Gives a derived entry flags of its own, to tell D, which keeps them, from C, which takes over
  // the key's flags.
  table.Entry(0, 1)->colour.flags = 6;
  table.ApplyKeys(0);
  struct Row {
    int row, column;
    // The shares are taken per channel: 3/5 of 200, 100, 50 is 120, 60, 30, and 2/5 is 80, 40, 20.
    // Column 4 keeps its colour because no M entry has the digit 3, column 5 because x is not a
    // deriving letter.
    Colour expected;
  } rows[] = {
      {0, 1, {120, 60, 30, 6}},  // 3/5, flags kept
      {0, 2, {80, 40, 20, 0}},   // 2/5
      {0, 3, {200, 100, 50, 9}}, // copy with the flags
      {0, 4, {1, 2, 3, 0}},      // another digit
      {0, 5, {1, 2, 3, 0}},      // another letter
      {0, 0, {200, 100, 50, 9}}, // the key itself
      {1, 1, {60, 30, 15, 0}},   // every row has its own keys
      {1, 3, {100, 50, 25, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.row << "," << r.column);
    EXPECT_EQ(table.Entry(r.row, r.column)->colour, r.expected);
  }
}

TEST(ColourKeysTest, SharedEntriesOfTheGivenRowReachEveryRow) {
  ModelNode node = testing::BareNode();
  node.colours = {};
  node.colours.rows = 3;
  for (const char* name : {"G_glass", "l_brk", "K_trim", "Gx", "plain"}) testing::AddColour(node, name, 5, 5, 5);
  ModelColourTable& table = node.colours;
  // Only row 2 is changed; rows 0 and 1 still hold 5, 5, 5 until the keys are applied.
  for (int c = 0; c < 5; ++c) table.Entry(2, c)->colour = {70, 80, 90, 1};
  table.ApplyKeys(2);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(table.Entry(row, 0)->colour, (Colour{70, 80, 90, 1}));  // rows above it too
    EXPECT_EQ(table.Entry(row, 1)->colour, (Colour{70, 80, 90, 1}));  // either case
    EXPECT_EQ(table.Entry(row, 2)->colour, (Colour{70, 80, 90, 1}));
    // Row 2 holds the new colour in every column anyway, so only the other rows can show that "Gx"
    // and "plain" were not shared.
    if (row != 2) {
      EXPECT_EQ(table.Entry(row, 3)->colour, (Colour{5, 5, 5, 0}));  // no "_"
      EXPECT_EQ(table.Entry(row, 4)->colour, (Colour{5, 5, 5, 0}));
    }
  }
  table.ApplyKeys(7);  // a row the table does not have changes nothing more
}

TEST(MirrorTest, OnceTurnsTheNodeOverAndTwiceRestoresIt) {
  ModelNode node = testing::SampleModel();
  // A rotation other than 0 makes the round trip cover its change of sign as well.
  node.mappings[0].rotation = 30;
  ModelNode stored = node;
  node.Mirror();
  EXPECT_EQ(node.points[0].position, (FixedVector{-M, -2 * M, 0}));
  // Negating x reverses the winding, so points 1 and 2 change places to keep the triangle facing
  // outwards.
  EXPECT_EQ(node.triangles[0].points[1], stored.triangles[0].points[2]);
  EXPECT_EQ(node.triangles[0].points[2], stored.triangles[0].points[1]);
  EXPECT_EQ(node.angles[0], 100);
  // A full turn is 65536, so subtracting from it reverses the angle: 200 becomes 65336. The first
  // angle is left as it is.
  EXPECT_EQ(node.angles[1], 65536 - 200);
  EXPECT_EQ(node.angles[2], 65536 - 300);
  EXPECT_EQ(node.subNodes[1].position.x, -M);
  EXPECT_EQ(node.subNodes[0].angles[0], 1000);
  // Without this a Mirror that did nothing would pass the round trip below.
  EXPECT_FALSE(SameNode(node, stored));
  node.Mirror();
  EXPECT_TRUE(SameNode(node, stored));
}

TEST(MirrorTest, MappingRules) {
  // What makes a mapping follow the special rule: the flag or the name of its texture, or the name
  // of the mapping itself.
  enum Reason { NONE, SKIN, PLATE_NAME, U_NAME };
  struct Case {
    const char* what;
    uint8_t type;
    Reason reason;
    // All cases start from u0 = M / 5, u1 = 4 * M / 5 and rotation 20. An x-mapped plain picture
    // has all three negated. With a reason, u0 and u1 also trade places, so u0 stays the lower
    // one, and the rotation is kept. A y-mapped picture keeps its coordinates, and with a reason
    // its two materials are swapped.
    int32_t u0, u1;
    int8_t rotation;
    int32_t material0, material1;
  } cases[] = {
      {"x-mapped picture", MAPPING_X_Z, NONE, -M / 5, -4 * M / 5, -20, 0, 1},
      {"x-mapped skin", MAPPING_X_Y, SKIN, -4 * M / 5, -M / 5, 20, 0, 1},
      {"x-mapped plate", MAPPING_MINUS_X_Z, PLATE_NAME, -4 * M / 5, -M / 5, 20, 0, 1},
      {"x-mapped U_", MAPPING_MINUS_X_Y, U_NAME, -4 * M / 5, -M / 5, 20, 0, 1},
      {"y-mapped picture", MAPPING_Y_Z, NONE, M / 5, 4 * M / 5, 20, 0, 1},
      {"y-mapped skin", MAPPING_MINUS_Y_Z, SKIN, M / 5, 4 * M / 5, 20, 1, 0},
      {"y-mapped U_", MAPPING_Y_Z, U_NAME, M / 5, 4 * M / 5, 20, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ModelNode node = testing::BareNode();
    node.textures[0].flags = k.reason == SKIN ? TEXTURE_SKIN : 0;
    if (k.reason == PLATE_NAME) strcpy(node.textures[0].name, "S_Plate_ATest");
    // This becomes material 1, next to the bare node's material 0, so a swap shows up as 1, 0.
    int other = testing::AddMaterial(node, "other", testing::AddTexture(node, "other"));
    TextureMapping& m = node.mappings[0];
    // Lower case on purpose of the case: the prefix counts in either case.
    if (k.reason == U_NAME) strcpy(m.name, "u_label");
    m.type = k.type;
    m.u0 = M / 5;
    m.u1 = 4 * M / 5;
    m.rotation = 20;
    m.material[1] = other;
    // The node is passed along because the rule depends on its materials and textures, not on the
    // mapping alone.
    TextureMapping::Mirror(m, node);
    EXPECT_EQ(m.u0, k.u0);
    EXPECT_EQ(m.u1, k.u1);
    EXPECT_EQ(m.rotation, k.rotation);
    EXPECT_EQ(m.material[0], k.material0);
    EXPECT_EQ(m.material[1], k.material1);
  }
}

TEST(MirrorTest, MappingIsJudgedByItsStoredSideMaterial) {
  // A y-mapped mapping whose stored side is a skin and whose mirrored side is
  // not: the first mirror swaps them, the second finds a plain picture on
  // the stored side and leaves the swap in place.
  ModelNode node = testing::BareNode();
  node.textures[0].flags = TEXTURE_SKIN;
  int plain = testing::AddMaterial(node, "plain", testing::AddTexture(node, "plain"));
  node.mappings[0].type = MAPPING_Y_Z;
  node.mappings[0].material[1] = plain;
  node.Mirror();
  node.Mirror();
  // The first mirror puts the plain material on the stored side. The second sees a y-mapped plain
  // picture there, which needs no swap, so the order stays reversed.
  EXPECT_EQ(node.mappings[0].material[0], plain);
  EXPECT_EQ(node.mappings[0].material[1], 0);
}

TEST(FlipMarkedTrianglesTest, MovesMarkedTrianglesAndMirrorsInteriorAndMirrors) {
  ModelNode node = testing::BareNode();
  for (int i = 0; i < 3; ++i) testing::AddPoint(node, M * (i + 1), M * i, 0);
  // Triangles 0 and 1 both move and share mapping 0. If it were mirrored once for each of them,
  // the two sign changes would cancel and u0 would end at M / 5 again.
  testing::AddTriangle(node, 0, 1, 2, TRIANGLE_SIDE_FLIP);
  testing::AddTriangle(node, 0, 1 | POINT_MIRROR_BIT, 2, TRIANGLE_SIDE_FLIP);
  testing::AddTriangle(node, 0, 1, 2, TRIANGLE_SIDE_FLIP | TRIANGLE_SYMMETRIC);
  testing::AddTriangle(node, 0, 1, 2);
  node.mappings[0].u0 = M / 5;
  node.mappings[0].u1 = 4 * M / 5;
  // Types 4 and 10 are mirrored along with the triangles, while type 0 must stay at M.
  for (uint16_t type : {4, 10, 0}) {
    ModelNode sub = testing::BareNode();
    sub.type = type;
    sub.position = {M, 0, 0};
    node.subNodes.push_back(sub);
  }
  ModelNode stored = node;
  node.FlipMarkedTriangles();

  struct Row {
    int triangle;
    // Moving a triangle toggles the mirror bit of each point and swaps the last two. In triangle 1
    // the middle point already had the bit, so it loses it and ends up last as plain 1.
    uint16_t a, b, c;
  } rows[] = {
      {0, 0 | POINT_MIRROR_BIT, 2 | POINT_MIRROR_BIT, 1 | POINT_MIRROR_BIT},
      {1, 0 | POINT_MIRROR_BIT, 2 | POINT_MIRROR_BIT, 1},
      {2, 0, 1, 2},  // symmetric: not moved
      {3, 0, 1, 2},  // not marked
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.triangle);
    const ModelTriangle& t = node.triangles[static_cast<size_t>(r.triangle)];
    EXPECT_EQ(t.points[0], r.a);
    EXPECT_EQ(t.points[1], r.b);
    EXPECT_EQ(t.points[2], r.c);
  }
  // The shared mapping is mirrored once, not once per triangle, and its mark
  // is cleared again.
  EXPECT_EQ(node.mappings[0].u0, -M / 5);
  EXPECT_EQ(node.mappings[0].work, 0);
  EXPECT_EQ(node.subNodes[0].position.x, -M);
  EXPECT_EQ(node.subNodes[1].position.x, -M);
  EXPECT_EQ(node.subNodes[2].position.x, M);

  // The triangles keep their marks, so a second call moves the same ones back. SameNode also
  // compares the work field, so a mark left on a mapping would show here.
  node.FlipMarkedTriangles();
  EXPECT_TRUE(SameNode(node, stored));
}

}  // namespace
}  // namespace qov
