#include "tools/content/content.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

class ContentTest : public testing::InTempDir {};

TEST_F(ContentTest, BuilderWritesTheFolderTree) {
  std::string command = testing::BuildDir() + "/qov-content out/sample";
  ASSERT_EQ(system(command.c_str()), 0);
  for (int i = 0; i < content::DATA_FOLDER_COUNT; ++i) {
    EXPECT_TRUE(IsDirectory((std::string("out/sample/data/") + content::DATA_FOLDERS[i]).c_str()))
        << content::DATA_FOLDERS[i];
  }
}

TEST_F(ContentTest, BuilderFailsWithMessage) {
  testing::WriteFileText("blocked", "a file where the folder should be");
  std::string command = testing::BuildDir() + "/qov-content blocked 2>err.txt";
  EXPECT_NE(system(command.c_str()), 0);
  EXPECT_NE(testing::ReadFileText("err.txt").find("qov-content: cannot create"), std::string::npos);
  EXPECT_NE(system((testing::BuildDir() + "/qov-content 2>/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace qov
