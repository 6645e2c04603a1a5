/*
 * Checks how a long lightmap strip is cut into segments, packed side by side on square 16-bit
 * pages and registered as textures. The fixture paints strips whose colour tells the row, Build
 * cuts them, and Pixel reads the stored page back from the recording device for comparison with
 * Expected. The remaining tests cover the conversion to five bits, the numbered texture names and
 * the sizes that Build refuses.
 */
#include "graphics/lightmap_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/gfx_device.h"
#include "graphics/texture_registry.h"
#include "tests/support/recording_device.h"

namespace qov {
namespace {

class LightmapPagesTest : public ::testing::Test {
 protected:
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  // Frees the pages while the device is still there; members are destroyed after TearDown.
  void TearDown() override { pages.Free(); }

  // A strip whose row r has red = r mod 256, green = r / 256, blue 8.
  static std::vector<uint8_t> Strip(int width, int length) {
    std::vector<uint8_t> p(static_cast<size_t>(width) * length * 4);
    for (int r = 0; r < length; ++r) {
      for (int k = 0; k < width; ++k) {
        uint8_t* px = &p[(static_cast<size_t>(r) * width + k) * 4];
        // Green steps by 8 for each 256 rows, so the step survives the loss of the three low bits.
        // The 99 in the fourth byte must not reach the page's alpha bit.
        px[0] = static_cast<uint8_t>(r % 256), px[1] = static_cast<uint8_t>(r / 256 * 8), px[2] = 8, px[3] = 99;
      }
    }
    return p;
  }
  uint16_t Pixel(int page, int x, int y) {
    const auto& o = api.objects.at(pages.pages[static_cast<size_t>(page)]->picture);
    uint16_t v;
    // Rows are read as tightly packed, two bytes a pixel.
    memcpy(&v, o.data[0].data() + (static_cast<size_t>(y) * o.width + x) * 2, 2);
    return v;
  }
  static uint16_t Expected(int row) {
    // Row 480 has red 224 and green 8, which gives 28 << 10 | 1 << 5 | 1. Rows in the same group
    // of eight share a value.
    return static_cast<uint16_t>((row % 256) >> 3 << 10 | (row / 256 * 8) >> 3 << 5 | 8 >> 3);
  }

  LightmapPageSet pages;
};

TEST_F(LightmapPagesTest, TheStripIsCutIntoOverlappingSegmentsThatWrap) {
  std::vector<uint8_t> strip = Strip(64, 1000);
  // 512 / 64 gives 8 segments a page and 512 - 32 a step of 480. Rows 0, 480 and 960 start the 3
  // segments needed for 1000 rows.
  ASSERT_TRUE(pages.Build(false, 64, 1000, strip.data(), 512, 32));
  EXPECT_EQ(pages.segmentsPerPage, 8);
  EXPECT_EQ(pages.step, 480);
  EXPECT_EQ(pages.segmentCount, 3);
  EXPECT_EQ(pages.pageCount, 1);
  ASSERT_EQ(pages.pages.size(), 1u);
  EXPECT_EQ(pages.pages[0], FindTexture("!!LMAP00"));
  const auto& page = api.objects.at(pages.pages[0]->picture);
  EXPECT_EQ(page.format, FMT_A1R5G5B5);
  EXPECT_EQ(page.levels, 1);
  // Segment 1 starts at strip row 480; segment 2 at 960 and wraps at 1000.
  EXPECT_EQ(Pixel(0, 64 + 5, 0), Expected(480));
  EXPECT_EQ(Pixel(0, 128, 39), Expected(999));
  EXPECT_EQ(Pixel(0, 128, 40), Expected(0));
  // Row 511 of segment 2 is 960 + 511 = 1471, which wraps to 471.
  EXPECT_EQ(Pixel(0, 128 + 63, 511), Expected(471));
  // Neighbours overlap by the border: segment 0's last rows are segment 1's first.
  EXPECT_EQ(Pixel(0, 0, 480), Pixel(0, 64, 0));
  // Columns of segments the page does not have stay black.
  EXPECT_EQ(Pixel(0, 192, 0), 0u);
}

TEST_F(LightmapPagesTest, ChannelsBecomeFiveBitsDoubledInBrightMode) {
  struct Case {
    bool bright;
    // Bright 200 doubles to 400 and is held at 31 instead of wrapping; bright 100 becomes 200, and
    // 200 >> 3 is 25.
    int value, expected;
  } cases[] = {{true, 200, 31}, {false, 200, 25}, {true, 100, 25}, {false, 7, 0}, {true, 255, 31}};
  for (const Case& c : cases) {
    std::vector<uint8_t> strip(8 * 8 * 4, static_cast<uint8_t>(c.value));
    ASSERT_TRUE(pages.Build(c.bright, 8, 8, strip.data(), 8, 0));
    const uint16_t v = Pixel(0, 3, 3);
    EXPECT_EQ(v >> 10 & 31, c.expected) << c.value << (c.bright ? " bright" : "");
    EXPECT_EQ(v & 31, c.expected);
    EXPECT_EQ(v >> 15, 0);  // alpha bit clear
  }
  EXPECT_EQ(ClampTo5Bits(-3), 0);
  EXPECT_EQ(ClampTo5Bits(40), 31);
}

TEST_F(LightmapPagesTest, PagesAreNamedByNumber) {
  std::vector<uint8_t> strip = Strip(32, 2000);
  ASSERT_TRUE(pages.Build(false, 32, 2000, strip.data(), 64, 16));
  // 64 / 32 = 2 segments a page, step 48, 42 segments, 21 pages.
  EXPECT_EQ(pages.pageCount, 21);
  EXPECT_EQ(pages.pages[0], FindTexture("!!LMAP00"));
  EXPECT_EQ(pages.pages[1], FindTexture("!!LMAP01"));
  EXPECT_EQ(pages.pages[20], FindTexture("!!LMAP20"));
  pages.Free();
  EXPECT_EQ(pages.pageCount, 0);
  EXPECT_EQ(FindTexture("!!LMAP01"), nullptr);
}

TEST_F(LightmapPagesTest, SizesThatDoNotCutIntoPagesAreRefused) {
  std::vector<uint8_t> strip = Strip(64, 100);
  struct Case {
    const char* name;
    // A width of 600 fits zero times into 512, and a border of 64 on a page of 64 leaves a step of
    // 0. The strip holds 64 x 100 pixels, so the refusal must come before it is read at the larger
    // width.
    int width, length, page, border;
  } cases[] = {
      {"no width", 0, 100, 512, 32},      {"wider than the page", 600, 100, 512, 32},
      {"no rows", 64, 0, 512, 32},        {"border of a whole page", 64, 100, 64, 64},
      {"negative border", 64, 100, 512, -1}, {"no page", 64, 100, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(pages.Build(false, c.width, c.length, strip.data(), c.page, c.border)) << c.name;
    EXPECT_EQ(pages.pageCount, 0) << c.name;
  }
  EXPECT_FALSE(pages.Build(false, 64, 100, nullptr, 512, 32));
}

}  // namespace
}  // namespace qov
