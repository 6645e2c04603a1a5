#include "ui/font_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/font_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/font.h"
#include "ui/font_batch.h"
#include "ui/font_gdi.h"
#include "ui/font_links.h"
#include "ui/font_raster.h"

namespace qov {
namespace {

uint32_t clockMs = 0;
bool dropShadow = true;

// The small font (glyph n is 1 + n % 5 wide) with: 'A' (glyph 33, width 4)
// drawn as glyph 301 (width 2) in the Cyrillic page, 0xC4 as glyph 0 with
// accent 230 and 0xC5 as 'A' with accent 231 raised.
class FontDrawTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    content::FontFileImage font = testing::SmallFont();
    font.codePages[5].entries['A' - 32].glyph = 301;
    font.codePages[0].entries[0xC4 - 32] = {0, 230, 0};
    font.codePages[0].entries[0xC5 - 32] = {'A' - 32, 231, 1};
    ASSERT_TRUE(testing::LoadFont(font));
    ASSERT_GE(CreateFontTextures(), 1);
    FontLink = FontLinks();
    clockMs = 0;
    dropShadow = true;
    FontLink.gameClockMs = [] { return clockMs; };
    FontLink.allowDrop = [] { return dropShadow; };
    RecordedScreenText.Clear();
    RecordedWorldText.Clear();
    ResetTextBatch();
  }
  void TearDown() override {
    FontLink = FontLinks();
    ClearFontTextures();
    FreeCharacterSet();
  }
  // Quads of the screen batch: top-left corner, width and colour.
  struct Quad {
    float x, y, w, h;
    uint32_t colour;
    int page;
  };
  static std::vector<Quad> Quads(const RecordingBatch& batch = RecordedScreenText) {
    std::vector<Quad> quads;
    for (size_t t = 0; t + 1 < batch.triangles.size(); t += 2) {
      const BatchVertex& a = batch.vertices[size_t(batch.triangles[t].a)];
      const BatchVertex& c = batch.vertices[size_t(batch.triangles[t].a) + 2];
      quads.push_back({a.x, a.y, c.x - a.x, c.y - a.y, a.colour, batch.triangles[t].page});
    }
    return quads;
  }
};

constexpr float S = 0.07f;  // character size: a glyph of width w advances (w + 0.65) * S / 7

float Advance(float width) { return (width + 0.65f) * S / 7; }

TEST_F(FontDrawTest, TextWidthFollowsCodesAndCodePages) {
  float a = testing::SmallFontWidth('A' - 32), b = testing::SmallFontWidth('B' - 32);
  float caret = testing::SmallFontWidth('^' - 32), cyrillicA = testing::SmallFontWidth(301);
  struct Case {
    const char* text;
    int codePage;
    float width;
  } cases[] = {
      {"", 0, 0},
      {"A", 0, a * S / 7},
      {"AB", 0, Advance(a) + b * S / 7},
      {"^1A^9\x01", 0, a * S / 7},               // colours and control bytes take no room
      {"^^", 0, caret * S / 7},                  // a doubled caret is one caret
      {"A^CA^8A", 0, 2 * Advance(a) + Advance(cyrillicA) - 0.65f * S / 7},  // ^8 back to page 0
      {"A^CA^8A", 5, Advance(cyrillicA) * 2 + Advance(cyrillicA) - 0.65f * S / 7},  // ^8 back to 5
      {"A^CA^:A", 5, Advance(cyrillicA) + Advance(cyrillicA) + a * S / 7},  // ^: to Latin 1
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(TextWidth(c.text, S, c.codePage), c.width) << c.text;
  FontLink.textAspectScale = [] { return 0.5f; };
  EXPECT_FLOAT_EQ(TextWidth("A", S, 0), a * S / 14);
}

TEST_F(FontDrawTest, GlyphsAdvanceAndSitInTheLine) {
  DrawText("AB", 0.1f, 0.2f, S, 0.1f, 0xFF112233, CURSOR_NONE, 0);
  std::vector<Quad> q = Quads();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_FLOAT_EQ(q[0].x, 0.1f);
  EXPECT_FLOAT_EQ(q[0].y, 0.2f + 0.1304348f * 0.1f);
  EXPECT_FLOAT_EQ(q[0].h, 0.86956525f * 0.1f);
  EXPECT_FLOAT_EQ(q[0].w, S * testing::SmallFontWidth('A' - 32) / 7);
  EXPECT_FLOAT_EQ(q[1].x, 0.1f + Advance(testing::SmallFontWidth('A' - 32)));
  EXPECT_EQ(q[1].colour, 0xFF112233u);
  RecordedScreenText.Clear();
  DrawText("A", 0, 0, S, 0.1f, 0, CURSOR_FULL_HEIGHT, 0);
  EXPECT_FLOAT_EQ(Quads()[0].y, 0);
  EXPECT_FLOAT_EQ(Quads()[0].h, 0.1f);
}

TEST_F(FontDrawTest, GlyphZeroAdvancesWhileItsAccentDraws) {
  DrawText("\xC4" "A\xC5", 0, 0, S, 0.1f, 0xFFFFFFFF, CURSOR_NONE, 0);
  std::vector<Quad> q = Quads();
  ASSERT_EQ(q.size(), 4u);  // accent of 0xC4, 'A', 'A' and its raised accent
  EXPECT_FLOAT_EQ(q[0].x, 0);
  EXPECT_FLOAT_EQ(q[0].w, S * testing::SmallFontWidth(230) / 7);
  EXPECT_FLOAT_EQ(q[1].x, Advance(1.0f));  // glyph 0 is 1 wide
  EXPECT_FLOAT_EQ(q[3].x, q[2].x);
  EXPECT_FLOAT_EQ(q[2].y, 0.1304348f * 0.1f);
  EXPECT_FLOAT_EQ(q[3].y, 0);  // raised: at the top of the line
}

TEST_F(FontDrawTest, ColourCodesAndTheShadowPass) {
  DrawText("A^1A^9A^2^8A", 0, 0, S, 0.1f, 0xFF808080, CURSOR_NONE, 0);
  std::vector<Quad> q = Quads();
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].colour, 0xFF808080u);
  EXPECT_EQ(q[1].colour, 0xFFFF0000u);
  EXPECT_EQ(q[2].colour, 0xFF808080u);
  EXPECT_EQ(q[3].colour, 0xFF808080u);
  RecordedScreenText.Clear();
  // The shadow keeps its black but follows the code page switch.
  DrawTextShadowed("^1^CA", 0.5f, 0.5f, S, 0.1f, 0xFFFFFFFF, 0);
  q = Quads();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].colour, 0xFF000000u);
  EXPECT_FLOAT_EQ(q[0].x, 0.5025f);
  EXPECT_FLOAT_EQ(q[0].y, 0.505f + 0.1304348f * 0.1f);
  EXPECT_NEAR(q[0].w, S * testing::SmallFontWidth(301) / 7, 1e-6);
  EXPECT_EQ(q[1].colour, 0xFFFF0000u);
  RecordedScreenText.Clear();
  dropShadow = false;
  DrawTextShadowed("A", 0, 0, S, 0.1f, 0xFFFFFFFF, 0);
  EXPECT_EQ(Quads().size(), 1u);
}

TEST_F(FontDrawTest, CursorPositionsAndBlinking) {
  const float cursorWidth = S * testing::SmallFontWidth(CURSOR_GLYPH) / 7;
  struct Case {
    const char* text;
    int cursor;
    uint32_t clock;
    int quads;
    float cursorX;  // of the white full-height quad
  } cases[] = {
      {"AB", 0, 0, 3, 0},                                       // before the first character
      {"AB", 2, 400, 3, Advance(testing::SmallFontWidth(33)) + Advance(testing::SmallFontWidth(34))},  // at the end
      {"^1AB", 2, 1499, 3, 0},                                  // after a code: two bytes
      {"AB", 0, 600, 2, -1},                                    // second half of the second: hidden
      {"AB", 0, 1501, 2, -1},
      {"AB", 1, 2000, 3, Advance(testing::SmallFontWidth(33))},
  };
  for (const Case& c : cases) {
    RecordedScreenText.Clear();
    clockMs = c.clock;
    DrawText(c.text, 0, 0, S, 0.1f, 0xFF00FF00, c.cursor, 0);
    std::vector<Quad> q = Quads();
    ASSERT_EQ(int(q.size()), c.quads) << c.text << " " << c.cursor << " at " << c.clock;
    for (const Quad& quad : q) {
      if (quad.colour != 0xFFFFFFFFu) continue;
      EXPECT_FLOAT_EQ(quad.x, c.cursorX) << c.text << " " << c.cursor;
      EXPECT_FLOAT_EQ(quad.y, 0);
      EXPECT_FLOAT_EQ(quad.h, 0.1f);
      EXPECT_FLOAT_EQ(quad.w, cursorWidth);
    }
  }
}

TEST_F(FontDrawTest, BatchFlushesOnPageChangesAndEvery256Glyphs) {
  // Glyphs on two pages: the last glyph lies on a later page than the first.
  int later = 0;
  for (int n = 0; n < GLYPH_COUNT; ++n) {
    if (Font.glyphs[n].page > 0) later = n;
  }
  ASSERT_GT(later, 0);
  Font.codePages[0].entries['Z' - 32].glyph = uint16_t(later);
  DrawText("AZA", 0, 0, S, 0.1f, 0xFFFFFFFF, CURSOR_NONE, 0);
  EXPECT_EQ(RecordedScreenText.pageBinds, (std::vector<int>{0, Font.glyphs[later].page, 0}));
  EXPECT_EQ(RecordedScreenText.flushes, (std::vector<size_t>{2, 4}));
  RecordedScreenText.Clear();
  ResetTextBatch();
  std::string many(300, 'A');
  DrawText(many.c_str(), -1, 0, 0.001f, 0.1f, 0xFFFFFFFF, CURSOR_NONE, 0);
  EXPECT_EQ(RecordedScreenText.flushes, (std::vector<size_t>{512}));
  FlushTextBatch();
  EXPECT_EQ(RecordedScreenText.flushes, (std::vector<size_t>{512, 600}));
  // Drawn at once: blending on, everything flushed, blending off.
  RecordedScreenText.Clear();
  DrawTextNow("A", 0, 0, S, 0.1f, 0xFFFFFFFF, 0);
  EXPECT_EQ(RecordedScreenText.blending, (std::vector<bool>{true, false}));
  EXPECT_EQ(RecordedScreenText.flushes, (std::vector<size_t>{4}));
}

TEST_F(FontDrawTest, RightAlignedAndCentredTexts) {
  DrawTextRight("AB", 0.5f, 0, S, 0.1f, 0xFFFFFFFF, CURSOR_NONE, 0);
  std::vector<Quad> q = Quads();
  EXPECT_FLOAT_EQ(q.back().x + q.back().w, 0.5f);
  RecordedScreenText.Clear();
  dropShadow = false;
  DrawCentreTitle("AB", S, 0.1f, 0xFFFFFFFF);
  q = Quads();
  EXPECT_NEAR(q.front().x, -(q.back().x + q.back().w), 1e-6);
  EXPECT_FLOAT_EQ(q.front().y, -0.55f - 0.05f + 0.1304348f * 0.1f);
}

TEST_F(FontDrawTest, TextsInTheWorld) {
  DrawText3D("A^1A\xC5", 1, 2, 3, S, 0.5f, 0x80FFFFFF, 1, 0);
  const RecordingBatch& b = RecordedWorldText;
  EXPECT_EQ(b.cameraSpace, (std::vector<bool>{true, false}));
  ASSERT_EQ(b.vertices.size(), 16u);
  ASSERT_FALSE(b.flushes.empty());
  EXPECT_EQ(b.flushes.back(), 8u);  // all drawn before the view is restored
  float w = S * testing::SmallFontWidth('A' - 32) / 7;
  // Mirrored: the first glyph runs from x to the left, flipped.
  EXPECT_FLOAT_EQ(b.vertices[0].x, 1);
  EXPECT_FLOAT_EQ(b.vertices[1].x, 1 - w);
  EXPECT_FLOAT_EQ(b.vertices[0].y, 2.5f);
  EXPECT_FLOAT_EQ(b.vertices[3].y, 2);
  EXPECT_FLOAT_EQ(b.vertices[0].z, 3);
  EXPECT_FLOAT_EQ(b.vertices[4].x, 1 - Advance(testing::SmallFontWidth('A' - 32)));
  EXPECT_EQ(b.vertices[4].colour, 0x80FF0000u);  // colour codes keep the alpha
  EXPECT_FLOAT_EQ(b.vertices[15].y, 2 + 0.15f * 0.5f);  // the raised accent
}

TEST_F(FontDrawTest, DiscIsAClosedFan) {
  FontLink.displayAspect = [] { return 2.0f; };
  DrawDisc(6, 0.1f, 0.2f, 0.05f, 0xFF0000FF, 1);
  const RecordingBatch& b = RecordedScreenText;
  ASSERT_EQ(b.vertices.size(), 8u);
  ASSERT_EQ(b.triangles.size(), 6u);
  EXPECT_EQ(b.pageBinds.back(), -1);
  EXPECT_FLOAT_EQ(b.vertices[7].x, b.vertices[1].x);
  EXPECT_FLOAT_EQ(b.vertices[7].y, b.vertices[1].y);
  EXPECT_NEAR(b.vertices[1].x, 0.15f, 1e-6);
  float top = 1;
  for (const BatchVertex& v : b.vertices) top = std::min(top, v.y);
  EXPECT_NEAR(top, 0.2f - 0.1f * std::sin(3.14159265f / 3), 1e-5);  // vertical radius doubled
  DrawText("A", 0, 0, S, 0.1f, 0xFFFFFFFF, CURSOR_NONE, 0);
  EXPECT_EQ(b.flushes, (std::vector<size_t>{6}));  // the fan is drawn before the glyph page is bound
}

TEST_F(FontDrawTest, ConsoleTextStopsAtItsWidth) {
  ConsoleBitmap dc(40, 12);
  // 'A' (width 4) is 5 console pixels wide: characters start 6 apart.
  int end = DrawTextGdi(dc, "AAAAAAAAAA", 2, 1, GdiColour(200, 100, 0), 20, CURSOR_NONE, 0);
  EXPECT_EQ(end, 2 + 3 * 6);  // the fourth would end at 25 > 22
  EXPECT_EQ(dc.Pixel(2, 1), GdiColour(200 * 255 / 256, 100 * 255 / 256, 0));  // intensity 255
  EXPECT_EQ(dc.Pixel(3, 1), 0u);  // intensity 40: not drawn
  EXPECT_EQ(dc.Pixel(2 + 18, 1), 0u);
  for (int x = 0; x < 40; ++x) {
    for (int y = 0; y < 12; ++y) {
      if (dc.Pixel(x, y)) {
        EXPECT_LT(x, 22);
      }
    }
  }
  ConsoleBitmap cursor(40, 12);
  DrawTextGdi(cursor, "^2AA", 0, 0, GdiColour(255, 255, 255), 40, 3, 0);
  EXPECT_EQ(cursor.Pixel(0, 0), GdiColour(0, 254, 0));  // ^2 green
  for (int y = 0; y < CONSOLE_LINE_HEIGHT; ++y) EXPECT_EQ(cursor.Pixel(5, y), GdiColour(255, 255, 255)) << y;
  ConsoleBitmap first(40, 12);
  DrawTextGdi(first, "A", 3, 0, GdiColour(255, 0, 0), 40, 0, 0);
  EXPECT_EQ(first.Pixel(3, 10), GdiColour(255, 255, 255));  // cursor 0: at x
}

}  // namespace
}  // namespace qov
