// A small character set for tests, made with the content builder's writer:
// glyph n (1..415) is a filled box from x 0 to its width, the width being
// 1 + n % 5 design units (glyph 0 is empty); code page 0 maps characters to
// glyphs in order, the other pages are copies with the numbers of the seven
// named pages. Tests change entries before writing.
#pragma once
#include <string>

#include "tools/content/font_writer.h"

namespace qov::testing {

content::FontFileImage SmallFont();
float SmallFontWidth(int glyph);  // the width glyph n gets when loaded
// Writes `font` to `path` and loads it; false when the load fails.
bool LoadFont(const content::FontFileImage& font, const std::string& path = "abc.abc", int version = 247);

}  // namespace qov::testing
