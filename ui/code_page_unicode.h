// The Windows code pages of the font as Unicode: typed text and the
// clipboard arrive as Unicode and become bytes of the keyboard's code page;
// the content builder draws each byte's glyph from its character.
#pragma once
#include <cstdint>

namespace qov {

// The character of a byte of code page `number` (1252, 1250, 1254, 1257,
// 932, 1251, 1253); 0 when the page has none there.
int CodePageToUnicode(int number, int byte);

// The byte of code page `number` that holds the character; -1 when it has
// none. An unknown page is taken as Latin-1.
int UnicodeToCodePage(int number, uint32_t codePoint);

}  // namespace qov
