// Standard character tables that the font builder maps glyphs through.
#pragma once
#include <cstdint>

namespace qov::content {

struct CodePageTable {
  int number;             // Windows code page number
  uint16_t unicode[128];  // characters 0x80..0xFF; 0 where the page has none
};
extern const CodePageTable CODE_PAGE_TABLES[];
extern const int CODE_PAGE_TABLE_COUNT;

// An accented letter: its base letter and combining marks (second 0 if one).
struct Decomposition {
  uint16_t letter, base, mark, secondMark;
};
extern const Decomposition DECOMPOSITIONS[];
extern const int DECOMPOSITION_COUNT;

}  // namespace qov::content
