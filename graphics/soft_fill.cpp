#include "graphics/soft_fill.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qov {

FillSurface FillTarget;
int FillClipTop = 0;
int FillClipBottom = 0;
int FillCornerX[3];
int FillCornerY[3];

namespace {

uint8_t* fillRow = nullptr;  // null while the row lies outside the picture
uint16_t fillColour = 0;
uint32_t fillPair = 0;  // two pixels of the colour, for 32-bit writes

void SetColour(uint16_t colour) {
  fillColour = colour;
  fillPair = uint32_t{colour} * 65537u;
}

// One side of the triangle being walked: a Bresenham walk down the rows in
// quarter-pixel precision.
struct FillEdge {
  int x = 0;      // pixel column
  int step = 1;   // +1 or -1
  int dx = 0;     // |x(b) - x(a)|, quarter pixels
  int dy = 0;     // y(b) - y(a), quarter pixels
  int error = 0;
  bool xMajor = false;

  void Setup(int a, int b) {
    int ax = FillCornerX[a], ay = FillCornerY[a];
    int bx = FillCornerX[b], by = FillCornerY[b];
    x = ax >> 2;
    dy = by - ay;
    step = bx >= ax ? 1 : -1;
    dx = std::abs(bx - ax);
    int fy = ay & 3, fx = ax & 3;
    xMajor = dy < dx;
    if (xMajor) {
      error = (dx * fy >> 2) + (step > 0 ? dy - (dy * fx >> 2) : dy * fx >> 2);
    } else {
      error = (step > 0 ? dy * fx >> 2 : dy - (dy * fx >> 2)) + dx - (dx * fy >> 2);
    }
  }
  // Steps of an edge flatter than 45 degrees, taken before the row is filled.
  void StepBeforeRow() {
    if (!xMajor) return;
    // A level edge would never reach the next row; such an edge is always
    // replaced before its first row, the guard keeps bad corners finite.
    while (error < dx && dy > 0) {
      x += step;
      error += dy;
    }
    error -= dx;
  }
  void StepAfterRow() {
    if (xMajor) return;
    error += dx;
    if (error >= dy) {
      x += step;
      error -= dy;
    }
  }
};

}  // namespace

void SetFillSurface(uint16_t* pixels, int pitchBytes, int width, int height) {
  FillTarget.pixels = reinterpret_cast<uint8_t*>(pixels);
  FillTarget.pitch = pitchBytes;
  FillTarget.width = width;
  FillTarget.height = height;
  FillClipTop = 0;
  FillClipBottom = height;
}

void SetFillRow(int row) {
  fillRow = (FillTarget.pixels && row >= 0 && row < FillTarget.height)
                ? FillTarget.pixels + static_cast<ptrdiff_t>(row) * FillTarget.pitch
                : nullptr;
}

void FillSpan(int x0, int x1) {
  if (!fillRow) return;
  // Columns come from glyph outlines read from a file: keep them inside.
  x0 = std::max(x0, 0);
  x1 = std::min(x1, FillTarget.width);
  if (x0 >= x1) return;
  uint8_t* first = fillRow + 2 * x0;
  uint8_t* end = fillRow + 2 * x1;
  if (reinterpret_cast<uintptr_t>(first) & 3) {
    memcpy(first, &fillColour, 2);
    first += 2;
  }
  if (first < end && (reinterpret_cast<uintptr_t>(end) & 3)) {
    end -= 2;
    memcpy(end, &fillColour, 2);
  }
  for (uint8_t* p = first; p < end; p += 4) memcpy(p, &fillPair, 4);
}

void FillSurfaceRect(int x0, int y0, int x1, int y1, uint16_t colour) {
  SetColour(colour);
  y0 = std::max(y0, 0);
  y1 = std::min(y1, FillTarget.height);
  for (int y = y0; y < y1; ++y) {
    SetFillRow(y);
    FillSpan(x0, x1);
  }
}

void FillScreenSurface(uint16_t colour) { FillSurfaceRect(0, 0, FillTarget.width, FillTarget.height, colour); }

void FillSurfaceTriangle(uint16_t colour) {
  SetColour(colour);
  const int* cy = FillCornerY;
  int top;
  if (cy[2] < cy[0] && cy[2] < cy[1]) {
    top = 2;
  } else {
    top = cy[1] < cy[0] ? 1 : 0;
  }
  int ymin = std::min({cy[0], cy[1], cy[2]});
  int ymax = std::max({cy[0], cy[1], cy[2]});
  int row = ymin >> 2;
  int endRow = std::min({ymax >> 2, FillClipBottom, FillTarget.height});
  if (row < 0) return;
  int next = (top + 1) % 3;
  int previous = (top + 2) % 3;
  FillEdge left, right;
  left.Setup(top, next);
  right.Setup(top, previous);
  int middleRow = std::min(cy[next], cy[previous]) >> 2;
  for (; row < endRow; ++row) {
    if (row == middleRow) {
      if (cy[next] <= cy[previous]) {
        left.Setup(next, (next + 1) % 3);
      } else {
        right.Setup(previous, (previous + 2) % 3);
      }
    }
    left.StepBeforeRow();
    right.StepBeforeRow();
    if (row >= FillClipTop && left.x < right.x) {
      SetFillRow(row);
      FillSpan(left.x, right.x);
    }
    left.StepAfterRow();
    right.StepAfterRow();
  }
}

}  // namespace qov
