/*
 * Checks the mapping between single bytes of a code page and Unicode in both directions: known
 * pairs, a round trip over the 256 byte values, and the failure values. These differ by direction:
 * CodePageToUnicode answers 0 for a hole, UnicodeToCodePage answers -1 for a character the page
 * lacks.
 */
#include "ui/code_page_unicode.h"

#include <gtest/gtest.h>

namespace qov {
namespace {

TEST(CodePageUnicodeTest, KnownCharacters) {
  struct Row {
    int page;
    int byte;
    uint32_t unicode;
  } rows[] = {
      {1252, 0x80, 0x20AC}, {1252, 0xC4, 0x00C4}, {1250, 0x8A, 0x0160}, {1250, 0xE8, 0x010D},
      {1254, 0xF0, 0x011F}, {1257, 0xE0, 0x0105}, {1251, 0xE4, 0x0434}, {1251, 0xC0, 0x0410},
      {1253, 0xE1, 0x03B1}, {932, 0xB1, 0xFF71},   {1251, 'A', 'A'},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.page);
    EXPECT_EQ(CodePageToUnicode(r.page, r.byte), static_cast<int>(r.unicode));
    EXPECT_EQ(UnicodeToCodePage(r.page, r.unicode), r.byte);
  }
}

TEST(CodePageUnicodeTest, EveryByteComesBack) {
  for (int page : {1252, 1250, 1254, 1257, 1251, 1253, 932}) {
    for (int b = 0; b < 256; ++b) {
      int u = CodePageToUnicode(page, b);
      // A 0 means there is no character to map back. A page giving two bytes the same character
      // would fail below.
      if (u == 0) continue;
      EXPECT_EQ(UnicodeToCodePage(page, static_cast<uint32_t>(u)), b) << page << " " << b;
    }
  }
}

TEST(CodePageUnicodeTest, MissingCharacters) {
  EXPECT_EQ(UnicodeToCodePage(1252, 0x0434), -1);  // no Cyrillic in Latin-1
  EXPECT_EQ(UnicodeToCodePage(1251, 0x00C4), -1);
  EXPECT_EQ(UnicodeToCodePage(932, 0x65E5), -1);  // kanji need two bytes
  EXPECT_EQ(CodePageToUnicode(1253, 0xAA), 0);     // a hole in the Greek page
  EXPECT_EQ(UnicodeToCodePage(437, 0xE9), 0xE9);   // unknown page: Latin-1
}

}  // namespace
}  // namespace qov
