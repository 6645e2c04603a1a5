// Measuring and drawing texts in the vector font. Sizes are in screen units
// (-1..1 across the screen, y down): `size` is the character width scale
// (a glyph advances by size x (width + 0.65) / 7) and `height` the line
// height. Colours are packed vertex colours.
#pragma once
#include <cstdint>

namespace qov {

// Cursor values besides a byte position: -1 none, -2 the shadow pass
// (colour codes ignored), -3 glyphs over the full line height.
constexpr int CURSOR_NONE = -1;
constexpr int CURSOR_SHADOW = -2;
constexpr int CURSOR_FULL_HEIGHT = -3;

float TextWidth(const char* text, float size, int codePage);

void DrawText(const char* text, float x, float y, float size, float height, uint32_t colour, int cursor,
              int codePage);
// A black drop shadow first (when "Allow Drop " is on), then the text.
void DrawTextShadowed(const char* text, float x, float y, float size, float height, uint32_t colour, int codePage);
// The shadowed text in a batch of its own with alpha blending on.
void DrawTextNow(const char* text, float x, float y, float size, float height, uint32_t colour, int codePage);
// The same with a cursor and without the shadow.
// Texts drawn one after another over what the screen batch holds: the
// batch is drawn first, the texts are blended and drawn when the group
// ends, and blending is off again after it.
class TextGroup {
 public:
  TextGroup();
  ~TextGroup();
  TextGroup(const TextGroup&) = delete;
  TextGroup& operator=(const TextGroup&) = delete;
};
void DrawTextWithCursor(const char* text, float x, float y, float size, float height, uint32_t colour,
                        int cursor, int codePage);
// Ending at x.
void DrawTextRight(const char* text, float x, float y, float size, float height, uint32_t colour, int cursor,
                   int codePage);
// Centred on the screen in the interface code page: titles at y -0.55,
// texts at y -0.3 (line centres).
void DrawCentreTitle(const char* text, float size, float height, uint32_t colour);
void DrawCentreText(const char* text, float size, float height, uint32_t colour);
// Camera-space text (metres, y up) in the world batch: the line runs from y
// up to y + height; mirrored texts run to the left, their glyphs flipped.
void DrawText3D(const char* text, float x, float y, float z, float size, float height, uint32_t colour,
                int mirrored, int codePage);
// One glyph quad from (x, y) to (x + w x width / 7, y + h) in the screen batch.
void DrawGlyph(int glyph, float x, float y, float w, float h, uint32_t colour);
// A filled disc as a fan; with `aspect` round in pixels.
void DrawDisc(int segments, float x, float y, float radius, uint32_t colour, int aspect);

// Shift of the top edge of every glyph quad to the right, screen units (the
// heading tab's slanted text); 0 otherwise.
extern float GlyphSlant;

// Forgets what is pending in the screen text batch, and draws it.
void ResetTextBatch();
void FlushTextBatch();

}  // namespace qov
