// The logo as the shared textures load it: the picture NPlenwick with its
// 8-bit alpha plane, of which the screens show the top 0.32 only.
#include "tools/content/logo_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/texture_files.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

class LogoPictureTest : public testing::InTempDir {};

TEST_F(LogoPictureTest, ThePictureTheTextureLoaderTakesWithTheLogoInTheShownBand) {
  ASSERT_TRUE(MakeDirectory("data"));
  ASSERT_TRUE(MakeDirectory("data/pic"));
  std::string error;
  ASSERT_TRUE(content::WriteLogoPicture("data", error)) << error;

  std::vector<uint8_t> pixels;
  int side = 0, bits = 0, test = 0, levels = -1;
  uint8_t average[4];
  ASSERT_EQ(ReadRawImage(&pixels, "data\\pic\\NPlenwickALP24.raw", &side, &bits, &test, &levels, 4096, false,
                         average),
            0);
  EXPECT_EQ(side, 1024);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(levels, 1);

  // The quad shows v from 0 to 0.32: 327.68 rows of 1024.
  const int shown = 1024 * 32 / 100;
  size_t opaque = 0, clear = 0, soft = 0, bright = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const uint8_t* p = &pixels[4 * (static_cast<size_t>(y) * side + x)];
      if (y > shown) {
        ASSERT_EQ(p[3], 0) << "covered below the shown band at " << x << ", " << y;
        continue;
      }
      if (p[3] == 255) ++opaque;
      if (p[3] == 0) ++clear;
      if (p[3] > 16 && p[3] < 240) ++soft;
      // Drawn in the fade's grey over black: the letters must be light.
      if (p[3] == 255 && p[0] + p[1] + p[2] > 3 * 180) ++bright;
    }
  }
  const size_t band = static_cast<size_t>(shown) * side;
  EXPECT_GT(opaque, band / 10);  // bold letters
  EXPECT_GT(clear, band / 4);    // with the background showing between them
  EXPECT_GT(soft, static_cast<size_t>(side));  // edges fade rather than step
  EXPECT_GT(bright, opaque / 3);
}

}  // namespace
}  // namespace qov
