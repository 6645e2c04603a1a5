// The pictures of the sample track's drawn objects: square planes of the
// program's raw format whose alpha leaves gaps where the alpha test should
// show the background.
#include "tools/content/world_object_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

class WorldObjectPicturesTest : public testing::InTempDir {};

TEST_F(WorldObjectPicturesTest, LeavesFlagAndFenceArePicturesWithCover) {
  ASSERT_TRUE(MakeDirectory("data"));
  ASSERT_TRUE(MakeDirectory("data/pic"));
  std::string error;
  ASSERT_TRUE(content::WriteWorldObjectPictures("data", error)) << error;
  struct Case {
    const char* colour;
    const char* alpha;  // null: no alpha plane
  } cases[] = {{"LEAF0", "LEAF0ATEST"}, {"LEAF1", "LEAF1ATEST"}, {"LEAF2", "LEAF2ATEST"},
               {"LEAF3", "LEAF3ATEST"}, {"fence_", "fence_ATEST"}, {"flag_cloth", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(testing::ReadFileBytes(std::string("data/pic/") + c.colour + ".raw").size(), 64u * 64u * 3u);
    if (!c.alpha) continue;
    const std::vector<uint8_t> alpha = testing::ReadFileBytes(std::string("data/pic/") + c.alpha + ".raw");
    ASSERT_EQ(alpha.size(), 64u * 64u);
    // Both leaves (or wires) and gaps: neither all clear nor all covered.
    size_t covered = 0;
    for (uint8_t a : alpha) covered += a >= 128 ? 1 : 0;
    EXPECT_GT(covered, alpha.size() / 20);
    EXPECT_LT(covered, alpha.size() * 19 / 20);
  }
}

}  // namespace
}  // namespace qov
