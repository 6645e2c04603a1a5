/*
 * Splits a text file into pages of wrapped lines and turns a page into label controls. Read fills
 * lines from the file's current position, LineCount finds how far the page reaches, and
 * AddControls places a label for each line with text. Read leaves the lines after the last one it
 * reached untouched, so a reused page needs Clear first.
 */
#include "ui/text_page.h"

#include <cstring>

#include "ui/controls.h"
#include "ui/text_helpers.h"

namespace qov {

void TextPage::ClearFrom(int n) {
  for (int i = n < 0 ? 0 : n; i < TEXT_PAGE_LINES; ++i) lines[i][0] = 0;
}

int TextPage::LineCount() const {
  for (int i = TEXT_PAGE_LINES - 1; i >= 0; --i) {
    if (lines[i][0]) return i + 1;
  }
  return 0;
}

int TextPage::AddControls(float x1, float x2, float y, float lineHeight, Colour* colour) const {
  int count = LineCount();
  for (int i = 0; i < count; ++i, y += lineHeight) {
    if (lines[i][0]) {
      AddControl(nullptr, x1, y, x2, y + lineHeight, 0, lines[i], 0, 0, ControlStyle::Label, colour, nullptr);
    }
  }
  return count;
}

int TextPage::Read(FILE* file, const char* firstLine, int width) {
  if (width > TEXT_PAGE_WIDTH) width = TEXT_PAGE_WIDTH;
  if (width < 2) width = 2;
  int c;
  do {
    c = getc(file);
  } while (c == '\r' || c == '\n');
  int line = 0;
  if (firstLine) {
    CopyStringPadded(lines[0], firstLine, TEXT_PAGE_WIDTH);
    line = 1;
  }
  if (line < TEXT_PAGE_LINES) lines[line][0] = 0;
  int length = 0;
  // The first character is already read; a full page reads no further, so
  // the next page starts right after it.
  for (bool haveCharacter = true; line < TEXT_PAGE_LINES; haveCharacter = false) {
    if (!haveCharacter) c = getc(file);
    // Skipping CR makes a CR LF pair end one line, not two.
    if (c == '\r') continue;
    if (c == EOF || c == '\\') return 1;
    if (c == '\n') {
      if (++line < TEXT_PAGE_LINES) lines[line][0] = 0;
      length = 0;
      continue;
    }
    if (length == width - 1) {
      // The line is full: its last word moves to the next line.
      if (line + 1 == TEXT_PAGE_LINES) return 0;
      // With width 10, "one two t" is full when "h" arrives: the line becomes "one two" and the
      // next one starts with "t", then "h". Without a blank the line stays whole. The moved word
      // is shorter than width - 1, so the new character fits behind it.
      char* full = lines[line];
      char* next = lines[line + 1];
      char* blank = strrchr(full, ' ');
      int moved = 0;
      if (blank) {
        moved = static_cast<int>(strlen(blank + 1));
        memcpy(next, blank + 1, static_cast<size_t>(moved));
        *blank = 0;
      }
      ++line;
      length = moved;
    }
    lines[line][length++] = static_cast<char>(c);
    lines[line][length] = 0;
  }
  return 0;
}

}  // namespace qov
