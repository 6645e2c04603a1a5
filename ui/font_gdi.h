// Text in the host console: each character's small console bitmap is set
// pixel by pixel into the console's memory bitmap, as a GDI device context
// would take it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qov {

// A GDI colour: 0x00BBGGRR.
constexpr uint32_t GdiColour(int r, int g, int b) {
  return uint32_t(r & 255) | (uint32_t(g & 255) << 8) | (uint32_t(b & 255) << 16);
}

// The console's drawing surface. Pixels outside it are ignored.
struct ConsoleBitmap {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // GDI colours, row by row

  ConsoleBitmap() = default;
  ConsoleBitmap(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
  void SetPixel(int x, int y, uint32_t colour) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
  }
  uint32_t Pixel(int x, int y) const {
    return (x >= 0 && y >= 0 && x < width && y < height) ? pixels[size_t(y) * size_t(width) + size_t(x)] : 0;
  }
};

// Draws a caret-coded text with its top left at pixel (x, y). Characters
// advance by their console width + 1 pixels; drawing stops before a
// character that would end beyond x + widthLimit. A cursor at byte position
// n is a white line of the console line height left of the character there.
// Returns the x after the last character drawn.
int DrawTextGdi(ConsoleBitmap& dc, const char* text, int x, int y, uint32_t colour, int widthLimit, int cursor,
                int codePage);

// DrawTextGdi for the message lines, whose device context is a
// ConsoleBitmap.
void DrawConsoleText(void* deviceContext, const char* text, int x, int y, uint32_t colour, int widthLimit,
                     int cursor, int codePage);

}  // namespace qov
