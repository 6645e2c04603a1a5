#include "graphics/model_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/data_file.h"
#include "platform/files.h"
#include "tests/graphics/model_fixture.h"
#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"
#include "tools/content/vehicle_models_writer.h"

namespace qov {
namespace {

using testing::M;

class ModelFileTest : public testing::InTempDir {
 protected:
  void SetUp() override { strcpy(ModelCarCode, "VZA"); }
  void TearDown() override { memset(ModelCarCode, 0, sizeof ModelCarCode); }
};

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
    EXPECT_EQ(0, memcmp(a.triangles[i].points, b.triangles[i].points, sizeof a.triangles[i].points));
    EXPECT_EQ(a.triangles[i].lod, b.triangles[i].lod);
    EXPECT_EQ(a.triangles[i].colour, b.triangles[i].colour);
  }
  ASSERT_EQ(a.colours.entries.size(), b.colours.entries.size());
  for (size_t i = 0; i < a.colours.entries.size(); ++i) {
    EXPECT_EQ(a.colours.entries[i].colour, b.colours.entries[i].colour);
    EXPECT_EQ(0, memcmp(a.colours.entries[i].name, b.colours.entries[i].name, 10));
    EXPECT_EQ(a.colours.entries[i].mapping, b.colours.entries[i].mapping);
  }
  ASSERT_EQ(a.mappings.size(), b.mappings.size());
  for (size_t i = 0; i < a.mappings.size(); ++i) {
    EXPECT_STREQ(a.mappings[i].name, b.mappings[i].name);
    EXPECT_EQ(a.mappings[i].u1, b.mappings[i].u1);
    EXPECT_EQ(a.mappings[i].material[1], b.mappings[i].material[1]);
  }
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
    ASSERT_EQ(LoadObjectModel(loaded, "data\\veh\\VZ.vob", 0), 1);
    ExpectSameGeometry(written, loaded);
    EXPECT_STREQ(loaded.partNames[0], "main");
    // Before 249 only the root's first part is named, and the sub-nodes
    // follow the mappings directly.
    EXPECT_STREQ(loaded.partNames[1], version >= 249 ? "spoiler" : "");
    EXPECT_STREQ(loaded.subNodes[1].name, "mirror");
  }
}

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
  testing::WriteFileBytes("magic.vob", testing::HeaderBytes("KWWORL", 250, {1, 2, 3}));
  EXPECT_EQ(LoadObjectModel(node, "magic.vob", 1), 0);
  ASSERT_TRUE(content::WriteObjectModel("later.vob", testing::SampleModel(), 251));
  EXPECT_EQ(LoadObjectModel(node, "later.vob", 1), 0);
}

// Each case breaks one count or index of an otherwise good model.
TEST_F(ModelFileTest, CorruptModelsAreRefused) {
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
         ModelNode* at = &n;
         for (int i = 0; i < MODEL_MAX_DEPTH; ++i) {
           at->subNodes.push_back(testing::BareNode("deep"));
           at = &at->subNodes.back();
         }
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ModelNode model = testing::SampleModel();
    k.breakIt(model);
    ASSERT_TRUE(content::WriteObjectModel("bad.vob", model, 250));
    testing::WriteFileText("deb.log", "");
    ModelNode loaded;
    EXPECT_EQ(LoadObjectModel(loaded, "bad.vob", 1), 0);
    EXPECT_TRUE(loaded.points.empty() && loaded.subNodes.empty() && loaded.triangles.empty());
    EXPECT_NE(testing::ReadFileText("deb.log").find("Corrupted file : bad.vob"), std::string::npos);
  }
}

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
    testing::WriteFileBytes("cut.vob", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
    ModelNode loaded;
    EXPECT_EQ(LoadObjectModel(loaded, "cut.vob", 1), 0);
  }
}

TEST_F(ModelFileTest, EmbeddedReaderMarksTheFileOnRefusal) {
  ModelNode model = testing::SampleModel();
  model.triangles[0].points[0] = 77;
  ASSERT_TRUE(content::WriteObjectModel("bad.vob", model, 250));
  DataFile file;
  int version = 0;
  ASSERT_TRUE(file.Open(nullptr, "bad.vob", "KWEOBJ", nullptr, &version, 250));
  ModelNode loaded;
  EXPECT_FALSE(loaded.Read(file, version, false, true));
  // The caller's own later reads see the failure too.
  EXPECT_TRUE(file.Overrun());
}

TEST_F(ModelFileTest, MutatedModelsNeverReadOutOfBounds) {
  ASSERT_TRUE(content::WriteObjectModel("good.vob", testing::SampleModel(), 250));
  std::vector<uint8_t> seed = testing::ReadFileBytes("good.vob");
  int accepted = 0;
  testing::RunMutations(
      seed, 3000,
      [&](const std::vector<uint8_t>& data) {
        DataFile file;
        int version = 0;
        if (!file.OpenImage(data.data(), data.size(), "KWEOBJ", nullptr, &version, 250)) return;
        ModelNode node;
        if (node.Read(file, version, true, true)) ++accepted;
      },
      8);
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace qov
