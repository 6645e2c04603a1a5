// The number plates' text as the font draws it into the software filler's
// picture: installed for the shared textures at start-up.
#pragma once
#include <cstdint>

namespace qov {

// The width of a plate text at character width `size` (screen units).
float PlateTextWidth(const char* text, float size);
// Draws it at (x, y) with character width `size` and height 0.453125: in
// the caret codes' colours (black without one, red 255 for bit 0 of the
// digit, green for bit 1, blue for bit 2), or with `mask` every glyph in
// `maskValue`.
void DrawPlateText(const char* text, float x, float y, float size, bool mask, uint16_t maskValue,
                   uint16_t (*pack)(int red, int green, int blue));
// PlateText of the shared textures takes the two above.
void InstallPlateText();

}  // namespace qov
