/*
 * Checks how a font file is read, packed onto texture pages and used to pick code pages. Most
 * tests take a small font in memory, alter one thing, and pass it to testing::LoadFont or
 * LoadCharacterSet, then look at the global Font that loading fills. Messages the font code shows
 * go through the hook in FontLink to a list that tests compare. A load that fails must leave the
 * font loaded before it in place, and several tests depend on that. Page places exist only after
 * CreateFontTextures, which needs a loaded font.
 */
#include "ui/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/data_file.h"
#include "tests/support/bytes.h"
#include "tests/support/font_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"
#include "tools/content/font.h"
#include "graphics/soft_fill.h"
#include "ui/code_page.h"
#include "ui/font_gdi.h"
#include "ui/font_links.h"
#include "ui/message_lines.h"
#include "ui/font_raster.h"

namespace qov {
namespace {

// Kept at file level so that the free function Collect can reach it. SetUp empties it, so the
// counts in a test cover that test alone.
std::vector<std::string> messages;
// Joins text and colour into one string, such as "Keyboard : Turkish 148,148,148", so that a
// single comparison checks both.
void Collect(const char* text, int r, int g, int b) {
  messages.push_back(std::string(text) + " " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
}

// Font, the page images and FontLink are globals, so each test must start from fresh links and end
// with no font loaded. A test that installs further hooks can leave them, since TearDown replaces
// the whole set of links.
class FontTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    messages.clear();
    FontLink = FontLinks();
    FontLink.showMessage = Collect;
  }
  void TearDown() override {
    ClearFontTextures();
    FreeCharacterSet();
    FontLink = FontLinks();
  }
};

// Runs the whole way from built sample data to packed pages. The empty message list matters as
// much as the page count, because a glyph that finds no room is announced by a message.
TEST_F(FontTest, BuiltFontLoadsWithItsSevenCodePages) {
  std::string error;
  ASSERT_TRUE(content::BuildSampleData("out", error)) << error;
  ASSERT_EQ(LoadCharacterSet("out\\data\\abc\\abc.abc"), 1);
  ASSERT_EQ(Font.codePages.size(), 7u);
  for (int i = 0; i < NAMED_CODE_PAGES; ++i) EXPECT_EQ(Font.codePages[size_t(i)].number, CODE_PAGE_NUMBERS[i]);
  EXPECT_STREQ(CodePageName(5), "Cyrillic");
  // Every glyph finds room on the three pages, in order.
  EXPECT_EQ(CreateFontTextures(), 3);
  EXPECT_TRUE(messages.empty());
  for (int n = 0; n < GLYPH_COUNT; ++n) ASSERT_TRUE(FontPageUsable(Font.glyphs[n].page)) << n;
  // Every character of every page draws a glyph that has ink, or the box.
  for (const CodePage& page : Font.codePages) {
    // Starts at 33 because the space, character 32, has no ink to find.
    for (int c = 33; c < 256; ++c) {
      if (c == 0xA0) continue;  // the no-break space
      // The entries begin at character 32, so 'A' (65) is entry 33.
      const CodePageEntry& e = page.entries[c - 32];
      EXPECT_TRUE(!GlyphAt(e.glyph).triangles.empty() || !GlyphAt(e.glyph).curves.empty() || e.accent)
          << page.number << " " << c;
    }
  }
  EXPECT_EQ(Font.codePages[0].entries[0x81 - 32].glyph, 95);  // no character there: the box
}

// A character set written out byte by byte from the format's layout: the
// 416 glyph records (one with points, edges, a triangle and a curve, the
// others empty), then two code pages.
TEST_F(FontTest, HandWrittenFileReadsFieldByField) {
  // The bytes are laid down without the content writer, so a mistake shared by writer and loader
  // can't cancel itself out here.
  testing::Bytes b;
  for (int g = 0; g < GLYPH_COUNT; ++g) {
    if (g != 1) {
      // An empty glyph still takes its four counts (points, edges, triangles, curves), 16 bytes,
      // and then its full console bitmap. Leaving any of it out would shift every later record.
      b.Int(0).Int(0).Int(0).Int(0);
      for (int k = 0; k < CONSOLE_BITMAP_BYTES; ++k) b.Byte(0);
      continue;
    }
    // Three points: (0,0), (4,0) and (2,6). The edges, triangle and curve below refer to them by
    // number.
    b.Int(3).Float(0).Float(0).Float(4).Float(0).Float(2).Float(6);
    b.Int(2).Int(0).Int(1).Int(1).Int(2);
    b.Int(1).Int(0).Int(1).Int(2);
    // One curve: two edge numbers and two flags, then a tag, start angle and end angle for each of
    // its two sides.
    b.Int(1).Int(0).Int(1).Int(1).Int(0).Int(5).Float(0.1f).Float(0.2f).Int(6).Float(0.3f).Float(0.4f);
    // Each bitmap byte holds its own index, so reading 99 at position 99 shows that the bitmap
    // starts at the right place.
    for (int k = 0; k < CONSOLE_BITMAP_BYTES; ++k) b.Byte(k);
  }
  b.Int(2);
  for (int number : {1252, 1251}) {
    b.Int(number);
    for (int c = 32; c < 256; ++c) {
      if (c == 'A') {
        // An entry is a 16-bit glyph number, an accent byte and a raised byte.
        b.Short(1).Byte(0).Byte(0);
      } else if (c == 'B' && number == 1251) {
        b.Short(1).Byte(2).Byte(1);  // glyph 1 under a raised accent 2
      } else {
        b.Short(0).Byte(0).Byte(0);
      }
    }
  }
  testing::WriteFileBytes("hand.abc", testing::HeaderBytes("KWCHAR", 247, b.data));
  ASSERT_EQ(LoadCharacterSet("hand.abc"), 1);

  const Glyph& g = Font.glyphs[1];
  ASSERT_EQ(g.Count(), 3);
  EXPECT_EQ(g.points[2].x, 2.0f);
  EXPECT_EQ(g.points[2].y, 6.0f);
  ASSERT_EQ(g.edgeCount, 2);
  EXPECT_EQ(g.edges[1].a, 1);
  EXPECT_EQ(g.edges[1].b, 2);
  // Directions are worked out on loading, not stored. Edge 1 runs from (4,0) to (2,6), so dx is -2
  // and dy is 6, about 1.89 rad.
  EXPECT_FLOAT_EQ(g.edges[1].direction, std::atan2(6.0f, -2.0f));
  ASSERT_EQ(g.triangleCount, 1);
  EXPECT_EQ(g.triangles, (std::vector<int32_t>{0, 1, 2}));
  ASSERT_EQ(g.curveCount, 1);
  EXPECT_EQ(g.curves[0].edgeB, 1);
  EXPECT_EQ(g.curves[0].flagB, 0);
  EXPECT_EQ(g.curves[0].sides[0].tag, 5);
  EXPECT_EQ(g.curves[0].sides[1].startAngle, 0.3f);
  EXPECT_EQ(g.curves[0].sides[1].endAngle, 0.4f);
  EXPECT_EQ(g.console[99], 99);
  // The largest x, and 9 x 4 / 7 = 5.1 console pixels.
  EXPECT_EQ(g.width, 4.0f);
  EXPECT_EQ(g.consoleWidth, 5);
  EXPECT_TRUE(Font.glyphs[300].points.empty());

  ASSERT_EQ(Font.codePages.size(), 2u);
  EXPECT_EQ(Font.codePages[0].number, 1252);
  EXPECT_EQ(Font.codePages[1].number, 1251);
  EXPECT_EQ(Font.codePages[0].entries['A' - 32].glyph, 1);
  const CodePageEntry& accented = Font.codePages[1].entries['B' - 32];
  EXPECT_EQ(accented.glyph, 1);
  EXPECT_EQ(accented.accent, 2);
  EXPECT_EQ(accented.raised, 1);
  EXPECT_EQ(Font.codePages[0].entries['B' - 32].glyph, 0);
}

// Changes three glyphs to reach the limits of the width rules, then checks where packing puts the
// glyphs on the first page.
TEST_F(FontTest, GlyphWidthsConsoleWidthsAndPagePlaces) {
  content::FontFileImage font = testing::SmallFont();
  font.glyphs[96].points.clear();  // an empty glyph above 95 takes glyph 95's width and place
  font.glyphs[96].triangles.clear();
  font.glyphs[7].points = {{0.5f, 0}, {0.25f, 9}};  // narrower than 1: width 1
  font.glyphs[7].triangles.clear();
  font.glyphs[8].points = {{0, 0}, {12, 1}};  // wider than the console allows
  font.glyphs[8].triangles.clear();
  ASSERT_TRUE(testing::LoadFont(font));
  // Worked cases: width 2 gives 18 / 7 = 2.57, so 3 pixels; width 5 gives 6.43, so 6; width 12
  // gives 15.4, which is held to 9. The smallest width is 1, even where the points reach less far.
  struct Case {
    int glyph;
    float width;
    int console;  // min(round(9 w / 7), 9)
  } cases[] = {{0, 1, 1}, {1, 2, 3}, {4, 5, 6}, {5, 1, 1}, {7, 1, 1}, {8, 12, 9}, {96, testing::SmallFontWidth(95), 1}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(Font.glyphs[c.glyph].width, c.width) << c.glyph;
    EXPECT_EQ(Font.glyphs[c.glyph].consoleWidth, c.console) << c.glyph;
  }
  ASSERT_GE(CreateFontTextures(), 1);
  // Places are laid out in screen units from -1 to 1 and halved into texture units: (-0.984375 +
  // 1) / 2 = 0.0078125. A design unit is 0.15625 / 7 screen units wide. The glyph's height comes
  // to 0.11890625 - 0.00390625 = 0.115, which fits in the row step of 0.125.
  const Glyph& first = Font.glyphs[0];
  EXPECT_EQ(first.page, 0);
  EXPECT_FLOAT_EQ(first.leftU, (-0.984375f + 1) / 2);
  EXPECT_FLOAT_EQ(first.rightU, (-0.984375f + 0.15625f / 7 + 1) / 2);
  EXPECT_FLOAT_EQ(first.topV, (-0.9921875f + 1) / 2);
  EXPECT_FLOAT_EQ(first.bottomV, -0.9921875f / 2 + 0.615f);
  // The next glyph follows after a gap of 1/64 screen units.
  EXPECT_FLOAT_EQ(Font.glyphs[1].leftU, first.rightU + 0.015625f / 2);
  EXPECT_FLOAT_EQ(Font.glyphs[96].leftU, Font.glyphs[95].leftU);
  EXPECT_EQ(Font.glyphs[96].page, Font.glyphs[95].page);
  // A later row starts 0.25 lower, at the left again.
  int row = 1;
  while (Font.glyphs[row].topV == first.topV) ++row;
  EXPECT_FLOAT_EQ(Font.glyphs[row].topV, first.topV + 0.125f);
  EXPECT_FLOAT_EQ(Font.glyphs[row].leftU, first.leftU);
  // The page image: covered texels white and opaque, the rest clear.
  ASSERT_FALSE(FontPageImages.empty());
  const std::vector<uint32_t>& page = FontPageImages[0];
  // The point must clear the gap after glyph 0 and still fall within glyph 1, which is two design
  // units wide. 0.05 down is inside the glyph height of 0.115.
  int x = int(first.rightU * FONT_PAGE_SIZE) + 20, y = int((first.topV + 0.05f) * FONT_PAGE_SIZE);
  EXPECT_EQ(page[size_t(y) * FONT_PAGE_SIZE + size_t(x)], 0xFFFFFFFFu);  // inside glyph 1's box
  // Texel 0 lies above and left of the first glyph, so it must stay transparent. Only its alpha is
  // checked.
  EXPECT_EQ(page[0] >> 24, 0u);
}

TEST_F(FontTest, PackingStopsWhenThePagesAreFull) {
  content::FontFileImage font = testing::SmallFont();
  // At width 7 a glyph and its gap take 0.15625 + 0.015625 = 0.171875 screen units, so about 11
  // fit in a row. With 8 rows a page, three pages hold around 264 of the 416 glyphs.
  for (int n = 1; n < GLYPH_COUNT; ++n) font.glyphs[size_t(n)].points[1].x = 7;  // all wide
  ASSERT_TRUE(testing::LoadFont(font));
  EXPECT_EQ(CreateFontTextures(), 3);
  ASSERT_FALSE(messages.empty());
  // Tests only the start of the message, since the glyph number follows it.
  EXPECT_EQ(messages.back().rfind("Font pages full at glyph", 0), 0u);
  // Glyphs that found no room must carry a page number that counts as unusable, while those placed
  // earlier stay drawable.
  EXPECT_FALSE(FontPageUsable(Font.glyphs[415].page));
  EXPECT_TRUE(FontPageUsable(Font.glyphs[0].page));
}

TEST_F(FontTest, FailedPageTextureIsReported) {
  ASSERT_TRUE(testing::LoadFont(testing::SmallFont()));
  // Refuses page 0 alone, to show that a failed page doesn't stop the following ones from being
  // made.
  FontLink.createTexture = [](const char* name, const uint32_t*, int size) {
    return size == FONT_PAGE_SIZE && std::string(name) != "FONT0ALPHA";
  };
  int limit = 4096;
  // The limit belongs to the host. Whatever CreateFontTextures does with it, the old value must be
  // there afterwards.
  FontLink.textureSizeLimit = &limit;
  int made = CreateFontTextures();
  EXPECT_GE(made, 1);
  EXPECT_TRUE(FontPageUsable(1));
  EXPECT_EQ(limit, 4096);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], "Can't create : FONT0ALPHA 250,140,120");
  EXPECT_FALSE(FontPageUsable(0));
}

// Versions 246 and 247 load; the neighbours on both sides, 245 and 248, are refused. Nothing was
// loaded before, so after the two refusals there is still no font.
TEST_F(FontTest, VersionRules) {
  content::FontFileImage font = testing::SmallFont();
  EXPECT_FALSE(testing::LoadFont(font, "old.abc", 245));
  EXPECT_FALSE(testing::LoadFont(font, "later.abc", 248));
  EXPECT_FALSE(CharacterSetLoaded());
  // 224 glyphs are one for each character from 32 to 255, and a version 246 font receives a single
  // default code page.
  font.glyphs.resize(224);
  ASSERT_TRUE(testing::LoadFont(font, "v246.abc", 246));
  ASSERT_EQ(Font.codePages.size(), 1u);
  const CodePage& page = Font.codePages[0];
  EXPECT_EQ(page.number, 1252);
  EXPECT_EQ(page.entries['A' - 32].glyph, 'A' - 32);
  // Characters up to 191 map straight to glyph c - 32, so 191 gives 159. From 192 on they all show
  // glyph 95, the box.
  EXPECT_EQ(page.entries[191 - 32].glyph, 159);
  for (int c = 192; c < 256; ++c) EXPECT_EQ(page.entries[c - 32].glyph, 95) << c;
  EXPECT_TRUE(Font.glyphs[300].points.empty());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Warning : created default codepage 250,140,120");
}

// A font with one fault each; the fault must refuse the whole file.
TEST_F(FontTest, CorruptFilesAreRefused) {
  // Each fault sits at or just past a limit where it can: 416 is the first glyph number beyond the
  // table, and 4 the first index beyond four points. The lambdas capture nothing, which lets them
  // convert to a plain function pointer.
  struct Case {
    const char* fault;
    void (*spoil)(content::FontFileImage&);
  } cases[] = {
      {"glyph number 65535", [](content::FontFileImage& f) { f.codePages[2].entries[40].glyph = 65535; }},
      {"glyph number 416", [](content::FontFileImage& f) { f.codePages[0].entries[0].glyph = 416; }},
      {"edge index past the points", [](content::FontFileImage& f) { f.glyphs[10].edges = {0, 4}; }},
      {"negative edge index", [](content::FontFileImage& f) { f.glyphs[10].edges = {-1, 2}; }},
      {"triangle index past the points", [](content::FontFileImage& f) { f.glyphs[11].triangles[5] = 4; }},
      {"curve edge past the edges",
       [](content::FontFileImage& f) {
         // The indices go in pairs, so these four make edges 0 and 1, and edge 2 is the first that
         // doesn't exist.
         f.glyphs[12].edges = {0, 1, 2, 3};
         f.glyphs[12].curves.resize(1);
         f.glyphs[12].curves[0].edgeB = 2;
       }},
      {"point not a number", [](content::FontFileImage& f) { f.glyphs[13].points[2].x = std::nanf(""); }},
      {"no code pages", [](content::FontFileImage& f) { f.codePages.clear(); }},
  };
  // Loaded first so that each refusal can be seen to leave seven code pages behind. Its file is
  // also the source for the damaged counts further down.
  ASSERT_TRUE(testing::LoadFont(testing::SmallFont(), "good.abc"));
  for (const Case& c : cases) {
    // A fresh copy for every case, so that a refusal can only come from the one fault.
    content::FontFileImage font = testing::SmallFont();
    c.spoil(font);
    EXPECT_FALSE(testing::LoadFont(font, "bad.abc")) << c.fault;
    EXPECT_EQ(Font.codePages.size(), 7u) << "the loaded font stays: " << c.fault;
  }
  // Counts larger than the file.
  std::vector<uint8_t> bytes = testing::ReadFileBytes("good.abc");
  // Sets the highest byte of the little-endian count after the 8-byte header: 0x7F makes it larger
  // than two thousand million, 0xFF makes it negative.
  for (uint8_t b : {0x7F, 0xFF}) {
    std::vector<uint8_t> spoilt = bytes;
    spoilt[8 + 3] = b;  // glyph 0's point count
    testing::WriteFileBytes("count.abc", spoilt);
    EXPECT_EQ(LoadCharacterSet("count.abc"), 0);
  }
  EXPECT_EQ(LoadCharacterSet("missing.abc"), 0);
}

// Every byte of the file is read: a file cut anywhere is refused and the
// font loaded before stays, while a changed console pixel is only a
// different pixel.
TEST_F(FontTest, CutFilesAreRefusedAndChangedPixelsLoad) {
  content::FontFileImage font = testing::SmallFont();
  // Gives one glyph edges and a curve, so that the records being cut hold these parts too.
  font.glyphs[1].edges = {0, 1, 2, 3};
  font.glyphs[1].curves.resize(1);
  font.glyphs[1].curves[0].edgeB = 1;
  font.codePages.resize(1);
  ASSERT_TRUE(testing::LoadFont(font, "seed.abc"));
  const std::vector<uint8_t> seed = testing::ReadFileBytes("seed.abc");
  std::vector<size_t> cuts;
  // About 150 cuts spread over the data, each keeping the 8-byte header whole; the next loop takes
  // the last eight bytes one at a time. The step can't be zero, as 416 glyph records make the file
  // far longer than 150 bytes.
  for (size_t keep = 8; keep < seed.size(); keep += seed.size() / 150) cuts.push_back(keep);
  for (size_t keep = seed.size() - 8; keep < seed.size(); ++keep) cuts.push_back(keep);
  for (size_t keep : cuts) {
    testing::WriteFileBytes("cut.abc", std::vector<uint8_t>(seed.begin(), seed.begin() + static_cast<long>(keep)));
    ASSERT_EQ(LoadCharacterSet("cut.abc"), 0) << keep;
    ASSERT_EQ(Font.codePages.size(), 1u) << keep;
  }
  // Glyph 0 has no points, edges, triangles or curves: its console bitmap
  // starts 16 bytes into the data.
  std::vector<uint8_t> changed = seed;
  // 8 bytes of header, 16 of counts, then byte 7 of the bitmap.
  changed[8 + 16 + 7] = 0xAB;
  testing::WriteFileBytes("changed.abc", changed);
  ASSERT_EQ(LoadCharacterSet("changed.abc"), 1);
  EXPECT_EQ(Font.glyphs[0].console[7], 0xAB);
}

// Two parallel edges are joined by a curve whose sides should be the straight lines x = 3 and x =
// 1, bent only by the start angle given to side 0.
TEST_F(FontTest, CurveSidesRunBetweenTheirEdges) {
  content::FontFileImage font = testing::SmallFont();
  content::FontGlyphRecord& g = font.glyphs[20];
  // Edge 0 across the bottom (left to right), edge 1 across the top.
  g.points = {{1, 1}, {3, 1}, {1, 5}, {3, 5}};
  g.triangles.clear();
  g.edges = {0, 1, 2, 3};
  content::FontCurveRecord curve;
  curve.edgeA = 0;
  curve.edgeB = 1;
  curve.flagA = 1;
  curve.flagB = 0;  // taken turned: both sides go upwards
  curve.startAngle[0] = 0.5f;
  g.curves = {curve};
  ASSERT_TRUE(testing::LoadFont(font));
  const Glyph& glyph = Font.glyphs[20];
  // Both edges run left to right as stored. The turning that flagB asks for affects how the curve
  // uses edge 1, not the edge's own direction.
  EXPECT_NEAR(glyph.edges[0].direction, 0.0f, 1e-6);
  EXPECT_NEAR(glyph.edges[1].direction, 0.0f, 1e-6);
  const GlyphCurve& c = glyph.curves[0];
  // Side 0 joins the right ends, (3,1) to (3,5), and side 1 the left ends, (1,1) to (1,5). Without
  // the turn the sides would cross.
  EXPECT_NEAR(c.start[0].x, 3, 1e-5);
  EXPECT_NEAR(c.start[0].y, 1, 1e-5);
  EXPECT_NEAR(c.end[0].x, 3, 1e-5);
  EXPECT_NEAR(c.end[0].y, 5, 1e-5);
  EXPECT_NEAR(c.start[1].x, 1, 1e-5);
  EXPECT_NEAR(c.end[1].x, 1, 1e-5);
  // Side 0 leaves at 0.5 rad from its chord: its offset slope is tan(0.5)
  // times the chord length, and it ends on the chord.
  EXPECT_NEAR(c.offset[0].c, std::tan(0.5f) * 4, 1e-5);
  // The offset is a cubic in t from 0 to 1. Its value at t = 1 is the sum of the coefficients,
  // which must be 0 for the side to meet its end point.
  EXPECT_NEAR(c.offset[0].a + c.offset[0].b + c.offset[0].c + c.offset[0].d, 0, 1e-5);
  EXPECT_FLOAT_EQ(c.offset[1].c, 0);
}

// Draws one right-angled triangle with its corners listed in both orders; the two pictures must be
// identical.
TEST_F(FontTest, RasterisedGlyphsFillEitherWinding) {
  content::FontFileImage font = testing::SmallFont();
  font.glyphs[30].points = {{0, 0}, {7, 0}, {7, 9}};
  font.glyphs[30].triangles = {0, 1, 2};
  font.glyphs[31].points = font.glyphs[30].points;
  font.glyphs[31].triangles = {0, 2, 1};
  ASSERT_TRUE(testing::LoadFont(font));
  std::vector<uint16_t> a(64 * 64), b(64 * 64);
  // The fill surface is shared state, so it is set again before the second glyph. 128 is the row
  // length in bytes: 64 pixels of 16 bits.
  SetFillSurface(a.data(), 128, 64, 64);
  RasteriseGlyph(30, -1, -1, 2, 2, 1);
  SetFillSurface(b.data(), 128, 64, 64);
  RasteriseGlyph(31, -1, -1, 2, 2, 1);
  EXPECT_EQ(a, b);
  int covered = 0;
  // Covered pixels hold 1, the value passed to RasteriseGlyph, so the sum is their count: about
  // 2048 of 4096.
  for (uint16_t v : a) covered += v;
  EXPECT_NEAR(covered, 64 * 64 / 2, 64 * 2);  // half the square, within a pixel along the diagonal
  EXPECT_EQ(a[64 + 63], 1);  // near the top right corner (y 9 is the top)
  EXPECT_EQ(a[63 * 64], 0);  // bottom left
}

// Capital letters after the escape switch the code page and yield no character (0). Small letters
// stand for a character, and one without a meaning, such as 'x', comes back as itself.
TEST_F(FontTest, CodePageSelectionAndEscapes) {
  ASSERT_TRUE(testing::LoadFont(testing::SmallFont()));
  SelectCodePage(5);
  EXPECT_EQ(Font.current, &Font.codePages[5]);
  SelectCodePage(7);  // not below the count: 0
  EXPECT_EQ(Font.current, &Font.codePages[0]);
  int stored = -1;
  // Stores the page and reports it in one call; 9 is beyond the seven pages and becomes 0.
  SetCodePageOrQuery(9, &stored);
  EXPECT_EQ(stored, 0);
  SetCodePageOrQuery(3, &stored);
  EXPECT_EQ(stored, 3);
  EXPECT_EQ(Font.current, &Font.codePages[0]);  // only stored
  struct Case {
    int code, result, page;
  } cases[] = {{'L', 0, 0}, {'E', 0, 1}, {'T', 0, 2}, {'B', 0, 3}, {'J', 0, 4}, {'C', 0, 5}, {'G', 0, 6},
               {'a', '*', -1}, {'c', ':', -1}, {'d', '\\', -1}, {'l', '<', -1}, {'q', '?', -1}, {'r', '>', -1},
               {'s', '/', -1}, {'t', '"', -1}, {'v', '|', -1}, {'x', 'x', -1}, {'^', '^', -1}};
  for (const Case& c : cases) {
    // Starts each case from page 0, so that a page selected by the previous letter can't pass for
    // this one's result.
    SelectCodePage(0);
    EXPECT_EQ(DecodeEscape(c.code), c.result) << char(c.code);
    if (c.page >= 0) {
      EXPECT_EQ(Font.current, &Font.codePages[size_t(c.page)]) << char(c.code);
    }
  }
}

TEST_F(FontTest, InterfaceCodePageFollowsTheTranslation) {
  content::FontFileImage font = testing::SmallFont();
  font.codePages[3].number = 1251;  // two pages of one number: the last one counts
  ASSERT_TRUE(testing::LoadFont(font));
  // Static, so the lambda can read it without a capture and later assignments change what it
  // returns.
  static const char* number;
  FontLink.translate = [](const char* key) { return std::string(key) == "tx_codepage" ? number : nullptr; };
  number = "1251";
  SetInterfaceCodePage();
  EXPECT_EQ(Font.interfaceCodePage, 5);
  EXPECT_EQ(Font.current, &Font.codePages[5]);
  EXPECT_TRUE(messages.empty());
  // No page has this number, so the choice falls back to page 0 and a warning is shown.
  number = "866";
  SetInterfaceCodePage();
  EXPECT_EQ(Font.interfaceCodePage, 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Warning : translation uses an unknown codepage 250,140,120");
}

TEST_F(FontTest, KeyboardCodePageFromTheLocale) {
  content::FontFileImage font = testing::SmallFont();
  font.codePages.resize(6);  // no Greek page
  ASSERT_TRUE(testing::LoadFont(font));
  const char* saved = getenv("LC_ALL");
  // Copied because setenv may invalidate the text getenv returned. After this, saved only tells
  // whether the variable existed.
  std::string keep = saved ? saved : "";
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  // With 0 the result goes only to the log; with 1 it is also shown as a message. That is why one
  // message is expected after three calls.
  DetectKeyboardCodePage(0);
  EXPECT_EQ(Font.keyboardCodePage, 5);
  EXPECT_NE(testing::ReadFileText("deb.log").find("kb : Cyrillic"), std::string::npos);
  setenv("LC_ALL", "el_GR.UTF-8", 1);
  DetectKeyboardCodePage(0);
  // The language is recognised, but its page was removed above, so page 0 serves and the log names
  // it "?".
  EXPECT_EQ(Font.keyboardCodePage, 0);
  EXPECT_NE(testing::ReadFileText("deb.log").find("kb : ?"), std::string::npos);
  setenv("LC_ALL", "tr_TR.UTF-8", 1);
  DetectKeyboardCodePage(1);
  EXPECT_EQ(Font.keyboardCodePage, 2);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Keyboard : Turkish 148,148,148");
  setenv("LC_ALL", "el_GR", 1);
  DetectKeyboardCodePage(1);
  EXPECT_EQ(messages.back(), "Keyboard : unknown 148,148,148");
  if (saved) {
    setenv("LC_ALL", keep.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

// Counts lit pixels instead of comparing a picture, so the test doesn't depend on exact glyph
// shapes. The message list is global and is emptied before and after.
TEST_F(FontTest, MessageLinesReachTheHostConsoleInTheFont) {
  std::string error;
  ASSERT_TRUE(content::BuildSampleData("out", error)) << error;
  ASSERT_EQ(LoadCharacterSet("out\\data\\abc\\abc.abc"), 1);
  ClearMessageLines();
  Colour white{255, 255, 255, 0};
  ShowMessage("load bans", &white, -1);
  ConsoleBitmap console(200, 400);
  DrawMessagesToBitmap(&console, 264, 360);
  int lit = 0;
  for (uint32_t p : console.pixels) lit += p != 0;
  EXPECT_GT(lit, 20);
  FreeCharacterSet();  // without a font the console stays as it is
  ConsoleBitmap empty(200, 400);
  DrawMessagesToBitmap(&empty, 264, 360);
  for (uint32_t p : empty.pixels) ASSERT_EQ(p, 0u);
  ClearMessageLines();
}

}  // namespace
}  // namespace qov
