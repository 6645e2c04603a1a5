/*
 * Checks the interface colour settings: reading them from interface_cfg.txt, writing them back,
 * and the matching of the keys that introduce each value. LoadInterfaceConfig fills the global
 * InterfaceColours and derives ButtonAlpha and BigAlpha, the opacities as a byte in the top eight
 * bits. Values the file lacks come out as defaults, so each test can load without resetting the
 * globals. The file tests run in a temporary directory, because the file name is fixed.
 */
#include "ui/interface_colours.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

// The exact text saved for the defaults, and the seed for the mutated files. The lines stand in
// the order of the key numbers, from 0 for Big Opacity to 12 for Button Alt.
const char* const DEFAULT_FILE =
    "Big Opacity 0.30\n"
    "Big Col 5 0 0\n"
    "Button Opacity 0.40\n"
    "Button Col 200 200 200\n"
    "Title Grey 218 255 87\n"
    "Big Text 186 200 204\n"
    "Text Unselected 0 0 0\n"
    "Text Selected 255 255 255\n"
    "Text Unavailable 114 114 111\n"
    "Text String 48 166 236\n"
    "Button Green 117 179 77\n"
    "Button Red 210 98 32\n"
    "Button Alt 180 180 30\n";

// Adds nothing to the temporary directory fixture; it only gives the tests their group name.
class InterfaceColoursTest : public testing::InTempDir {};

// Loading without a file must set every default, and saving must then write the default text byte
// for byte.
TEST_F(InterfaceColoursTest, DefaultsWhenTheFileIsMissing) {
  LoadInterfaceConfig();
  EXPECT_EQ(InterfaceColours.bigOpacity, 0.3f);
  EXPECT_EQ(InterfaceColours.buttonRed, (Colour{210, 98, 32, 0}));
  EXPECT_EQ(ButtonAlpha, 102u << 24);  // round(0.4 x 255)
  EXPECT_EQ(BigAlpha, 77u << 24);      // 0.3f is a little above 0.3: 76.50000x rounds up
  ASSERT_EQ(SaveInterfaceConfig(), 1);
  EXPECT_EQ(testing::ReadFileText("interface_cfg.txt"), DEFAULT_FILE);
}

TEST_F(InterfaceColoursTest, OnlyTheKeysInTheFileChange) {
  // No line end follows the last number, which must still be read whole.
  testing::WriteFileText("interface_cfg.txt", "Button Red 255 0 0");
  LoadInterfaceConfig();
  EXPECT_EQ(InterfaceColours.buttonRed, (Colour{255, 0, 0, 0}));
  EXPECT_EQ(InterfaceColours.buttonGreen, (Colour{117, 179, 77, 0}));
  EXPECT_EQ(InterfaceColours.textSelected, (Colour{255, 255, 255, 0}));
}

TEST_F(InterfaceColoursTest, ValuesAreClampedAndCut) {
  // Opacities are clamped to 0..1, but colour parts keep only their low eight bits: 300 becomes
  // 44, 256 becomes 0 and -1 becomes 255. A key counts even with other text before it on the line.
  testing::WriteFileText("interface_cfg.txt",
                         "stray text Big Opacity 1.7\r\n"
                         "Button Opacity -2\r\n"
                         "Text Selected 300 256 -1\r\n"
                         "Text Unselected 1 2 3\r\n"
                         "unknown key 9 9 9\r\n"
                         "Button Alt 7 8\r\n");  // an incomplete colour is not taken
  LoadInterfaceConfig();
  EXPECT_EQ(InterfaceColours.bigOpacity, 1.0f);
  EXPECT_EQ(BigAlpha, 255u << 24);
  EXPECT_EQ(InterfaceColours.buttonOpacity, 0.0f);
  EXPECT_EQ(ButtonAlpha, 0u);
  EXPECT_EQ(InterfaceColours.textSelected, (Colour{44, 0, 255, 0}));
  EXPECT_EQ(InterfaceColours.textUnselected, (Colour{1, 2, 3, 0}));
  EXPECT_EQ(InterfaceColours.buttonAlt, (Colour{180, 180, 30, 0}));
}

TEST_F(InterfaceColoursTest, RoundTrip) {
  testing::WriteFileText("interface_cfg.txt", "Big Opacity 0.55\nTitle Grey 1 2 3\nText String 9 8 7\n");
  LoadInterfaceConfig();
  ASSERT_EQ(SaveInterfaceConfig(), 1);
  std::string saved = testing::ReadFileText("interface_cfg.txt");
  // A copy, since the next load overwrites the global. The second load must reproduce the opacity
  // from its two written decimals and leave the file alone.
  InterfaceColourSet before = InterfaceColours;
  LoadInterfaceConfig();
  EXPECT_EQ(testing::ReadFileText("interface_cfg.txt"), saved);
  EXPECT_EQ(InterfaceColours.bigOpacity, before.bigOpacity);
  EXPECT_EQ(InterfaceColours.titleGrey, (Colour{1, 2, 3, 0}));
  EXPECT_EQ(InterfaceColours.textString, (Colour{9, 8, 7, 0}));
  EXPECT_EQ(BigAlpha, 140u << 24);  // round(0.55 x 255) = round(140.25)
  EXPECT_NE(saved.find("Big Opacity 0.55\n"), std::string::npos);
}

TEST_F(InterfaceColoursTest, MutatedFilesKeepOpacitiesInRange) {
  std::string seed = DEFAULT_FILE;
  testing::RunMutations(std::vector<uint8_t>(seed.begin(), seed.end()), 300, [](const std::vector<uint8_t>& bytes) {
    testing::WriteFileBytes("interface_cfg.txt", bytes);
    LoadInterfaceConfig();
    for (float opacity : {InterfaceColours.bigOpacity, InterfaceColours.buttonOpacity}) {
      // A value that is not a number fails here too, as every ordered comparison with it is false.
      ASSERT_GE(opacity, 0.0f);
      ASSERT_LE(opacity, 1.0f);
    }
  });
}

// A key is matched against the end of the window and includes its trailing space. Without that
// space, or with a second one, the answer is 13, which means no key.
TEST(InterfaceKeyTest, MatchesTheKeyTheWindowEndsWith) {
  struct Row {
    std::string window;
    int key;
  } rows[] = {
      {"Big Opacity ", 0},   {"xxBig Col ", 1},        {"Text Unselected ", 6}, {"Text Selected ", 7},
      {"Button Alt ", 12},   {"Button Alt", 13},       {"", 13},                {"Big Col  ", 13},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(MatchInterfaceKey(r.window.data(), static_cast<int>(r.window.size())), r.key) << r.window;
  }
}

}  // namespace
}  // namespace qov
