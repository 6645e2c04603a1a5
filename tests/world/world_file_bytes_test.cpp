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
  b.I32(static_cast<int32_t>(entries.size()));
  for (const auto& e : entries) b.U16(e[0]).U8(e[1]).U8(e[2]);
  return b;
}

// A closed, reversible driving loop of three nodes without node tables, its
// start lists and one lightmap of 1 x 2 pixels.
Bytes TrackPathRecord() {
  Bytes b;
  b.I32(1 | 4 | 8).U8(1).U8(2).U8(3).U8(4).I32(3);
  const int32_t position[3][2] = {{0, 0}, {30 * M, 0}, {15 * M, 20 * M}};
  const float direction[3][2] = {{1, 0}, {-0.6f, 0.8f}, {-0.6f, -0.8f}};
  for (int k = 0; k < 3; ++k) {
    b.U8(0x10 + k).U8(0).U8(0).U8(0);
    b.I32(position[k][0]).I32(position[k][1]).I32(k * M / 2);
    b.F32(direction[k][0]).F32(direction[k][1]).F32(0);
    b.F32(-4).F32(4).F32(-6).F32(6);
    b.I32(100 + k);
    b.Append(k == 1 ? List({{1, 0x0F, 0}}) : List({})).Append(List({})).Append(List({}));
  }
  b.Append(List({{1, 0xFF, 0}})).Append(List({})).Append(List({}));
  b.I32(1).I32(1).I32(2);
  b.I32(0x11223344).I32(0x55667788);
  b.I32(1).I32(2).I32(3).I32(4);
  return b;
}

// The lighting lists: one scheme, one mesh object (the layout object), its
// first level holding data.
Bytes LightingLists() {
  Bytes b;
  b.I32(SCHEME_LIGHTING_IN_FILE | SCHEME_LIGHTING_HAS_DATA);
  b.I32(2).I32(11).I32(12);  // list A
  b.I32(0);                  // list B
  b.I32(1).I32(9).I32(13);   // list C: count, its value, entries
  for (int level = 1; level < 4; ++level) b.I32(0).I32(0).I32(0);
  b.F32(0.75f);
  return b;
}

// The world file; with `separate` the path and the lighting lists are in
// the lighting file.
Bytes WorldRecord(bool separate) {
  Bytes b;
  for (int i = 0; i < 12; ++i) b.F32(0.25f * static_cast<float>(i + 1));
  b.U16(1).U16(separate ? 1 : 0);
  b.Text("Hand loop", 16);
  if (!separate) b.Append(TrackPathRecord());
  b.U16(3).U16(5);
  b.I32(0x777);
  // Materials: one of version 250, a pattern of one row and one column.
  b.I32(1).Text("road", 16).Text("asphalt", 16).U8(200).U8(190).U8(180).U8(0);
  b.I32(1).I32(6).U8(64).U8(32).U8(0).U8(16);
  b.I32(1).U8(100).U8(110).U8(120).U8(1);
  b.I32(1).I32(M);
  b.U8(0).U8(255).U8(255).U8(255);
  b.I32(2).I32(5).I32(0x20).I32(0x00140403);
  // Light ratios, then one model of a kind without model data.
  b.F32(1.5f).F32(0.5f);
  b.I32(1).U8(7).U8(9).U8(8).U8(7).F32(1).F32(2).F32(3).F32(4).F32(5).U8(1).U8(0).U8(1).U8(2);
  // The skipped int, one light scheme of 96 bytes.
  b.I32(0x55);
  b.I32(1).Text("Noon", 16).Text("sky1", 16).Text("third", 16);
  b.U8(200).U8(100).U8(50).U8(1).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8);
  b.F32(0.3f).F32(0.9f).F32(1.25f).F32(2.0f).F32(0.5f).F32(7).F32(8).I32(9);
  b.U8(9).U8(8).U8(7).U8(6);
  // Two objects: a track camera, and a layout object without a model with
  // direction mask 1 and the four extra bytes (collision radius 40).
  b.I32(2);
  b.U8(10).U8(3).U16(0xFFFF).I32(5 * M).I32(-5 * M);
  b.I32(0).F32(6).F32(0.1f).F32(-0.2f).F32(2);
  b.U8(4).U8(0x81).U8(40).U8(0).U8(0).U8(0).U16(0x0001).I32(10 * M).I32(2 * M);
  b.F32(0.5f).F32(0).F32(0).F32(1).I32(LAYOUT_NO_MODEL).U16(-1).U8(0).U8(0);
  // Regions, start light colours, the two replaced ints, crowd density.
  b.I32(3).I32(0).I32(0).I32(10 * M).I32(0).I32(0).I32(10 * M);
  b.I32(1).I32(0).I32(1).I32(2).I32(7).F32(1.5f);
  for (int k = 0; k < 4; ++k) b.U8(10 * k + 1).U8(10 * k + 2).U8(10 * k + 3).U8(0);
  b.I32(5000).I32(2000);
  b.F32(0.25f);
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
