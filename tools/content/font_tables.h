// Standard character tables that the font builder maps glyphs through (the
// code pages themselves are ui/code_page_unicode.h).
#pragma once
#include <cstdint>

namespace qov::content {

// An accented letter: its base letter and combining marks (second 0 if one).
struct Decomposition {
  uint16_t letter, base, mark, secondMark;
};
extern const Decomposition DECOMPOSITIONS[];
extern const int DECOMPOSITION_COUNT;

}  // namespace qov::content
