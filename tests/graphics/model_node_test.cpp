/*
 * Checks that object model files arrive intact in a ModelNode and that damaged ones are turned
 * away. Good models are built in memory or byte by byte, written to a file, loaded with
 * LoadObjectModel and compared with what went in; bad ones first have an index, a nesting depth, a
 * header or their length spoiled. The tests depend on the global ModelCarCode, which the fixture
 * sets because the loader puts it in front of skin texture names. One test calls ModelNode::Read
 * on an open DataFile instead, to see what a refusal does to the file.
 */
#include "graphics/model_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/data_file.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/mesh_object.h"
#include "graphics/shape_mesh.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "tests/support/model_fixture.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"
#include "tools/content/vehicle_models_writer.h"

namespace qov {
namespace {

using testing::M;

// ModelCarCode is a global that outlives a single test, so TearDown zeroes the whole buffer;
// otherwise later tests in the same program would still see VZA as the car code.
class ModelFileTest : public testing::InTempDir {
 protected:
  void SetUp() override { strcpy(ModelCarCode, "VZA"); }
  void TearDown() override { memset(ModelCarCode, 0, sizeof ModelCarCode); }
};

// Compares two nodes and then, by calling itself, their sub-nodes in order. Sizes are checked with
// ASSERT before the loop over a vector, since a shorter b would be read past its end. A failed
// ASSERT leaves only the current call, so the parent level and the test itself carry on. Angles,
// the hidden mark and the textures are not compared here.
void ExpectSameGeometry(const ModelNode& a, const ModelNode& b) {
  EXPECT_STREQ(a.name, b.name);
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.lodCount, b.lodCount);
  for (int i = 0; i < a.lodCount; ++i) EXPECT_EQ(a.lodDistance[i], b.lodDistance[i]);
  EXPECT_EQ(a.position, b.position);
  ASSERT_EQ(a.points.size(), b.points.size());
  for (size_t i = 0; i < a.points.size(); ++i) {
    EXPECT_EQ(a.points[i].position, b.points[i].position);
    EXPECT_EQ(a.points[i].flags, b.points[i].flags);
  }
  ASSERT_EQ(a.triangles.size(), b.triangles.size());
  for (size_t i = 0; i < a.triangles.size(); ++i) {
    // Compares the whole corner array as raw bytes, so a corner that loses its mirror bit counts
    // as a difference.
    EXPECT_EQ(0, memcmp(a.triangles[i].points, b.triangles[i].points, sizeof a.triangles[i].points));
    EXPECT_EQ(a.triangles[i].lod, b.triangles[i].lod);
    EXPECT_EQ(a.triangles[i].colour, b.triangles[i].colour);
  }
  ASSERT_EQ(a.colours.entries.size(), b.colours.entries.size());
  for (size_t i = 0; i < a.colours.entries.size(); ++i) {
    EXPECT_EQ(a.colours.entries[i].colour, b.colours.entries[i].colour);
    // Compares the full ten bytes of the name field, so bytes after a terminator have to match
    // too.
    EXPECT_EQ(0, memcmp(a.colours.entries[i].name, b.colours.entries[i].name, 10));
    EXPECT_EQ(a.colours.entries[i].mapping, b.colours.entries[i].mapping);
  }
  ASSERT_EQ(a.mappings.size(), b.mappings.size());
  for (size_t i = 0; i < a.mappings.size(); ++i) {
    EXPECT_STREQ(a.mappings[i].name, b.mappings[i].name);
    EXPECT_EQ(a.mappings[i].u1, b.mappings[i].u1);
    EXPECT_EQ(a.mappings[i].material[1], b.mappings[i].material[1]);
  }
  // Only the number of materials is compared; HandWrittenFileReadsFieldByField looks at their
  // fields.
  ASSERT_EQ(a.materials.size(), b.materials.size());
  ASSERT_EQ(a.subNodes.size(), b.subNodes.size());
  for (size_t i = 0; i < a.subNodes.size(); ++i) ExpectSameGeometry(a.subNodes[i], b.subNodes[i]);
}

TEST_F(ModelFileTest, BothVersionsLoadWithTheirPartNames) {
  ModelNode written = testing::SampleModel();
  ASSERT_TRUE(MakeDirectories("data/veh"));
  for (int version : {248, 249, 250}) {
    SCOPED_TRACE(version);
    ASSERT_TRUE(content::WriteObjectModel("data/veh/VZ.vob", written, version));
    ModelNode loaded;
    // The file is written under a path with forward slashes and loaded with backslashes, so both
    // forms have to lead to the same file. The last argument is 0, which leaves the root's own
    // angles and flags as stored.
    ASSERT_EQ(LoadObjectModel(loaded, "data\\veh\\VZ.vob", 0), 1);
    ExpectSameGeometry(written, loaded);
    EXPECT_STREQ(loaded.partNames[0], "main");
    // Before 249 only the root's first part is named, and the sub-nodes
    // follow the mappings directly.
    EXPECT_STREQ(loaded.partNames[1], version >= 249 ? "spoiler" : "");
    EXPECT_STREQ(loaded.subNodes[1].name, "mirror");
  }
}

// A root of every record kind and one sub-node, written out byte by byte
// from the format's layout.
TEST_F(ModelFileTest, HandWrittenFileReadsFieldByField) {
  testing::Bytes b;
  // The lengths of later lists come from these fields: type 4, then 2 levels of detail and 1
  // group. Two levels mean two distances follow, 20 M and 100 M; the sub-node below has one level
  // and so one distance.
  b.Text("hand", 16).U16(NODE_SYMMETRIC).U16(4).U16(2).U16(1).I32(20 * M).I32(100 * M);
  // Three points, then one triangle and one sub-node, then the hidden mark (0) and the four
  // angles. The counts must agree with the records written below, or the reader would take one
  // kind of record for another.
  b.U16(3).U16(1).U16(1).U16(0).U16(100).U16(200).U16(300).U16(400);
  b.I32(M).I32(2 * M).I32(3 * M);
  // Colour table: one row of two entries.
  b.U16(1).U16(2);
  b.U8(10).U8(20).U8(30).U8(1).Text("M1body", 10).U16(0);
  b.U8(40).U8(50).U8(60).U8(4).Text("G_glass", 10).U16(1);
  // Points: flags, segment, two ignored bytes, x, y, z.
  b.U8(POINT_SYMMETRIC).U8(0).U8(9).U8(9).I32(M).I32(0).I32(0);
  // Bit 0x40 is set beside the mirror plane flag to show that the reader hands the flag byte on
  // unchanged.
  b.U8(0x40 | POINT_ON_MIRROR_PLANE).U8(2).U8(0).U8(0).I32(0).I32(M).I32(0);
  b.U8(0).U8(0).U8(0).U8(0).I32(0).I32(0).I32(M);
  // The triangle: symmetric and side-flip bits, part 3, colour 1, weight 2,
  // level 1, group 0, the second corner the mirror image of point 1.
  b.U8(0x11).U8(3).U8(1).U8(2).U8(1).U8(0).U16(0).U16(0x8001).U16(2);
  // One value per group follows the triangles. The root has a group count of 1, hence a single
  // number; the sub-node has 0 and writes none.
  b.I32(77);
  // Textures: a car skin, then a plain one.
  b.I32(2).U8(TEXTURE_SKIN).U8(5).U8(6).U8(7).Text("DEFAULT", 16);
  b.U8(0).U8(0).U8(0).U8(0).Text("glassALPHA", 16);
  // Materials: name, flags, orientation, texture, special, rectangle.
  b.I32(2).Text("paint", 16).U8(0x21).U8(2).U8(0).U8(0).U8(64).U8(32).U8(0).U8(16);
  b.Text("glass", 16).U8(0).U8(0).U8(1).U8(1).U8(64).U8(64).U8(0).U8(0);
  // Mappings: name, type, kept, work (written 0), rotation, u, v ranges,
  // the materials of both sides.
  b.I32(2).Text("skin", 16).U8(MAPPING_Y_Z).U8(9).U8(5).U8(0xE2).I32(-2 * M).I32(2 * M).I32(0).I32(M).I32(0).I32(0);
  b.Text("U_glass", 16).U8(MAPPING_X_Z).U8(0).U8(0).U8(0).I32(0).I32(M).I32(0).I32(M).I32(1).I32(1);
  b.Text("main", 8).Text("spoiler", 8);
  // The name table has a fixed length, so the unused places are filled with blank eight-byte
  // names. Without them the reader would take the start of the sub-node for part names.
  for (int i = 2; i < MODEL_PART_COUNT; ++i) b.Text("", 8);
  // The sub-node: no geometry, hidden, turned by angle A.
  b.Text("wheel", 16).U16(0).U16(10).U16(1).U16(0).I32(50 * M);
  b.U16(0).U16(0).U16(0).U16(1).U16(1000).U16(0).U16(0).U16(0);
  // After the position come an empty colour table (no rows, no columns) and zero counts of
  // textures, materials and mappings. The record ends there, as part names belong to the root
  // alone.
  b.I32(0).I32(-M).I32(0).U16(0).U16(0).I32(0).I32(0).I32(0);
  testing::WriteFileBytes("hand.vob", testing::HeaderBytes("KWEOBJ", 250, b.data));

  ModelNode n;
  ASSERT_EQ(LoadObjectModel(n, "hand.vob", 0), 1);
  EXPECT_STREQ(n.name, "hand");
  EXPECT_TRUE(n.IsSymmetric());
  EXPECT_EQ(n.type, 4);
  EXPECT_EQ(n.lodCount, 2);
  EXPECT_EQ(n.groupCount, 1);
  EXPECT_EQ(n.lodDistance[1], 100 * M);
  EXPECT_EQ(n.hidden, 0);
  EXPECT_EQ(n.angles[2], 300);
  EXPECT_EQ(n.angles[3], 400);
  EXPECT_EQ(n.position, (FixedVector{M, 2 * M, 3 * M}));
  ASSERT_EQ(n.colours.rows, 1);
  ASSERT_EQ(n.colours.columns, 2);
  EXPECT_EQ(n.colours.Entry(0, 1)->colour, (Colour{40, 50, 60, 4}));
  EXPECT_STREQ(n.colours.Entry(0, 1)->name, "G_glass");
  EXPECT_EQ(n.colours.Entry(0, 1)->mapping, 1);
  ASSERT_EQ(n.points.size(), 3u);
  EXPECT_EQ(n.points[0].flags, POINT_SYMMETRIC);
  EXPECT_EQ(n.points[1].flags, 0x40 | POINT_ON_MIRROR_PLANE);
  EXPECT_EQ(n.points[1].segment, 2);
  EXPECT_EQ(n.points[1].position, (FixedVector{0, M, 0}));
  ASSERT_EQ(n.triangles.size(), 1u);
  const ModelTriangle& t = n.triangles[0];
  EXPECT_EQ(t.flags, 0x11);
  EXPECT_EQ(t.Part(), 3);
  EXPECT_EQ(t.colour, 1);
  EXPECT_EQ(t.weight, 2);
  EXPECT_EQ(t.lod, 1);
  // The index is stored with its mirror bit, not resolved to a point: 0x8001 is point 1 seen in
  // the mirror.
  EXPECT_EQ(t.points[1], 0x8001);
  EXPECT_EQ(n.groupValues, (std::vector<int32_t>{77}));
  ASSERT_EQ(n.textures.size(), 2u);
  EXPECT_STREQ(n.textures[0].name, "VZA_DEFAULT");
  EXPECT_EQ(n.textures[0].kept[2], 7);
  EXPECT_STREQ(n.textures[1].name, "glassALPHA");
  ASSERT_EQ(n.materials.size(), 2u);
  EXPECT_STREQ(n.materials[0].name, "paint");
  EXPECT_EQ(n.materials[0].flags, 0x21);
  EXPECT_EQ(n.materials[0].orientation, 2);
  EXPECT_EQ(n.materials[0].height, 32);
  EXPECT_EQ(n.materials[0].top, 16);
  EXPECT_EQ(n.materials[1].texture, 1);
  EXPECT_EQ(n.materials[1].special, 1);
  ASSERT_EQ(n.mappings.size(), 2u);
  EXPECT_STREQ(n.mappings[0].name, "skin");
  EXPECT_EQ(n.mappings[0].type, MAPPING_Y_Z);
  EXPECT_EQ(n.mappings[0].kept, 9);
  EXPECT_EQ(n.mappings[0].work, 0);
  EXPECT_EQ(n.mappings[0].rotation, -30);
  EXPECT_EQ(n.mappings[0].u0, -2 * M);
  EXPECT_EQ(n.mappings[0].v1, M);
  EXPECT_EQ(n.mappings[1].material[1], 1);
  EXPECT_STREQ(n.partNames[0], "main");
  EXPECT_STREQ(n.partNames[1], "spoiler");
  EXPECT_STREQ(n.partNames[2], "");
  ASSERT_EQ(n.subNodes.size(), 1u);
  const ModelNode& sub = n.subNodes[0];
  EXPECT_STREQ(sub.name, "wheel");
  EXPECT_EQ(sub.type, 10);
  EXPECT_EQ(sub.lodDistance[0], 50 * M);
  EXPECT_EQ(sub.hidden, 1);
  EXPECT_EQ(sub.angles[0], 1000);
  EXPECT_EQ(sub.position, (FixedVector{0, -M, 0}));
  EXPECT_TRUE(sub.points.empty());
  EXPECT_STREQ(sub.partNames[0], "") << "a sub-node has no part names";
}

// Loads with 1 as the last argument, unlike the hand-written file, so the car code is shown to be
// added for a placed root as well.
TEST_F(ModelFileTest, SkinTexturesTakeTheCarCode) {
  ASSERT_TRUE(content::WriteObjectModel("m.vob", testing::SampleModel(), 250));
  ModelNode loaded;
  ASSERT_EQ(LoadObjectModel(loaded, "m.vob", 1), 1);
  EXPECT_STREQ(loaded.textures[0].name, "VZA_DEFAULT");
  EXPECT_STREQ(loaded.textures[1].name, "glass");
  EXPECT_STREQ(loaded.subNodes[0].textures[0].name, "paint");
}

TEST_F(ModelFileTest, PlacedRootSitsUnturnedAndIsNotSymmetric) {
  ASSERT_TRUE(content::WriteObjectModel("m.vob", testing::SampleModel(), 250));
  struct Case {
    int placed;
    uint16_t a, b, c, hidden, symmetric;
  } cases[] = {{1, 0, 0, 0, 0, 0}, {0, 100, 200, 300, 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.placed);
    ModelNode loaded;
    ASSERT_EQ(LoadObjectModel(loaded, "m.vob", k.placed), 1);
    EXPECT_EQ(loaded.angles[0], k.a);
    EXPECT_EQ(loaded.angles[1], k.b);
    EXPECT_EQ(loaded.angles[2], k.c);
    EXPECT_EQ(loaded.angles[3], 400);
    EXPECT_EQ(loaded.hidden, k.hidden);
    EXPECT_EQ(loaded.IsSymmetric(), k.symmetric != 0);
    EXPECT_EQ(loaded.position, (FixedVector{0, M / 2, M / 4}));
    // Only the root is placed.
    EXPECT_EQ(loaded.subNodes[0].angles[0], 1000);
    EXPECT_TRUE(loaded.subNodes[1].IsSymmetric());
  }
}

TEST_F(ModelFileTest, FilesThatCannotBeOpenedFail) {
  ModelNode node;
  EXPECT_EQ(LoadObjectModel(node, "data\\veh\\none.vob", 1), 0);
  // The version is an accepted one, so the refusal comes from the wrong file mark.
  testing::WriteFileBytes("magic.vob", testing::HeaderBytes("KWWORL", 250, {1, 2, 3}));
  EXPECT_EQ(LoadObjectModel(node, "magic.vob", 1), 0);
  // The content is a good model; only the version, one above the newest that loads, is wrong.
  ASSERT_TRUE(content::WriteObjectModel("later.vob", testing::SampleModel(), 251));
  EXPECT_EQ(LoadObjectModel(node, "later.vob", 1), 0);
}

// Each case breaks one count or index of an otherwise good model.
TEST_F(ModelFileTest, CorruptModelsAreRefused) {
  // breakIt changes the model in memory before it is written, so the file is well formed apart
  // from the one bad value.
  struct Case {
    const char* what;
    std::function<void(ModelNode&)> breakIt;
  } cases[] = {
      {"point reference past the count", [](ModelNode& n) { n.triangles[1].points[2] = 5; }},
      {"mirrored reference past the count", [](ModelNode& n) { n.triangles[0].points[0] = POINT_MIRROR_BIT | 9; }},
      {"sub-node point reference", [](ModelNode& n) { n.subNodes[0].triangles[0].points[1] = 3; }},
      {"five levels of detail", [](ModelNode& n) { n.subNodes[1].lodCount = 5; }},
      {"colour column past the table", [](ModelNode& n) { n.triangles[0].colour = 2; }},
      {"no colour rows", [](ModelNode& n) { n.subNodes[0].colours = {}; }},
      {"mapping index of a colour", [](ModelNode& n) { n.colours.entries[1].mapping = 2; }},
      {"material index of a mapping", [](ModelNode& n) { n.mappings[1].material[0] = 2; }},
      {"negative mirrored material", [](ModelNode& n) { n.mappings[0].material[1] = -1; }},
      {"texture index of a material", [](ModelNode& n) { n.materials[1].texture = 2; }},
      {"texture orientation", [](ModelNode& n) { n.materials[0].orientation = 8; }},
      {"nesting too deep",
       [](ModelNode& n) {
         // The pointer moves down to the node just added. Each push_back grows the list inside
         // that node, not the list that holds it, so the pointer stays valid.
         ModelNode* at = &n;
         for (int i = 0; i < MODEL_MAX_DEPTH; ++i) {
           at->subNodes.push_back(testing::BareNode("deep"));
           at = &at->subNodes.back();
         }
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Every case starts from a fresh sample, so earlier damage can't be the cause of a refusal.
    ModelNode model = testing::SampleModel();
    k.breakIt(model);
    ASSERT_TRUE(content::WriteObjectModel("bad.vob", model, 250));
    // The log is emptied before the load, so the message looked for below must come from this
    // case.
    testing::WriteFileText("deb.log", "");
    ModelNode loaded;
    EXPECT_EQ(LoadObjectModel(loaded, "bad.vob", 1), 0);
    // A refused load must not leave a half-read model behind for the caller to use.
    EXPECT_TRUE(loaded.points.empty() && loaded.subNodes.empty() && loaded.triangles.empty());
    EXPECT_NE(testing::ReadFileText("deb.log").find("Corrupted file : bad.vob"), std::string::npos);
  }
}

// The other side of the nesting limit: MODEL_MAX_DEPTH - 1 levels below the root load, while
// CorruptModelsAreRefused adds one more and is turned down.
TEST_F(ModelFileTest, DeepButAllowedNestingLoads) {
  ModelNode model = testing::SampleModel();
  ModelNode* at = &model;
  for (int i = 0; i < MODEL_MAX_DEPTH - 1; ++i) {
    at->subNodes.push_back(testing::BareNode("deep"));
    at = &at->subNodes.back();
  }
  ASSERT_TRUE(content::WriteObjectModel("deep.vob", model, 250));
  ModelNode loaded;
  EXPECT_EQ(LoadObjectModel(loaded, "deep.vob", 1), 1);
}

TEST_F(ModelFileTest, TruncatedModelsAreRefused) {
  ASSERT_TRUE(content::WriteObjectModel("good.vob", testing::SampleModel(), 250));
  std::vector<uint8_t> bytes = testing::ReadFileBytes("good.vob");
  // Cuts inside the header fields, the colour table, the points, the
  // mappings, the part names and the last sub-node.
  for (size_t keep : {size_t{8 + 10}, size_t{8 + 60}, size_t{8 + 120}, bytes.size() / 2, bytes.size() - 300,
                      bytes.size() - 1}) {
    SCOPED_TRACE(keep);
    // Keeps the first bytes of a good file, so nothing in the cut file is wrong except that it
    // ends early. The longest cut lacks just one byte, which shows that even the last read is
    // checked.
    testing::WriteFileBytes("cut.vob", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
    ModelNode loaded;
    EXPECT_EQ(LoadObjectModel(loaded, "cut.vob", 1), 0);
  }
}

TEST_F(ModelFileTest, EmbeddedReaderMarksTheFileOnRefusal) {
  ModelNode model = testing::SampleModel();
  // Index 77 is far out of range; in CorruptModelsAreRefused 5 is already past the point count.
  model.triangles[0].points[0] = 77;
  ASSERT_TRUE(content::WriteObjectModel("bad.vob", model, 250));
  DataFile file;
  int version = 0;
  // Open fills in version from the file, and Read needs it because the layout of the part names
  // depends on it.
  ASSERT_TRUE(file.Open(nullptr, "bad.vob", "KWEOBJ", nullptr, &version, 250));
  ModelNode loaded;
  // The file is complete, so no read runs past its end. The overrun state checked below is
  // therefore set by the refusal itself.
  EXPECT_FALSE(loaded.Read(file, version, false, true));
  // The caller's own later reads see the failure too.
  EXPECT_TRUE(file.Overrun());
}

}  // namespace
}  // namespace qov
