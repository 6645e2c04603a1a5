/*
 * Builds a small font image in memory, then writes it to disk and loads it back, so that a test
 * can change the image in between.
 */
#include "tests/support/font_fixture.h"

#include "ui/code_page.h"
#include "ui/font.h"

namespace qov::testing {

float SmallFontWidth(int glyph) { return glyph == 0 ? 1.0f : float(1 + glyph % 5); }

content::FontFileImage SmallFont() {
  content::FontFileImage font;
  font.glyphs.resize(GLYPH_COUNT);
  for (int n = 1; n < GLYPH_COUNT; ++n) {
    float w = SmallFontWidth(n);
    content::FontGlyphRecord& g = font.glyphs[size_t(n)];
    // Glyph 7, for example, is 1 + 7 % 5 = 3 wide. The two triangles share the diagonal from
    // corner 0 to corner 2.
    g.points = {{0, 0}, {w, 0}, {w, 9}, {0, 9}};
    g.triangles = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 9 * 11; ++i) g.console[i] = uint8_t(i % 3 == 0 ? 255 : 40);
  }
  for (int page = 0; page < NAMED_CODE_PAGES; ++page) {
    content::FontCodePageRecord record;
    record.number = CODE_PAGE_NUMBERS[page];
    // 'A' (65) maps to glyph 33, and the space (32) to the empty glyph 0.
    for (int c = 32; c < 256; ++c) record.entries[c - 32].glyph = uint16_t(c - 32);
    font.codePages.push_back(record);
  }
  return font;
}

bool LoadFont(const content::FontFileImage& font, const std::string& path, int version) {
  std::string error;
  return content::WriteCharacterSet(path, font, version, error) && LoadCharacterSet(path.c_str()) == 1;
}

}  // namespace qov::testing
