/*
 * Checks how track layouts travel between three forms: the 8-byte file record, the placed object
 * in the world, and the .lyt file on disk. Conversions are tested first without files, then adding
 * objects to a world with its refusals and size limit, then loading and saving whole files, and
 * last damaged input. The functions that add, load and save take no world argument and work
 * through globals, so the fixture points CurrentWorld at a fresh test world and clears the layout
 * source and name before each test.
 */
#include "world/layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/data_file.h"
#include "platform/files.h"
#include "tests/support/mutate.h"
#include "tests/world/world_fixture.h"
#include "world/layout_object.h"
#include "world/track_queries.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

using testing::M;

class LayoutTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    testing::BuildTestWorld(world);
    CurrentWorld = &world;
    // In this mode objects keep the height given by their record and need no ground beneath them;
    // the ground tests switch to mode 0 themselves.
    SetWorldRunMode(2);
    LayoutSource = 0;
    LayoutName[0] = 0;
    // The tests write lesson files straight into data/lesson and expect saves to land in
    // data/layout, so both folders must exist first.
    MakeDirectories("data/layout");
    MakeDirectories("data/lesson");
  }
  // Layout objects sit together at the end of the world's object list in the order they were
  // added. With four of them, Added(0) is the fourth from last and Added(3) the last.
  const LayoutObject& Added(int k) const {
    return *static_cast<const LayoutObject*>(world.objects[world.objectCount - world.layoutObjectCount + k]);
  }
  TrackWorld world;
};

LayoutRecord Record(int16_t x, int16_t y, int8_t z, uint8_t flags, uint8_t index, uint8_t heading) {
  LayoutRecord r;
  r.x = x;
  r.y = y;
  r.z = z;
  r.flags = flags;
  r.index = index;
  r.heading = heading;
  return r;
}

// Bit 7 marks a marker, the width code starts at bit 2 and the index fills the low two bits:
// Marker(8, 3) is 0x80 + 32 + 3 = 0xA3. An index above 3 would spill into the width, and a width
// above 31 into bit 7.
uint8_t Marker(int width, int index) { return static_cast<uint8_t>(0x80 | width << 2 | index); }

TEST_F(LayoutTest, RecordsPackAndUnpack) {
  FixedVector p;
  float heading = 1;
  UnpackLayoutRecord(Record(-56, 80, -4, 0, 1, 128), p, heading);
  // X and Y count 1/16 m and Z counts 1/4 m, while world positions use 65536 to the metre; hence
  // the factors 4096 and 16384.
  EXPECT_EQ(p, (FixedVector{-56 * 4096, 80 * 4096, -4 * 16384})) << "negative coordinates shift without overflow";
  EXPECT_FLOAT_EQ(heading, 0.0f) << "byte 128 is heading 0";

  LayoutObject o(static_cast<int32_t>(-3.5 * M), 10 * M);
  o.height = 2.5f;
  o.modelIndex = 1;
  o.objectFlags = 0;
  const struct {
    float heading;
    uint8_t byte;
  } headings[] = {{0, 128}, {static_cast<float>(M_PI), 0}, {static_cast<float>(-M_PI), 0}, {static_cast<float>(M_PI / 2), 192}};
  // A full turn is 256 steps with heading 0 at 128, so a quarter turn gives 128 + 64 = 192. Plus
  // pi reaches 256 and wraps to 0, the same byte as minus pi.
  for (const auto& h : headings) {
    o.heading = h.heading;
    EXPECT_EQ(PackLayoutObject(o).heading, h.byte) << h.heading;
  }
  LayoutRecord r = PackLayoutObject(o);
  EXPECT_EQ(r.x, -56);
  EXPECT_EQ(r.y, 160);
  EXPECT_EQ(r.z, 10) << "2.5 m in quarter metres";
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(r.index, 1);

  // Markers carry their width code and index in the flags, no model.
  o.objectFlags = LAYOUT_NO_MODEL | LAYOUT_CHECK_LINE;
  o.markerWidth = 5;
  o.markerIndex = 2;
  o.modelIndex = -1;
  r = PackLayoutObject(o);
  EXPECT_EQ(r.flags, Marker(5, 2));
  // A marker's model index of -1 is written as 0.
  EXPECT_EQ(r.index, 0);

  // Files before version 246: Z in 1/16 m as an int16, no flags.
  std::vector<uint8_t> old = testing::HeaderBytes("QOVLYT", 245, {0x10, 0, 0xF0, 0xFF, 40, 0, 2, 64});
  DataFile file;
  int header = 0, version = 0;
  ASSERT_TRUE(file.OpenImage(old.data(), old.size(), "QOVLYT", &header, &version, 250));
  ReadLayoutObject(file, r, version);
  // The old Z of 40 sixteenths is 2.5 m, which becomes 10 quarter metres in the current record,
  // and the absent flags read as 0.
  EXPECT_EQ(r, Record(16, -16, 10, 0, 2, 64));
  UnpackLayoutRecord(r, p, heading);
  EXPECT_EQ(p.z, static_cast<int32_t>(2.5 * M));
}

TEST_F(LayoutTest, AddingObjectsAndMarkers) {
  int bodies = 0;
  const int pathEntries = world.configs[0].path.startLists[0].Count();
  EXPECT_EQ(AddLayoutObject(Record(10, 20, 4, 0, 1, 100), false, false, &bodies), 1);
  EXPECT_EQ(bodies, 1) << "the pot's model is a movable body";
  const LayoutObject& pot = Added(0);
  EXPECT_EQ(pot.modelIndex, 1);
  EXPECT_EQ(pot.x, 10 * 4096);
  EXPECT_FLOAT_EQ(pot.height, 1.0f);
  EXPECT_GT(pot.sphereRadius, 0) << "built when added";
  // Seen from every slot of every table in use.
  ASSERT_EQ(world.configs[0].path.startLists[0].Count(), pathEntries + 1);
  EXPECT_EQ(world.configs[0].path.startLists[0].entries.back(), (CountedEntry{static_cast<uint16_t>(world.objectCount - 1), 255, 0}));
  EXPECT_EQ(world.configs[0].path.startLists[2].Count(), 0) << "an empty list stays empty";

  const struct {
    const char* name;
    LayoutRecord record;
    int added;
  } cases[] = {
      {"not a layout model", Record(0, 0, 0, 0, 0, 0), 0},
      {"no such model", Record(0, 0, 0, 0, 3, 0), 0},
      {"finish line", Record(0, 40, 0, Marker(8, 0), 0, 0), 1},
      {"second finish line", Record(0, 80, 0, Marker(4, 0), 0, 0), 0},
      {"split 3", Record(0, 120, 0, Marker(8, 3), 0, 0), 1},
      {"start position (width 0, index 2)", Record(0, 160, 0, Marker(0, 2), 0, 0), 1},
      {"second start", Record(0, 200, 0, Marker(0, 0), 0, 0), 0},
  };
  // The cases share one world, so their order matters: the second finish line and second start are
  // refused because the first ones are already in place, even though their width or index differs.
  for (const auto& c : cases) EXPECT_EQ(AddLayoutObject(c.record, false, false, &bodies), c.added) << c.name;
  ASSERT_EQ(world.layoutObjectCount, 4);
  // A model gives kind 0 and a start position 1. The finish line with index 0 gives 2 and the
  // split with index 3 gives 5.
  EXPECT_EQ(GetLayoutMarkerKind(Added(0)), 0);
  EXPECT_EQ(GetLayoutMarkerKind(Added(1)), 2);
  EXPECT_EQ(GetLayoutMarkerKind(Added(2)), 5);
  EXPECT_EQ(GetLayoutMarkerKind(Added(3)), 1);
  EXPECT_TRUE(LayoutHasStartPosition());
  EXPECT_FALSE(LayoutHasMarkerKind(3));

  // With graphics the object stands on the ground under it, tilted with it.
  SetWorldRunMode(0);
  EXPECT_EQ(AddLayoutObject(Record(0, 0, 0, 0, 1, 128), false, false, &bodies), 0) << "no ground";
  UseWorldProbe([](const FixedVector& point, const FixedVector&, ContactTrace& trace) {
    trace.hit = {point.x, point.y, 3 * M};
    trace.normal[0] = 0.0f;
    trace.normal[1] = -0.5f;
    trace.normal[2] = 0.8660254f;
    trace.fraction = 1;
    return true;
  });
  ASSERT_EQ(AddLayoutObject(Record(0, 0, 12, 0, 1, 128), false, false, &bodies), 1);
  const LayoutObject& tilted = Added(4);
  EXPECT_FLOAT_EQ(tilted.height, 3.0f);
  EXPECT_NEAR(tilted.pitch, 0.5236f, 1e-4f) << "30 degrees nose up on a slope rising ahead";
  EXPECT_NEAR(tilted.roll, 0.0f, 1e-6f);
}

TEST_F(LayoutTest, LayoutLimit) {
  int bodies = 0;
  for (int i = 0; i < MAX_LAYOUT_OBJECTS; ++i) {
    ASSERT_EQ(AddLayoutObject(Record(static_cast<int16_t>(i), 0, 0, 0, 1, 0), false, false, &bodies), 1) << i;
  }
  // A full table turns the next record away with 0 and leaves the count as it was.
  EXPECT_EQ(AddLayoutObject(Record(0, 5, 0, 0, 1, 0), false, false, &bodies), 0);
  EXPECT_EQ(world.layoutObjectCount, MAX_LAYOUT_OBJECTS);
}

TEST_F(LayoutTest, HandWrittenFileLoadsAndSavesBackTheSameBytes) {
  const LayoutRecord records[] = {
      Record(100, -50, 2, 0, 1, 37),    Record(-20, 300, -3, 0, 1, 255), Record(0, 40, 0, Marker(8, 0), 0, 128),
      Record(12, 90, 1, Marker(6, 1), 0, 64), Record(5, 5, 0, Marker(0, 0), 0, 200),
  };
  // Written out by hand: count, race length, a spare byte, then X, Y (1/16
  // m), Z (1/4 m), flags, model index and heading of each record.
  testing::Bytes body;
  body.U16(5).U8(3).U8(0);
  // Negative coordinates go out as two's complement, so they must come back signed on loading.
  for (const LayoutRecord& r : records) body.U16(r.x).U16(r.y).U8(r.z).U8(r.flags).U8(r.index).U8(r.heading);
  testing::WriteFileBytes("data/lesson/lap.lyt", testing::HeaderBytes("QOVLYT", 250, body.data));
  ASSERT_EQ(LoadLessonLayout("lap"), 1);
  EXPECT_EQ(LayoutSource, 2);
  EXPECT_STREQ(LayoutName, "lap");
  EXPECT_EQ(WorldRaceLength(), 3);
  ASSERT_EQ(world.layoutObjectCount, 5);
  // Packing each loaded object must give back its exact record, which also shows that file order
  // is kept.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(PackLayoutObject(Added(k)), records[k]) << k;
  EXPECT_EQ(Added(1).x, -20 * 4096);
  EXPECT_EQ(Added(1).y, 300 * 4096);
  EXPECT_FLOAT_EQ(Added(1).height, -0.75f);
  EXPECT_FLOAT_EQ(Added(1).heading, static_cast<float>(255 * 2 * M_PI / 256 - M_PI));
  EXPECT_EQ(Added(2).markerWidth, 8);
  EXPECT_EQ(Added(3).markerIndex, 1);

  ASSERT_TRUE(SaveLayout("lap", nullptr));
  // The source is 2 after loading a lesson, 1 after saving to the layout folder, and 0 once a load
  // fails, which also clears the name.
  EXPECT_EQ(LayoutSource, 1);
  EXPECT_EQ(testing::ReadFileBytes("data/layout/lap.lyt"), testing::ReadFileBytes("data/lesson/lap.lyt"));

  EXPECT_EQ(LoadLessonLayout("missing"), 0);
  EXPECT_EQ(LayoutSource, 0);
  EXPECT_STREQ(LayoutName, "");
}

TEST_F(LayoutTest, LayoutNamesStayInTheirFolder) {
  ASSERT_TRUE(SaveLayout("../../evil", nullptr));
  EXPECT_TRUE(PathExists("data/layout/evil.lyt"));
  EXPECT_FALSE(PathExists("evil.lyt"));
  EXPECT_FALSE(PathExists("../evil.lyt"));
  EXPECT_STREQ(LayoutName, "evil");
  // The file saved above lies at the end of this path, so a load that followed the folders would
  // find it and return 1.
  EXPECT_EQ(LoadLessonLayout("..\\..\\data\\layout\\evil"), 0) << "no way out of the lesson folder";
}

TEST_F(LayoutTest, MutatedLayoutBodiesStayInBounds) {
  // The body starts with a count of 6, race length 2 and the spare byte. Six records of 8 bytes
  // follow, all using model 1 except that the fourth carries marker flags.
  std::vector<uint8_t> body = {6, 0, 2, 0};
  for (int i = 0; i < 6; ++i) {
    for (uint8_t b : {static_cast<uint8_t>(i * 10), uint8_t{0}, uint8_t{20}, uint8_t{0}, uint8_t{4},
                      static_cast<uint8_t>(i == 3 ? Marker(4, 1) : 0), uint8_t{1}, uint8_t{90}}) {
      body.push_back(b);
    }
  }
  std::vector<uint8_t> seed = testing::HeaderBytes("QOVLYT", 250, body);
  testing::RunMutations(
      seed, 2000,
      [this](const std::vector<uint8_t>& bytes) {
        DataFile file;
        int header = 0, version = 0;
        // A mutation that spoils the header ends its run here; the others go on to the record
        // reader.
        if (!file.OpenImage(bytes.data(), bytes.size(), "QOVLYT", &header, &version, 250)) return;
        std::vector<LayoutRecord> records;
        ReadLayoutObjects(file, version, true, true, &records);
        // One world serves all the runs, so the limit has to hold across repeated loads and
        // whatever count a mutated body claims.
        EXPECT_LE(world.layoutObjectCount, MAX_LAYOUT_OBJECTS);
      },
      8);
}

}  // namespace
}  // namespace qov
