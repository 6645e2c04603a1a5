// A page of up to 20 wrapped lines read from a help or lesson text file.
// Files hold pages separated by a backslash; lines end at CR or LF.
#pragma once
#include <cstdio>

namespace qov {

struct Colour;

constexpr int TEXT_PAGE_LINES = 20;
constexpr int TEXT_PAGE_WIDTH = 128;

struct TextPage {
  char lines[TEXT_PAGE_LINES][TEXT_PAGE_WIDTH];  // zero-terminated; empty: first byte 0

  void Clear() { ClearFrom(0); }
  // Empties lines n..19 (nothing for n of 20 or more).
  void ClearFrom(int n);
  // 1 + the index of the last non-empty line, 0 when all are empty.
  int LineCount() const;
  // Reads one page from the file's position: `firstLine` (when given) becomes
  // line 0; lines hold at most width - 1 characters (width at most 128) and
  // long lines wrap at their last blank. Returns 1 when the page ended at a
  // backslash (the next call continues after it) or at the end of the file,
  // 0 when 20 lines were filled first.
  int Read(FILE* file, const char* firstLine, int width);
  // A label without owner for every line up to LineCount, from (x1, y) to
  // (x2, y + lineHeight), y growing by the line height for empty lines too.
  // The page must live until the frame is drawn. Returns the line count.
  int AddControls(float x1, float x2, float y, float lineHeight, Colour* colour) const;
};

}  // namespace qov
