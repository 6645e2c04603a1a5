#include "graphics/soft_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qov {
namespace {

struct Picture {
  int width, height;
  std::vector<uint16_t> pixels;
  Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {
    SetFillSurface(pixels.data(), w * 2, w, h);
  }
  std::string Rows() const {
    std::string out;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) out += pixels[size_t(y * width + x)] ? '#' : '.';
      out += '\n';
    }
    return out;
  }
};

void Corners(std::initializer_list<int> xy) {
  auto p = xy.begin();
  for (int i = 0; i < 3; ++i) {
    FillCornerX[i] = *p++;
    FillCornerY[i] = *p++;
  }
}

TEST(SoftFillTest, SpansWriteExactlyTheirPixels) {
  struct Case {
    int x0, x1;
    const char* row;
  } cases[] = {
      {3, 8, "...#####.."},  // pixel 3 alone, 4..7 as pairs
      {4, 5, "....#....."},  // one aligned pixel
      {3, 4, "...#......"},  // one unaligned pixel
      {0, 10, "##########"},
      {5, 5, ".........."},
      {-4, 2, "##........"},  // kept inside the picture
      {8, 40, "........##"},
  };
  for (const Case& c : cases) {
    Picture picture(10, 1);
    FillSurfaceRect(c.x0, 0, c.x1, 1, 7);
    EXPECT_EQ(picture.Rows(), std::string(c.row) + "\n") << c.x0 << ".." << c.x1;
  }
}

TEST(SoftFillTest, RectanglesAndTheWholeSurface) {
  Picture picture(6, 4);
  FillSurfaceRect(1, 1, 4, 3, 0x1234);
  EXPECT_EQ(picture.Rows(), "......\n.###..\n.###..\n......\n");
  EXPECT_EQ(picture.pixels[7], 0x1234);
  FillSurfaceRect(0, 3, 6, 3, 9);  // no rows
  FillSurfaceRect(0, 3, 6, 2, 9);
  EXPECT_EQ(picture.Rows(), "......\n.###..\n.###..\n......\n");
  FillScreenSurface(5);
  EXPECT_EQ(picture.Rows(), "######\n######\n######\n######\n");
}

// The triangle (1, 0), (8.5, 4), (0.5, 7.75) in pixels.
// A column is filled from the one that holds the left edge up to the one
// before the right edge: the left side leans out, the right side in.
const char* const TRIANGLE =
    ".#........\n"
    "####......\n"
    "######....\n"
    "########..\n"
    "######....\n"
    "####......\n"
    "##........\n"
    "..........\n";

TEST(SoftFillTest, TriangleCoverageMatchesItsOutline) {
  Picture picture(10, 8);
  // Corner 0 at the top; the next corner (the bottom one) on the left.
  Corners({4, 0, 2, 31, 34, 16});
  FillSurfaceTriangle(1);
  EXPECT_EQ(picture.Rows(), TRIANGLE);
  // Every filled pixel's centre lies within a pixel of the true outline.
  auto inside = [](float x, float y, float slack) {
    float ax = 1, ay = 0, bx = 0.5f, by = 7.75f, cx = 8.5f, cy = 4;
    auto side = [&](float px, float py, float qx, float qy) {
      float nx = qy - py, ny = px - qx, n = std::hypot(nx, ny);
      return ((x - px) * nx + (y - py) * ny) / n;
    };
    return side(ax, ay, bx, by) >= -slack && side(bx, by, cx, cy) >= -slack && side(cx, cy, ax, ay) >= -slack;
  };
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      if (picture.pixels[size_t(y * 10 + x)]) {
        EXPECT_TRUE(inside(x + 0.5f, y + 0.5f, 1.0f)) << x << "," << y;
      }
      // and every pixel well inside is filled
      if (inside(x + 0.5f, y + 0.5f, -1.0f)) {
        EXPECT_TRUE(picture.pixels[size_t(y * 10 + x)]) << x << "," << y;
      }
    }
  }
}

TEST(SoftFillTest, ReversedWindingDrawsNothing) {
  Picture picture(10, 8);
  Corners({4, 0, 34, 16, 2, 31});
  FillSurfaceTriangle(1);
  EXPECT_EQ(picture.Rows().find('#'), std::string::npos);
}

TEST(SoftFillTest, ClipRowsAndPicturesEdge) {
  {
    Picture picture(10, 8);
    FillClipTop = 2;
    FillClipBottom = 4;
    Corners({4, 0, 2, 31, 34, 16});
    FillSurfaceTriangle(1);
    EXPECT_EQ(picture.Rows(),
              "..........\n..........\n######....\n########..\n..........\n..........\n..........\n..........\n");
  }
  {
    // A triangle that begins above the picture is not drawn at all.
    Picture picture(10, 8);
    Corners({4, -8, 2, 31, 34, 16});
    FillSurfaceTriangle(1);
    EXPECT_EQ(picture.Rows().find('#'), std::string::npos);
  }
  {
    // One that runs past the bottom stops at the last row.
    Picture picture(10, 4);
    Corners({4, 0, 2, 31, 34, 16});
    FillSurfaceTriangle(1);
    EXPECT_EQ(picture.Rows(), std::string(TRIANGLE).substr(0, 44));
  }
}

}  // namespace
}  // namespace qov
