// The shapes of the project's font, by Unicode character: Latin, Greek and
// katakana strokes from the Hershey fonts, the rest composed or drawn here.
#pragma once
#include <string>
#include <vector>

#include "tools/content/font_strokes.h"

namespace qov::content {

struct HersheySet {
  std::vector<StrokeGlyph> latin, greek, japanese;  // Hershey units
};

// Reads the three Hershey fonts from `folder` (the installed package).
bool LoadHersheySet(const std::string& folder, HersheySet& set, std::string& error);

// The shape of a character that has a glyph of its own; false for one the
// font draws as a base letter with an accent, or does not have.
bool ShapeOf(const HersheySet& set, int unicode, StrokeGlyph& shape);

// A combining mark (U+0300..U+0328; 0x0308 with second 0x0301 for the
// dialytika with tonos) centred on x, over a lower-case letter, or over a
// capital when `capital`. `base` is the letter it goes with (some marks sit
// at its right). False for an unknown mark.
bool MarkShape(int mark, int secondMark, const StrokeGlyph& base, int baseUnicode, bool capital, float x,
               StrokeGlyph& shape);
// Where a mark goes on a base letter (its x anchor).
float MarkAnchor(int mark, const StrokeGlyph& base, int baseUnicode);
// Marks that sit under the base letter and are never raised.
bool MarkBelow(int mark, int baseUnicode);
// Letters that carry their accents at the top of the line.
bool TallLetter(int unicode);

}  // namespace qov::content
