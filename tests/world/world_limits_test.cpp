// What a world file cannot make the loader do: work without end, allocate
// far beyond its own size, or hand values that are not numbers to the
// arithmetic of the race.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/data_file.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"
#include "tests/world/allocation_meter.h"
#include "tests/world/world_fixture.h"
#include "tools/content/track_builder.h"
#include "world/layout_object.h"
#include "world/track_world.h"

namespace qov {
namespace {

using testing::FloatBytes;
using testing::Int32Bytes;
using testing::Join;
using testing::M;

class WorldLimitsTest : public testing::WorldTest {};

// A material whose pattern claims a huge number of rows but holds no
// columns, so that its cells take no bytes at all.
WorldMaterial RowsWithoutColumns(int32_t rows) {
  WorldMaterial m;
  snprintf(m.name, sizeof m.name, "rows");
  m.patternRows = rows;
  return m;
}

// A picture is at most 4096 rows high, and so is a pattern laid over one.
TEST_F(WorldLimitsTest, PatternRowsAreBoundedByAPicture) {
  struct Row {
    int32_t rows;
    int materials;
    bool loads;
  } rows[] = {
      {4096, 3, true},
      {4097, 1, false},
      {0x7FFFFFFF, 100, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rows);
    TrackWorld in;
    testing::BuildTestWorld(in);
    for (int i = 0; i < r.materials; ++i) in.materials.entries.push_back(RowsWithoutColumns(r.rows));
    testing::WriteTestWorld(in);
    ClearMessages();
    TrackWorld out;
    int result = testing::LoadWorld(out, testing::TEST_CONFIG, testing::TEST_TRACK);
    if (r.loads) {
      ASSERT_EQ(result, WORLD_LOAD_DONE);
      // No cells: the pattern adds no colour.
      const WorldMaterial& m = out.materials.entries.back();
      EXPECT_EQ(m.patternRows, r.rows);
      EXPECT_EQ(m.patternColour, (Colour{0, 0, 0, 0}));
    } else {
      EXPECT_EQ(result, WORLD_LOAD_FAILED);
      EXPECT_TRUE(Shown("WLD : BAD FILE : materials")) << (Messages().empty() ? "" : Messages().back());
    }
  }
}

// 256 light schemes and 16015 mesh objects promise a lighting record for
// every pair, and the lighting file holds none: the load must see that
// before it allocates room for them (128 MB of empty records).
TEST_F(WorldLimitsTest, LightingListsAreCountedAgainstTheFileBeforeAllocating) {
  {
    TrackWorld in;
    in.lightSchemes.resize(256);
    in.lightSchemeCount = 256;
    for (int i = 0; i < 16015; ++i) content::AddObject(in, new LayoutObject((i % 128) * M, (i / 128) * M));
    testing::WriteTestWorld(in);
  }
  // The lighting file of a world without configurations holds only the
  // lighting lists: here none.
  testing::WriteFileBytes("data/wld/DQ.lgh", testing::HeaderBytes("KWLGHT", WORLD_FILE_VERSION));
  const size_t fileSize = FileSize("data/wld/DQ9.wld");
  EXPECT_GT(fileSize, 550u * 1024);
  EXPECT_LT(fileSize, 650u * 1024);

  const size_t before = testing::AllocatedBytes();
  testing::ResetAllocationPeak();
  {
    TrackWorld out;
    EXPECT_EQ(testing::LoadWorld(out, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_FAILED);
    EXPECT_TRUE(Shown("WLD : BAD FILE : lighting lists")) << (Messages().empty() ? "" : Messages().back());
  }
  const size_t peak = testing::AllocationPeak() - before;
  RecordProperty("peak_bytes", std::to_string(peak));
  // The file's image and the objects read from it, nothing in proportion
  // to what the counts promise.
  EXPECT_LT(peak, 12 * fileSize) << peak << " bytes at the peak for a file of " << fileSize;
}

}  // namespace
}  // namespace qov
