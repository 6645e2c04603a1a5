// The world file and its lighting file written out byte by byte from their
// layout, not by the content builder's writers, so that a layout mistake
// shared by a writer and the reader cannot pass unseen.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_dir.h"
#include "tests/world/world_fixture.h"
#include "world/layout_object.h"
#include "world/mesh_world_object.h"
#include "world/track_world.h"

namespace qov {
namespace {

using testing::Bytes;
using testing::M;

class WorldFileBytesTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    MakeDirectories("data/wld");
  }
};

// A counted array of 4-byte entries (object index, mask, one byte).
Bytes List(std::initializer_list<std::array<int, 3>> entries) {
  Bytes b;
  b.Int(static_cast<int32_t>(entries.size()));
  for (const auto& e : entries) b.Short(e[0]).Byte(e[1]).Byte(e[2]);
  return b;
}

// A closed, reversible driving loop of three nodes without node tables, its
// start lists and one lightmap of 1 x 2 pixels.
Bytes TrackPathRecord() {
  Bytes b;
  b.Int(1 | 4 | 8).Byte(1).Byte(2).Byte(3).Byte(4).Int(3);
  const int32_t position[3][2] = {{0, 0}, {30 * M, 0}, {15 * M, 20 * M}};
  const float direction[3][2] = {{1, 0}, {-0.6f, 0.8f}, {-0.6f, -0.8f}};
  for (int k = 0; k < 3; ++k) {
    b.Byte(0x10 + k).Byte(0).Byte(0).Byte(0);
    b.Int(position[k][0]).Int(position[k][1]).Int(k * M / 2);
    b.Float(direction[k][0]).Float(direction[k][1]).Float(0);
    b.Float(-4).Float(4).Float(-6).Float(6);
    b.Int(100 + k);
    b.Append(k == 1 ? List({{1, 0x0F, 0}}) : List({})).Append(List({})).Append(List({}));
  }
  b.Append(List({{1, 0xFF, 0}})).Append(List({})).Append(List({}));
  b.Int(1).Int(1).Int(2);
  b.Int(0x11223344).Int(0x55667788);
  b.Int(1).Int(2).Int(3).Int(4);
  return b;
}

// The lighting lists: one scheme, one mesh object (the layout object), its
// first level holding data.
Bytes LightingLists() {
  Bytes b;
  b.Int(SCHEME_LIGHTING_IN_FILE | SCHEME_LIGHTING_HAS_DATA);
  b.Int(2).Int(11).Int(12);  // list A
  b.Int(0);                  // list B
  b.Int(1).Int(9).Int(13);   // list C: count, its value, entries
  for (int level = 1; level < 4; ++level) b.Int(0).Int(0).Int(0);
  b.Float(0.75f);
  return b;
}

// The world file; with `separate` the path and the lighting lists are in
// the lighting file.
Bytes WorldRecord(bool separate) {
  Bytes b;
  for (int i = 0; i < 12; ++i) b.Float(0.25f * static_cast<float>(i + 1));
  b.Short(1).Short(separate ? 1 : 0);
  b.Raw("Hand loop", 16);
  if (!separate) b.Append(TrackPathRecord());
  b.Short(3).Short(5);
  b.Int(0x777);
  // Materials: one of version 250, a pattern of one row and one column.
  b.Int(1).Raw("road", 16).Raw("asphalt", 16).Byte(200).Byte(190).Byte(180).Byte(0);
  b.Int(1).Int(6).Byte(64).Byte(32).Byte(0).Byte(16);
  b.Int(1).Byte(100).Byte(110).Byte(120).Byte(1);
  b.Int(1).Int(M);
  b.Byte(0).Byte(255).Byte(255).Byte(255);
  b.Int(2).Int(5).Int(0x20).Int(0x00140403);
  // Light ratios, then one model of a kind without model data.
  b.Float(1.5f).Float(0.5f);
  b.Int(1).Byte(7).Byte(9).Byte(8).Byte(7).Float(1).Float(2).Float(3).Float(4).Float(5).Byte(1).Byte(0).Byte(1).Byte(2);
  // The skipped int, one light scheme of 96 bytes.
  b.Int(0x55);
  b.Int(1).Raw("Noon", 16).Raw("sky1", 16).Raw("third", 16);
  b.Byte(200).Byte(100).Byte(50).Byte(1).Byte(1).Byte(2).Byte(3).Byte(4).Byte(5).Byte(6).Byte(7).Byte(8);
  b.Float(0.3f).Float(0.9f).Float(1.25f).Float(2.0f).Float(0.5f).Float(7).Float(8).Int(9);
  b.Byte(9).Byte(8).Byte(7).Byte(6);
  // Two objects: a track camera, and a layout object without a model with
  // direction mask 1 and the four extra bytes (collision radius 40).
  b.Int(2);
  b.Byte(10).Byte(3).Short(0xFFFF).Int(5 * M).Int(-5 * M);
  b.Int(0).Float(6).Float(0.1f).Float(-0.2f).Float(2);
  b.Byte(4).Byte(0x81).Byte(40).Byte(0).Byte(0).Byte(0).Short(0x0001).Int(10 * M).Int(2 * M);
  b.Float(0.5f).Float(0).Float(0).Float(1).Int(LAYOUT_NO_MODEL).Short(-1).Byte(0).Byte(0);
  // Regions, start light colours, the two replaced ints, crowd density.
  b.Int(3).Int(0).Int(0).Int(10 * M).Int(0).Int(0).Int(10 * M);
  b.Int(1).Int(0).Int(1).Int(2).Int(7).Float(1.5f);
  for (int k = 0; k < 4; ++k) b.Byte(10 * k + 1).Byte(10 * k + 2).Byte(10 * k + 3).Byte(0);
  b.Int(5000).Int(2000);
  b.Float(0.25f);
  if (!separate) b.Append(LightingLists());
  return b;
}

void ExpectHandWorld(const TrackWorld& w) {
  EXPECT_EQ(w.fileVersion, 250);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w.materialValues[i], 0.25f * static_cast<float>(i + 1)) << i;
  for (int i = 12; i < 17; ++i) EXPECT_EQ(w.materialValues[i], 0.25f) << i;

  ASSERT_EQ(w.configCount, 1);
  const TrackConfiguration& c = w.configs[0];
  EXPECT_STREQ(c.name, "Hand loop");
  EXPECT_EQ(c.shiftFactorA, 3);
  EXPECT_EQ(c.shiftFactorB, 5);
  const TrackPath& p = c.path;
  EXPECT_EQ(p.pathFlags, 13);
  EXPECT_EQ(p.pathBytes[0], 1);
  EXPECT_EQ(p.pathBytes[3], 4);
  ASSERT_EQ(p.nodeCount, 3);
  EXPECT_EQ(p.nodes[1].nodeFlags, 0x11);
  EXPECT_EQ(p.nodes[1].position, (FixedVector{30 * M, 0, M / 2}));
  EXPECT_EQ(p.nodes[2].direction.x, -0.6f);
  EXPECT_EQ(p.nodes[2].direction.y, -0.8f);
  EXPECT_EQ(p.nodes[0].leftLimit, -4.0f);
  EXPECT_EQ(p.nodes[0].outerRight, 6.0f);
  EXPECT_EQ(p.nodes[2].nodeIndex, 102);
  ASSERT_EQ(p.nodes[1].changeLists[0].Count(), 1);
  EXPECT_EQ(p.nodes[1].changeLists[0].entries[0].key, 1);
  EXPECT_EQ(p.nodes[1].changeLists[0].entries[0].mask, 0x0F);
  EXPECT_EQ(p.nodes[0].changeLists[0].Count(), 0);
  ASSERT_EQ(p.startLists[0].Count(), 1);
  EXPECT_EQ(p.startLists[0].entries[0].mask, 0xFF);
  ASSERT_EQ(p.lightmapCount, 1);
  EXPECT_EQ(p.lightmaps[0].width, 1);
  EXPECT_EQ(p.lightmaps[0].height, 2);
  EXPECT_EQ(p.lightmaps[0].pixels, (std::vector<uint32_t>{0x11223344u, 0x55667788u}));
  EXPECT_EQ(p.lightmaps[0].pixelData, (std::vector<uint64_t>{0x0000000200000001ull, 0x0000000400000003ull}));

  EXPECT_EQ(w.materialHeader, 0x777);
  ASSERT_EQ(w.materials.Count(), 1);
  const WorldMaterial& m = w.materials.entries[0];
  EXPECT_STREQ(std::string(m.name, 16).c_str(), "road");
  EXPECT_STREQ(std::string(m.textureName, 16).c_str(), "asphalt");
  EXPECT_EQ(m.pictureColour, (Colour{200, 190, 180, 0}));
  EXPECT_EQ(m.patternRows, 1);
  EXPECT_EQ(m.tilingValue, 6);
  EXPECT_EQ(m.textureBytes[1], 32);
  EXPECT_EQ(m.textureBytes[3], 16);
  EXPECT_EQ(m.palette, (std::vector<Colour>{{100, 110, 120, 1}}));
  EXPECT_EQ(m.columnEdges, (std::vector<int32_t>{M}));
  EXPECT_EQ(m.cellIndices, (std::vector<uint8_t>{0, 255, 255, 255}));
  EXPECT_EQ(m.surfaceKind, 2);
  EXPECT_EQ(m.textureOrientation, 5);
  EXPECT_EQ(m.flags, 0x20);
  EXPECT_EQ(m.bumpWord, 0x00140403);

  EXPECT_EQ(w.lightRatioA, 1.5f);
  EXPECT_EQ(w.lightRatioB, 0.5f);
  ASSERT_EQ(w.modelCount, 1);
  const WorldModel& model = w.models[0];
  EXPECT_EQ(model.kind, 7);
  EXPECT_EQ(model.kindBytes[0], 9);
  EXPECT_EQ(model.kindBytes[2], 7);
  EXPECT_EQ(model.scale, 1.0f);
  EXPECT_EQ(model.stiffness, 2.0f);
  EXPECT_EQ(model.friction, 3.0f);
  EXPECT_EQ(model.damping, 4.0f);
  EXPECT_EQ(model.density, 5.0f);
  EXPECT_EQ(model.flagBytes[MODEL_PHYSICS_MODE_BYTE], 0);
  EXPECT_EQ(model.flagBytes[MODEL_LAYOUT_BYTE], 1);
  EXPECT_EQ(model.flagBytes[3], 2);

  ASSERT_EQ(w.lightSchemeCount, 1);
  const LightScheme& s = w.lightSchemes[0];
  EXPECT_STREQ(std::string(s.name, 16).c_str(), "Noon");
  EXPECT_STREQ(std::string(s.skyName, 16).c_str(), "sky1");
  EXPECT_STREQ(std::string(s.thirdName, 16).c_str(), "third");
  EXPECT_EQ(s.sunColour, (Colour{200, 100, 50, 1}));
  EXPECT_EQ(s.secondColour, (Colour{1, 2, 3, 4}));
  EXPECT_EQ(s.ambientColour, (Colour{5, 6, 7, 8}));
  EXPECT_EQ(s.ambientLevel, 0.3f);
  EXPECT_EQ(s.sunLevel, 0.9f);
  EXPECT_EQ(s.lightValue, 1.25f);
  EXPECT_EQ(s.sunHeading, 2.0f);
  EXPECT_EQ(s.sunPitch, 0.5f);
  EXPECT_EQ(s.keptFloats[1], 8.0f);
  EXPECT_EQ(s.keptInt, 9);
  EXPECT_EQ(s.lastColour, (Colour{9, 8, 7, 6}));

  ASSERT_EQ(w.objectCount, 2);
  ASSERT_EQ(w.objects[0]->GetType(), WOT_CAMERA);
  const auto& camera = *static_cast<const TrackCameraObject*>(w.objects[0]);
  EXPECT_EQ(camera.x, 5 * M);
  EXPECT_EQ(camera.y, -5 * M);
  EXPECT_EQ(camera.configMask, 0xFFFF);
  EXPECT_EQ(camera.directionMask, 3);
  EXPECT_EQ(camera.collisionRadius, 0);
  EXPECT_EQ(camera.height, 6.0f);
  EXPECT_EQ(camera.heading, 0.1f);
  EXPECT_EQ(camera.pitch, -0.2f);
  EXPECT_EQ(camera.zoom, 2.0f);
  EXPECT_EQ(camera.farDistance, 100.0f) << "not in a record without zoom by distance";
  ASSERT_EQ(w.objects[1]->GetType(), WOT_LAYOUT);
  const auto& layout = *static_cast<const LayoutObject*>(w.objects[1]);
  EXPECT_EQ(layout.x, 10 * M);
  EXPECT_EQ(layout.configMask, 1);
  EXPECT_EQ(layout.directionMask, 1);
  EXPECT_EQ(layout.collisionRadius, 40);
  EXPECT_EQ(layout.heading, 0.5f);
  EXPECT_EQ(layout.height, 1.0f);
  EXPECT_EQ(layout.objectFlags & LAYOUT_NO_MODEL, LAYOUT_NO_MODEL);
  EXPECT_EQ(layout.modelIndex, -1);
  ASSERT_EQ(layout.schemeLighting.size(), 1u);
  const SchemeLighting& lit = layout.schemeLighting[0];
  EXPECT_EQ(lit.lightFlags, SCHEME_LIGHTING_IN_FILE | SCHEME_LIGHTING_HAS_DATA);
  EXPECT_EQ(lit.lightValue, 0.75f);
  ASSERT_EQ(lit.levelLighting.size(), 4u);
  EXPECT_EQ(lit.levelLighting[0].listA, (std::vector<uint32_t>{11, 12}));
  EXPECT_TRUE(lit.levelLighting[0].listB.empty());
  EXPECT_EQ(lit.levelLighting[0].valueC, 9);
  EXPECT_EQ(lit.levelLighting[0].listC, (std::vector<uint32_t>{13}));
  EXPECT_TRUE(lit.levelLighting[3].listA.empty());

  ASSERT_EQ(w.regionPointCount, 3);
  EXPECT_EQ(w.regionPoints[1].x, 10 * M);
  EXPECT_EQ(w.regionPoints[2].y, 10 * M);
  ASSERT_EQ(w.regionTriangleCount, 1);
  EXPECT_EQ(w.regionTriangles[0].points[2], 2);
  EXPECT_EQ(w.regionTriangles[0].regionId, 7);
  EXPECT_EQ(w.regionTriangles[0].baseHeight, 1.5f);
  // Flags bit 0 set on each; once the start objects are collected the
  // second and third red lights take the first one's colours.
  EXPECT_EQ(w.startLights[0].onColour, (Colour{1, 2, 3, 1}));
  EXPECT_EQ(w.startLights[1].onColour, (Colour{1, 2, 3, 1}));
  EXPECT_EQ(w.startLights[2].onColour, (Colour{1, 2, 3, 1}));
  EXPECT_EQ(w.startLights[3].onColour, (Colour{31, 32, 33, 1}));
  EXPECT_EQ(w.startLightDelay, 3000);
  EXPECT_EQ(w.startLightInterval, 1000);
  EXPECT_EQ(w.crowdDensity, 0.25f);
}

TEST_F(WorldFileBytesTest, WorldFileReadsFieldByField) {
  testing::WriteFileBytes("data/wld/DQ9.wld", testing::HeaderBytes("KWWORL", 250, WorldRecord(false).data));
  TrackWorld world;
  ASSERT_EQ(testing::LoadWorld(world, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_DONE)
      << (Messages().empty() ? "" : Messages().back());
  ExpectHandWorld(world);
}

TEST_F(WorldFileBytesTest, LightingFileHoldsThePathsAndTheLists) {
  testing::WriteFileBytes("data/wld/DQ9.wld", testing::HeaderBytes("KWWORL", 250, WorldRecord(true).data));
  Bytes lighting;
  lighting.Append(TrackPathRecord()).Append(LightingLists());
  // The lighting file's own version is not otherwise used.
  testing::WriteFileBytes("data/wld/DQ.lgh", testing::HeaderBytes("KWLGHT", 249, lighting.data));
  TrackWorld world;
  ASSERT_EQ(testing::LoadWorld(world, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_DONE)
      << (Messages().empty() ? "" : Messages().back());
  ExpectHandWorld(world);
}

}  // namespace
}  // namespace qov
