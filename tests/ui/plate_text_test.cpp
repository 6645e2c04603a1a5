// The number plates' text: measured and drawn by the font into a plate
// page, centred and shrunk to fit, and its cover taken from the glyphs
// whatever their caret colour.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/soft_fill.h"
#include "tests/support/font_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/font.h"
#include "ui/font_raster.h"
#include "ui/plate_text.h"

namespace qov {
namespace {

constexpr int SIDE = 512;
constexpr float SIZE = 0.453125f;

uint16_t Pack(int r, int g, int b) { return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

class PlateTextTest : public testing::InTempDir {
 protected:
  void SetUp() override { ASSERT_TRUE(testing::LoadFont(testing::SmallFont())); }
  void TearDown() override { FreeCharacterSet(); }

  // The first plate band of a page drawn with the text, in colour or as
  // its cover; white (0xFFFF) or clear (0) elsewhere.
  std::vector<uint16_t> Band(const char* text, bool mask) {
    std::vector<uint16_t> pixels(SIDE * SIDE, mask ? 0 : 0xFFFF);
    SetFillSurface(pixels.data(), SIDE * 2, SIDE, SIDE);
    FillClipTop = 0;
    FillClipBottom = 127;
    const float width = PlateTextWidth(text, SIZE);
    DrawPlateText(text, -width / 2, -0.93f, SIZE, mask, 0xFFFF, Pack);
    return pixels;
  }
  static int Count(const std::vector<uint16_t>& p, uint16_t value) {
    int n = 0;
    for (uint16_t v : p) n += v == value ? 1 : 0;
    return n;
  }
};

TEST_F(PlateTextTest, ARedCaretTextIsAsOpaqueAsABlackOne) {
  // A red 255 text once lost its cover when the cover was 255 less the red.
  const std::vector<uint16_t> black = Band("ABC 123", true);
  const std::vector<uint16_t> red = Band("^1ABC 123", true);
  const int covered = Count(black, 0xFFFF);
  EXPECT_GT(covered, 500);
  EXPECT_EQ(Count(red, 0xFFFF), covered);
  // In colour the glyphs are red.
  const std::vector<uint16_t> colour = Band("^1ABC 123", false);
  EXPECT_EQ(Count(colour, Pack(255, 0, 0)), covered);
  EXPECT_EQ(Count(colour, Pack(0, 0, 0)), 0);
}

TEST_F(PlateTextTest, TheTextStaysInItsBandAndIsCentred) {
  const std::vector<uint16_t> p = Band("WWWWWWWW", true);
  int left = SIDE, right = -1;
  for (int y = 0; y < SIDE; ++y) {
    for (int x = 0; x < SIDE; ++x) {
      if (!p[static_cast<size_t>(y) * SIDE + x]) continue;
      EXPECT_LT(y, 128) << "only the first plate's rows";
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  ASSERT_GE(right, left);
  EXPECT_NEAR((left + right) / 2.0, SIDE / 2.0, 4.0);
}

TEST_F(PlateTextTest, WidthHasNoSpacingAfterTheLastCharacter) {
  // Glyph widths of the small font are 1 + n % 5 design units, 0.65 apart.
  const float one = PlateTextWidth("A", 7.0f);
  const float two = PlateTextWidth("AA", 7.0f);
  EXPECT_NEAR(two - 2 * one, 0.65f, 1e-4);
  EXPECT_FLOAT_EQ(PlateTextWidth("", SIZE), 0.0f);
}

}  // namespace
}  // namespace qov
