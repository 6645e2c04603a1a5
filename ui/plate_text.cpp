/*
 * Measures and draws plate text with one visitor, PlateWalk, which WalkText feeds with colour
 * codes and characters. Both uses share the same advance, so a measured width matches what is
 * drawn.
 */
#include "ui/plate_text.h"

#include "graphics/shared_textures.h"
#include "ui/font.h"
#include "ui/font_raster.h"
#include "ui/font_walk.h"

namespace qov {

namespace {

constexpr float PLATE_HEIGHT = 0.453125f;
constexpr float ACCENT_RAISE = 0.067968756f;
constexpr float SPACING = 0.65f;

struct PlateWalk {
  float x, y, size;
  bool draw, mask;
  uint16_t maskValue;
  uint16_t (*pack)(int, int, int);
  int red = 0, green = 0, blue = 0;
  float width = 0;

  void Colour(int code) {
    // The default colour is black, like the start values; digit 3 gives red and green 255 and blue
    // 0.
    if (code == TEXT_COLOUR_DEFAULT) {
      red = green = blue = 0;
      return;
    }
    red = code & 1 ? 255 : 0;
    green = code & 2 ? 255 : 0;
    blue = code & 4 ? 255 : 0;
  }
  void Character(const CodePageEntry& entry, int) {
    const Glyph& glyph = GlyphAt(entry.glyph);
    // Glyph 0 draws nothing but still moves the pen on.
    if (draw && entry.glyph) {
      const uint16_t value = mask ? maskValue : pack(red, green, blue);
      RasteriseGlyph(entry.glyph, x, y, size, PLATE_HEIGHT, value);
      if (entry.accent) RasteriseGlyph(entry.accent, x, entry.raised ? y : y - ACCENT_RAISE, size, PLATE_HEIGHT, value);
    }
    // At size 0.7 a glyph 5 wide advances (5 + 0.65) * 0.7 / 7 = 0.565.
    const float advance = (glyph.width + SPACING) * size / 7.0f;
    x += advance;
    width += advance;
  }
};

}  // namespace

float PlateTextWidth(const char* text, float size) {
  // The null pack function is never called, because draw is false.
  PlateWalk walk{0, 0, size, false, false, 0, nullptr};
  WalkText(text, 0, walk);
  // No spacing after the last character.
  return walk.width > 0 ? walk.width - SPACING * size / 7.0f : 0.0f;
}

void DrawPlateText(const char* text, float x, float y, float size, bool mask, uint16_t maskValue,
                   uint16_t (*pack)(int red, int green, int blue)) {
  PlateWalk walk{x, y, size, true, mask, maskValue, pack};
  WalkText(text, 0, walk);
}

void InstallPlateText() {
  PlateText.width = PlateTextWidth;
  PlateText.draw = DrawPlateText;
}

}  // namespace qov
