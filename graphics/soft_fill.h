// The software filler for 16-bit pictures in memory: the font pages and the
// number plate textures are drawn with it, away from the graphics device.
//
// The caller points the surface at its picture, sets the clip rows and then
// fills rectangles, spans or triangles. Triangle corners are in quarter
// pixels (pixel x 4 + fraction), given in FillCornerX / FillCornerY.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

struct FillSurface {
  uint8_t* pixels = nullptr;  // first byte of row 0
  int pitch = 0;              // bytes from one row to the next
  int width = 0;              // pixels
  int height = 0;             // pixels
};

extern FillSurface FillTarget;
extern int FillClipTop;     // first row that triangles may fill
extern int FillClipBottom;  // rows from here on are never filled
extern int FillCornerX[3];  // quarter pixels
extern int FillCornerY[3];  // quarter pixels

// Points the filler at a picture and opens the clip rows to all of it.
void SetFillSurface(uint16_t* pixels, int pitchBytes, int width, int height);

// The whole surface in one value.
void FillScreenSurface(uint16_t colour);
// Rows y0 .. y1 - 1, pixels x0 .. x1 - 1.
void FillSurfaceRect(int x0, int y0, int x1, int y1, uint16_t colour);
// Pixels x0 .. x1 - 1 of the current row in the current colour (set by the
// rectangle and triangle fills).
void FillSpan(int x0, int x1);
// The triangle of FillCornerX / FillCornerY. Only one winding draws: seen on
// the screen (rows going down), the corners must turn the way that puts the
// corner after the top one on the left; the other winding draws nothing.
void FillSurfaceTriangle(uint16_t colour);

// Sets the row that FillSpan writes (clip rows do not apply here).
void SetFillRow(int row);

}  // namespace qov
