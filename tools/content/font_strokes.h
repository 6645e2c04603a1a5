// The font builder's glyph shapes: pen strokes (polylines) in the font's
// 7 x 9 design units, turned into filled outlines of bands, curves and discs
// for the character set file. The Hershey vector fonts (public domain,
// Debian's hershey-fonts-data) supply most strokes; the rest are made here.
#pragma once
#include <string>
#include <vector>

#include "tools/content/font_writer.h"

namespace qov::content {

struct StrokePoint {
  float x = 0, y = 0;
};
using Stroke = std::vector<StrokePoint>;

struct StrokeGlyph {
  std::vector<Stroke> strokes;  // design units; a one-point stroke is a dot
  float extraWidth = 0;         // space right of the ink (design units)
  float width = 0;              // set for glyphs without ink (the space)
};

// The vertical design lines (y of the pen centre).
constexpr float BASELINE = 1.87f;
constexpr float HERSHEY_SCALE = 0.25f;  // design units per Hershey unit
constexpr float PEN = 0.36f;            // half the stroke width
constexpr float BEARING = 0.12f;        // space left of the ink
constexpr float X_HEIGHT = BASELINE + 14 * HERSHEY_SCALE;
constexpr float CAP_HEIGHT = BASELINE + 21 * HERSHEY_SCALE;

// A Hershey font file (.jhf): one glyph per character from 32 on, in its
// own units (y down, baseline 9). False with a reason when it cannot be read.
bool ReadHersheyFont(const std::string& path, std::vector<StrokeGlyph>& glyphs, std::string& error);
// Hershey units to design units; x scaled by `xScale` more, then placed so
// the ink starts at the left bearing.
StrokeGlyph FromHershey(const StrokeGlyph& glyph, float xScale = 1.0f);

float InkLeft(const StrokeGlyph& glyph);    // smallest pen x
float InkRight(const StrokeGlyph& glyph);   // largest pen x
float InkBottom(const StrokeGlyph& glyph);  // smallest pen y
float InkTop(const StrokeGlyph& glyph);     // largest pen y
float InkCentre(const StrokeGlyph& glyph);  // middle of the pen x range

// Shapes made from others; each result starts at the left bearing again.
StrokeGlyph Placed(StrokeGlyph glyph);
StrokeGlyph Moved(StrokeGlyph glyph, float dx, float dy);  // not placed
StrokeGlyph Scaled(StrokeGlyph glyph, float sx, float sy, float baseY = BASELINE);
StrokeGlyph Mirrored(StrokeGlyph glyph);    // left to right
StrokeGlyph Flipped(StrokeGlyph glyph, float aboutY);  // upside down about a line
StrokeGlyph Joined(StrokeGlyph a, const StrokeGlyph& b);  // b as it stands over a
StrokeGlyph Beside(StrokeGlyph a, const StrokeGlyph& b, float gap);  // b right of a
StrokeGlyph Lines(std::initializer_list<std::initializer_list<StrokePoint>> strokes);
// Drops strokes by index.
StrokeGlyph Without(StrokeGlyph glyph, std::initializer_list<int> strokes);

// The filled outline: every pen run a chain of curve bands, with round
// caps and round joins at sharp corners. `pen` is half the stroke width.
FontGlyphRecord OutlineGlyph(const StrokeGlyph& glyph, float pen = PEN);

}  // namespace qov::content
