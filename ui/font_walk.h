// The walk through a caret-coded text that measuring and every kind of text
// drawing share: byte positions (a code counts two), colour codes, code page
// switches and the code page entry of every character that is drawn.
#pragma once
#include "ui/font.h"

namespace qov {

enum TextColourCode {
  TEXT_COLOUR_DEFAULT = -1,  // ^8, ^9, ^: : back to the text's own colour
};

// `visitor` has:
//   void Character(const CodePageEntry& entry, int position)
//   void Colour(int code)   // 0..7 (bits red 1, green 2, blue 4) or TEXT_COLOUR_DEFAULT
// Returns the byte count at the end. The code page `codePage` is selected
// first; ^8 returns to it, ^: selects 0.
template <typename Visitor>
int WalkText(const char* text, int codePage, Visitor& visitor) {
  SelectCodePage(codePage);
  int position = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  while (*p) {
    int c = *p;
    int width = 1;
    if (c == '^' && p[1]) {
      int code = p[1];
      width = 2;
      if (code >= '0' && code <= '7') {
        visitor.Colour(code - '0');
        c = 0;
      } else if (code == '8') {
        visitor.Colour(TEXT_COLOUR_DEFAULT);
        SelectCodePage(codePage);
        c = 0;
      } else if (code == '9') {
        visitor.Colour(TEXT_COLOUR_DEFAULT);
        c = 0;
      } else if (code == ':') {
        visitor.Colour(TEXT_COLOUR_DEFAULT);
        SelectCodePage(0);
        c = 0;
      } else if (code == '^') {
        c = '^';
      } else {
        c = DecodeEscape(code);
      }
    }
    if (c >= 32 && c < 256 && Font.current) visitor.Character(Font.current->entries[c - 32], position);
    position += width;
    p += width;
  }
  return position;
}

// The packed colour of a caret colour digit.
uint32_t CaretColour(int code);

}  // namespace qov
