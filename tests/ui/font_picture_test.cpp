// The built font as a reader sees it: the sample text drawn at interface
// sizes and compared with the committed picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/picture_match.h"
#include "tests/support/png.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_picture.h"
#include "tools/content/font.h"
#include "ui/font.h"
#include "ui/font_batch.h"
#include "ui/font_draw.h"
#include "ui/font_raster.h"

namespace qov {
namespace {

// "The quick brown fox 0123456789 ÄÖÜ αβγ абв" in the font's code pages.
const char* const SAMPLE = "The quick brown fox 0123456789 \xC4\xD6\xDC ^G\xE1\xE2\xE3 ^C\xE0\xE1\xE2";
const char* const PICTURE = QOV_SOURCE_DIR "/tests/ui/font_sample.png";
constexpr int WIDTH = 720, HEIGHT = 112;

class FontPictureTest : public testing::InTempDir {};

testing::GreyImage DrawSample() {
  RecordedScreenText.Clear();
  ResetTextBatch();
  // Line heights of 12, 16, 22 and 32 pixels, design units square.
  float y = -0.96f;
  for (float pixels : {12.0f, 16.0f, 22.0f, 32.0f}) {
    float height = pixels * 2 / HEIGHT;
    float size = height * (7.0f / 9.0f) * 0.86956525f * HEIGHT / WIDTH;
    DrawText(SAMPLE, -0.98f, y, size, height, 0xFFFFFFFF, CURSOR_NONE, 0);
    y += height * 1.1f;
  }
  FlushTextBatch();
  return testing::RenderTextQuads(RecordedScreenText, WIDTH, HEIGHT);
}

TEST_F(FontPictureTest, SampleTextMatchesThePicture) {
  content::FontFileImage image;
  std::string error;
  ASSERT_TRUE(content::BuildFontImage(content::HERSHEY_FOLDER, image, error)) << error;
  ASSERT_TRUE(content::WriteCharacterSet("abc.abc", image, FONT_VERSION, error)) << error;
  ASSERT_EQ(LoadCharacterSet("abc.abc"), 1);
  ASSERT_GE(CreateFontTextures(), 1);
  testing::GreyImage drawn = DrawSample();
  EXPECT_TRUE(testing::MatchesPicture(drawn, PICTURE, 8, 0));
  ClearFontTextures();
  FreeCharacterSet();
}

}  // namespace
}  // namespace qov
