/*
 * Turns glyph outlines into filled pictures and packs the loaded font onto texture pages.
 * RasteriseGlyph sends an outline's triangles and curve bands through GlyphFrame to the surface
 * filler, which works on the global fill target. CreateFontTextures points that target at a page
 * buffer, places the glyphs row by row, records their texture coordinates and passes finished
 * buffers to MakePage. It must run after the character set is loaded, and the page flags it sets
 * are what FontPageUsable reads.
 */
#include "ui/font_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/soft_fill.h"
#include "ui/font_links.h"

namespace qov {

int GlyphCurveSteps = 4;
std::vector<std::vector<uint32_t>> FontPageImages;

namespace {

// On a 1024 pixel page one screen unit is 512 pixels, so a full cell is 80 x 120 pixels.
constexpr float CELL_WIDTH = 0.15625f;    // screen units of a page for 7 design units
constexpr float CELL_HEIGHT = 0.234375f;  // for 9 design units
// Rows lie 128 pixels apart, which leaves 8 blank pixels below a cell of 120.
constexpr float ROW_STEP = 0.25f;
constexpr float PAGE_LEFT = -0.984375f;
constexpr float PAGE_RIGHT = 0.984375f;
constexpr float PAGE_TOP = -0.9921875f;
// Row tops run from -0.9921875 in steps of 0.25: the eighth is 0.7578125 and fits, the ninth would
// be 1.0078125 and ends the page.
constexpr float LAST_ROW_TOP = 0.99f;
constexpr float GLYPH_GAP = 0.015625f;
constexpr uint16_t COVERED = 0xFFFF;

// Pages whose texture exists (or was kept as an image).
bool pageMade[FONT_PAGE_COUNT];

// Maps design points of one glyph to quarter pixels of the fill surface.
struct GlyphFrame {
  float x, y, w, h;
  // Far enough outside any surface to be clipped, small enough for ints.
  static constexpr float LIMIT = 1 << 24;
  // Design y points up and surface y down, hence the flip: design point (0, 9) lands on (x, y) and
  // (7, 0) on (x + w, y + h). On a surface 1024 wide, sx -1 gives 0 and sx 1 gives 4096 quarter
  // pixels.
  bool Map(PointF p, int* qx, int* qy) const {
    float sx = x + w * p.x / 7.0f;
    float sy = y + h * (1.0f - p.y / 9.0f);
    float px = (sx + 1.0f) * static_cast<float>(FillTarget.width) * 2.0f;  // x 4 quarter pixels / 2
    float py = (sy + 1.0f) * static_cast<float>(FillTarget.height) * 2.0f;
    // Written as a negated test so that a coordinate that is not a number is refused as well.
    if (!(std::fabs(px) < LIMIT && std::fabs(py) < LIMIT)) return false;
    *qx = static_cast<int>(std::floor(px + 0.5f));
    *qy = static_cast<int>(std::floor(py + 0.5f));
    return true;
  }
};

// Fills one triangle of design points whatever its winding: the filler
// draws one winding only.
void FillDesignTriangle(const GlyphFrame& frame, PointF a, PointF b, PointF c, uint16_t value) {
  PointF corners[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    // One corner out of range drops the whole triangle.
    if (!frame.Map(corners[i], &FillCornerX[i], &FillCornerY[i])) return;
  }
  // Corners may reach 2^24 either way, so the products need 64 bits. The sign tells the winding,
  // and swapping two corners reverses it.
  int64_t cross = int64_t{FillCornerX[1] - FillCornerX[0]} * (FillCornerY[2] - FillCornerY[0]) -
                  int64_t{FillCornerY[1] - FillCornerY[0]} * (FillCornerX[2] - FillCornerX[0]);
  if (cross > 0) {
    std::swap(FillCornerX[1], FillCornerX[2]);
    std::swap(FillCornerY[1], FillCornerY[2]);
  }
  FillSurfaceTriangle(value);
}

// Point at t (0..1) on one of the band's two edges: the chord from start to end, pushed sideways
// by the cubic. The single division by the length scales the normal to unit length; a chord of no
// length gets no offset.
PointF CurvePoint(const GlyphCurve& curve, int side, float t) {
  PointF s = curve.start[side], e = curve.end[side];
  float cx = e.x - s.x, cy = e.y - s.y;
  float length = std::hypot(cx, cy);
  const CubicCurveF& f = curve.offset[side];
  float offset = length > 0 ? (((f.a * t + f.b) * t + f.c) * t + f.d) / length : 0.0f;
  // The offset runs along the chord's left normal (-cy, cx) / length.
  return {s.x + t * cx - offset * cy, s.y + t * cy + offset * cx};
}

// Fills the band between the two edges as a strip of quads, two triangles apiece. Neighbouring
// quads share their corner points, so no gap opens between them.
void FillCurve(const GlyphFrame& frame, const GlyphCurve& curve, uint16_t value) {
  int steps = std::max(GlyphCurveSteps, 1);
  PointF a0 = curve.start[0], b0 = curve.start[1];
  for (int i = 1; i <= steps; ++i) {
    // The last step lands exactly on the far edge.
    float t = i == steps ? 1.0f : static_cast<float>(i) / static_cast<float>(steps);
    PointF a1 = i == steps ? curve.end[0] : CurvePoint(curve, 0, t);
    PointF b1 = i == steps ? curve.end[1] : CurvePoint(curve, 1, t);
    FillDesignTriangle(frame, a0, a1, b1, value);
    FillDesignTriangle(frame, a0, b1, b0, value);
    a0 = a1;
    b0 = b1;
  }
}

// Where the next glyph goes: `x` and `rowTop` are the top left of its cell. Once `full` is set it
// stays set for the rest of the run.
struct Packer {
  int page = 0;
  float x = PAGE_LEFT;
  float rowTop = PAGE_TOP;
  bool full = false;
};

bool MakePage(int page, const std::vector<uint16_t>& coverage) {
  // White everywhere; the coverage, 0 or COVERED (0xFFFF), shifted into the
  // top two bytes is the alpha (a loop without a branch: a page is a
  // million pixels).
  std::vector<uint32_t> image(coverage.size());
  const uint16_t* covered = coverage.data();
  uint32_t* out = image.data();
  for (size_t i = 0, n = coverage.size(); i < n; ++i) out[i] = 0x00FFFFFFu | uint32_t{covered[i]} << 16;
  char name[32];
  snprintf(name, sizeof name, "FONT%dALPHA", page);
  bool made;
  if (FontLink.createTexture) {
    int* limit = FontLink.textureSizeLimit;
    int saved = limit ? *limit : 0;
    // The limit is lowered just for this upload and put back whether or not it succeeds; a limit
    // already below 512 is left alone.
    if (limit && *limit > 512) *limit = 512;
    made = FontLink.createTexture(name, image.data(), FONT_PAGE_SIZE);
    if (limit) *limit = saved;
  } else {
    FontPageImages.push_back(std::move(image));
    made = true;
  }
  if (!made) {
    char text[64];
    snprintf(text, sizeof text, "Can't create : %s", name);
    FontMessage(text, 250, 140, 120);
  }
  return made;
}

}  // namespace

void RasteriseGlyph(const Glyph& glyph, float x, float y, float w, float h, uint16_t value) {
  GlyphFrame frame{x, y, w, h};
  const std::vector<PointF>& p = glyph.points;
  // Indices come in threes and must lie within the points; an incomplete last group is ignored.
  for (size_t i = 0; i + 2 < glyph.triangles.size(); i += 3) {
    FillDesignTriangle(frame, p[static_cast<size_t>(glyph.triangles[i])],
                       p[static_cast<size_t>(glyph.triangles[i + 1])],
                       p[static_cast<size_t>(glyph.triangles[i + 2])], value);
  }
  for (const GlyphCurve& curve : glyph.curves) FillCurve(frame, curve, value);
}

void RasteriseGlyph(int glyph, float x, float y, float w, float h, uint16_t value) {
  RasteriseGlyph(GlyphAt(glyph), x, y, w, h, value);
}

bool FontPageUsable(int page) { return page >= 0 && page < FONT_PAGE_COUNT && pageMade[page]; }

void ClearFontTextures() {
  for (bool& made : pageMade) made = false;
  FontPageImages.clear();
}

int CreateFontTextures() {
  ClearFontTextures();
  if (!CharacterSetLoaded()) return 0;
  std::vector<uint16_t> coverage(size_t{FONT_PAGE_SIZE} * FONT_PAGE_SIZE);
  // The filler's target, clip rows and curve steps are globals shared with other drawing. They are
  // restored at the end, so a return added in between would have to restore them too.
  FillSurface savedTarget = FillTarget;
  int savedTop = FillClipTop, savedBottom = FillClipBottom, savedSteps = GlyphCurveSteps;
  SetFillSurface(coverage.data(), FONT_PAGE_SIZE * 2, FONT_PAGE_SIZE, FONT_PAGE_SIZE);
  GlyphCurveSteps = 7;

  Packer pack;
  bool used = false;  // the current page holds a glyph
  int made = 0;
  for (int n = 0; n < GLYPH_COUNT; ++n) {
    Glyph& glyph = Font.glyphs[n];
    // Glyphs from 96 on without an outline borrow the picture of glyph 95 and take no room. Glyph
    // 95 has been placed by then because the loop runs upwards.
    if (n >= 96 && glyph.points.empty()) {
      const Glyph& box = Font.glyphs[95];
      glyph.page = box.page;
      glyph.leftU = box.leftU;
      glyph.rightU = box.rightU;
      glyph.topV = box.topV;
      glyph.bottomV = box.bottomV;
      continue;
    }
    // The advance follows the glyph's own width: 3.5 design units take half a cell, 40 pixels.
    float cell = glyph.width * CELL_WIDTH / 7.0f;
    if (pack.x + cell > PAGE_RIGHT) {
      pack.x = PAGE_LEFT;
      pack.rowTop += ROW_STEP;
    }
    if (!pack.full && pack.rowTop > LAST_ROW_TOP) {
      // A page is finished when the next glyph finds no row on it. If its texture fails, its
      // number is still used up and its glyphs keep it, but FontPageUsable answers false.
      if (MakePage(pack.page, coverage)) {
        pageMade[pack.page] = true;
        ++made;
      }
      // The buffer is reused, so the old glyphs must be wiped before the next page is filled.
      std::fill(coverage.begin(), coverage.end(), 0);
      used = false;
      pack.x = PAGE_LEFT;
      pack.rowTop = PAGE_TOP;
      // Glyphs that find no room on the last page draw nothing.
      if (++pack.page >= FONT_PAGE_COUNT) {
        pack.full = true;
        char text[64];
        snprintf(text, sizeof text, "Font pages full at glyph %d", n);
        FontMessage(text, 250, 140, 120);
      }
    }
    if (pack.full) {
      // FontPageUsable refuses -1.
      glyph.page = -1;
      continue;
    }
    // The full cell width is passed even for a narrow glyph, because the outline is scaled by 7
    // design units and not by its own width.
    RasteriseGlyph(glyph, pack.x, pack.rowTop, CELL_WIDTH, CELL_HEIGHT, COVERED);
    used = true;
    glyph.page = pack.page;
    // Texture coordinates run 0..1 where the page runs -1..1.
    glyph.leftU = (pack.x + 1.0f) / 2.0f;
    glyph.rightU = (pack.x + cell + 1.0f) / 2.0f;
    glyph.topV = (pack.rowTop + 1.0f) / 2.0f;
    // This is topV + 0.115, slightly short of the cell's 0.1171875.
    glyph.bottomV = pack.rowTop / 2.0f + 0.615f;
    pack.x += cell + GLYPH_GAP;
  }
  // The last page is normally still unfinished after the loop; when the pages ran out it has
  // already been made.
  if (used && !pack.full && MakePage(pack.page, coverage)) {
    pageMade[pack.page] = true;
    ++made;
  }

  FillTarget = savedTarget;
  FillClipTop = savedTop;
  FillClipBottom = savedBottom;
  GlyphCurveSteps = savedSteps;
  return made;
}

}  // namespace qov
