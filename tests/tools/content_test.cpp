#include "tools/content/content.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "ui/interface_colours.h"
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

// The screens of the sample stand on the dark background colour: the
// option labels must stand out from it as the chosen entries do, and the
// rest of the interface keeps its own colours.
TEST_F(ContentTest, TheSampleInterfaceColoursMakeTheLabelsReadable) {
  std::string error;
  ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
  LoadInterfaceConfig();
  const Colour label = InterfaceColours.textUnselected;
  EXPECT_GE(label.red + label.green + label.blue, 3 * 150);
  const Colour chosen = InterfaceColours.textSelected;
  EXPECT_EQ(chosen.red + chosen.green + chosen.blue, 3 * 255);  // the current choice still stands out
  EXPECT_EQ(InterfaceColours.buttonRed.red, 210);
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
