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

}  // namespace
}  // namespace qov
