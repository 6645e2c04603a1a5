/*
 * Draws caret-coded text into a ConsoleBitmap one pixel at a time. DrawTextGdi builds a GdiWalk
 * and passes it to WalkText, which calls back Character and Colour as it meets characters and
 * colour codes. Pen position, current colour and the stop flag live in the walk object between
 * those calls.
 */
#include "ui/font_gdi.h"

#include "ui/font.h"
#include "ui/font_walk.h"

namespace qov {

namespace {

// The faintest console pixel that is drawn.
constexpr int MIN_INTENSITY = 65;

// Dividing by 256 keeps a channel within its byte but slightly dims it: 255 at intensity 255
// becomes 254.
uint32_t Scaled(uint32_t colour, int intensity) {
  uint32_t r = (colour & 255) * uint32_t(intensity) / 256;
  uint32_t g = ((colour >> 8) & 255) * uint32_t(intensity) / 256;
  uint32_t b = ((colour >> 16) & 255) * uint32_t(intensity) / 256;
  return r | (g << 8) | (b << 16);
}

struct GdiWalk {
  ConsoleBitmap& dc;
  int x, y, left, limit, cursor;
  uint32_t colour, defaultColour;
  bool stopped = false;

  void DrawCursor() {
    // The cursor takes the blank column left by the previous character's advance; at the left edge
    // there is no such gap.
    int column = x == left ? x : x - 1;
    for (int row = 0; row < CONSOLE_LINE_HEIGHT; ++row) dc.SetPixel(column, y + row, GdiColour(255, 255, 255));
  }
  // Rows of the glyph's console width; at most `columns` of each drawn.
  void DrawBitmap(const Glyph& glyph, int columns) {
    int stride = glyph.consoleWidth;
    for (int row = 0; row < CONSOLE_LINE_HEIGHT; ++row) {
      for (int column = 0; column < columns && column < stride; ++column) {
        int intensity = glyph.console[row * stride + column];
        if (intensity >= MIN_INTENSITY) dc.SetPixel(x + column, y + row, Scaled(colour, intensity));
      }
    }
  }
  void Character(const CodePageEntry& entry, int position) {
    // Once one character fails to fit, later narrower ones are skipped too, though the walk still
    // runs to the end and counts bytes.
    if (stopped) return;
    const Glyph& glyph = GlyphAt(entry.glyph);
    // With left 10 and limit 20, a glyph 6 wide is drawn at x 24 but stops the text at x 25.
    if (x + glyph.consoleWidth > left + limit) {
      stopped = true;
      return;
    }
    if (position == cursor) DrawCursor();
    if (entry.glyph) DrawBitmap(glyph, glyph.consoleWidth);
    // The accent's bitmap lies over the glyph's, from the same corner.
    if (entry.accent) {
      const Glyph& accent = GlyphAt(entry.accent);
      DrawBitmap(accent, accent.consoleWidth < glyph.consoleWidth ? accent.consoleWidth : glyph.consoleWidth);
    }
    x += glyph.consoleWidth + 1;
  }
  void Colour(int code) {
    colour = code == TEXT_COLOUR_DEFAULT ? defaultColour
                                         : GdiColour(code & 1 ? 255 : 0, code & 2 ? 255 : 0, code & 4 ? 255 : 0);
  }
};

}  // namespace

int DrawTextGdi(ConsoleBitmap& dc, const char* text, int x, int y, uint32_t colour, int widthLimit, int cursor,
                int codePage) {
  GdiWalk walk{dc, x, y, x, widthLimit, cursor, colour, colour};
  int end = WalkText(text, codePage, walk);
  // Character is never called for the position after the last byte, so a cursor at the end is
  // drawn here.
  if (!walk.stopped && end == cursor) walk.DrawCursor();
  return walk.x;
}

void DrawConsoleText(void* deviceContext, const char* text, int x, int y, uint32_t colour, int widthLimit,
                     int cursor, int codePage) {
  if (deviceContext) DrawTextGdi(*static_cast<ConsoleBitmap*>(deviceContext), text, x, y, colour, widthLimit, cursor, codePage);
}

}  // namespace qov
