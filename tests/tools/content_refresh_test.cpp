// The content builder is run over the player's program folder at every
// start of scripts/run.sh: it must bring the sample files back as they were
// made and leave everything else the player has there alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

class ContentRefreshTest : public testing::InTempDir {
 protected:
  int Build() { return system((testing::BuildDir() + "/qov-content home").c_str()); }
};

TEST_F(ContentRefreshTest, SampleFilesAreRewrittenAndThePlayersFilesKept) {
  ASSERT_EQ(Build(), 0);
  const std::vector<std::string> sample = {"home/data/abc/abc.abc", "home/data/skins/VZA_DEFAULT.jpg",
                                           "home/data/veh/VZ.vob", "home/data/wld/DQ1.wld"};
  std::vector<std::vector<uint8_t>> made;
  for (const std::string& path : sample) made.push_back(testing::ReadFileBytes(path));

  // The player's own files, and sample files the player changed or broke.
  const std::vector<std::string> players = {"home/cfg.txt",
                                            "home/deb.log",
                                            "home/interface_cfg.txt",
                                            "home/data/misc/Driver.ply",
                                            "home/data/misc/usr.bin",
                                            "home/data/settings/VZA_wet.set",
                                            "home/data/layout/DQ1_cones.lyt",
                                            "home/data/skins_x/VZA_mine.jpg",
                                            "home/data/language/German.txt",
                                            "home/data/wld/MY1.wld"};
  for (const std::string& path : players) testing::WriteFileText(path, "the player's " + path);
  testing::WriteFileText(sample[0], "broken");
  testing::WriteFileText(sample[1], "painted over");
  RemoveFile(sample[2].c_str());

  ASSERT_EQ(Build(), 0);
  for (size_t i = 0; i < sample.size(); ++i) EXPECT_EQ(testing::ReadFileBytes(sample[i]), made[i]) << sample[i];
  for (const std::string& path : players) EXPECT_EQ(testing::ReadFileText(path), "the player's " + path) << path;
}

}  // namespace
}  // namespace qov
