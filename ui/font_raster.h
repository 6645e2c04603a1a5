// Glyph outlines filled into 16-bit pictures: the font texture pages, the
// console bitmaps of the content builder and the number plates.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/font.h"

namespace qov {

// Quads per curve band (7 while the font pages are made).
extern int GlyphCurveSteps;

// Fills the outline of glyph n into the fill surface (graphics/soft_fill.h)
// with `value`: (x, y) is the top left of the glyph's 7 x 9 design cell and
// (w, h) its size, in screen units of the surface (-1..1 across it).
void RasteriseGlyph(int glyph, float x, float y, float w, float h, uint16_t value);
void RasteriseGlyph(const Glyph& glyph, float x, float y, float w, float h, uint16_t value);

// Packs the glyphs of the loaded font onto up to three 1024 x 1024 pages,
// sets each glyph's page and texture coordinates and makes each page into
// the texture "FONT%dALPHA". Returns the number of pages made; glyphs that
// find no room draw nothing (reported).
int CreateFontTextures();
// Forgets the font textures (before a device reset and at exit).
void ClearFontTextures();
// False for a page whose texture could not be made or was never packed.
bool FontPageUsable(int page);

// The page images kept when no graphics device takes them (0xAARRGGBB).
extern std::vector<std::vector<uint32_t>> FontPageImages;

}  // namespace qov
