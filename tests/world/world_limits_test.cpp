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

struct NotANumberCase {
  const char* name;
  std::vector<uint8_t> pattern;
  size_t offset;
  float value;
};

// A float of a world file that is not a number or infinite would reach the
// race's arithmetic (and integer conversions, which it makes undefined):
// the file is refused as a damaged one.
TEST_F(WorldLimitsTest, FloatsThatAreNotFiniteAreRefused) {
  TrackWorld in;
  testing::BuildTestWorld(in);
  content::WorldFileOptions options;
  options.separateLighting = false;
  testing::WriteTestWorld(in, options);
  const std::vector<uint8_t> good = testing::ReadFileBytes("data/wld/DQ9.wld");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The line's second node: flag bytes, position, direction, then limits.
  const std::vector<uint8_t> lineNode = Join({Int32Bytes(20 * M), Int32Bytes(-100 * M), Int32Bytes(0), FloatBytes(1),
                                              FloatBytes(0), FloatBytes(0), FloatBytes(-4)});
  const NotANumberCase cases[] = {
      {"material value 0", Join({{'K', 'W', 'W', 'O', 'R', 'L', 0, 250}, FloatBytes(0.5f)}), 8, nan},
      {"path node direction", lineNode, 12, nan},
      {"path node limit", lineNode, 24, -inf},
      {"model stiffness", FloatBytes(1000.0f), 0, inf},
      {"region base height", Join({Int32Bytes(0), Int32Bytes(1), Int32Bytes(2), Int32Bytes(7), FloatBytes(1.5f)}), 16,
       nan},
      {"crowd density", Join({Int32Bytes(5000), Int32Bytes(2000), FloatBytes(0.7f)}), 8, inf},
      {"start grid heading", Join({{3, 4, 2, 8}, FloatBytes(0.2f)}), 4, nan},
  };
  for (const NotANumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    testing::PatchOnce(bytes, c.pattern, c.offset, FloatBytes(c.value));
    testing::WriteFileBytes("data/wld/DQ9.wld", bytes);
    ClearMessages();
    TrackWorld out;
    EXPECT_EQ(testing::LoadWorld(out, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_FAILED);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().rfind("WLD : BAD FILE : ", 0), 0u) << Messages().back();
    EXPECT_EQ(out.objectCount, 0);
  }
  // The same file as written loads.
  testing::WriteFileBytes("data/wld/DQ9.wld", good);
  TrackWorld out;
  EXPECT_EQ(testing::LoadWorld(out, testing::TEST_CONFIG, testing::TEST_TRACK), WORLD_LOAD_DONE);
}

}  // namespace
}  // namespace qov
