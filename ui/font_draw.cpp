/*
 * Turns strings into textured quads in the screen or world batch. WalkText steps through a string
 * and calls back a walker, which measures, draws on the screen or draws in camera space, and
 * handles colour codes on the way. Two pending records remember the bound page and the glyph count
 * of each batch, so a flush happens only on a page change or a full batch. DrawText and the
 * functions that merely call it leave glyphs pending; a TextGroup or FlushTextBatch sends them
 * out.
 */
#include "ui/font_draw.h"

#include <cmath>

#include "ui/font.h"
#include "ui/font_batch.h"
#include "ui/font_links.h"
#include "ui/font_raster.h"
#include "ui/font_walk.h"

namespace qov {

// Added to the x of a screen glyph's top corners only, which makes the text lean.
float GlyphSlant = 0;

namespace {

constexpr float SPACING = 0.65f;     // design units between glyphs
constexpr int BATCH_GLYPHS = 256;    // glyphs per batch before a flush
// Together with GLYPH_TOP this makes 1: glyphs fill the lower 87% of the line, and the 13% above
// leaves room for raised accents.
constexpr float GLYPH_HEIGHT = 0.86956525f;
constexpr float GLYPH_TOP = 0.1304348f;

// What a batch has pending: the page bound and the glyphs since the last
// flush.
struct PendingText {
  // Matches neither a font page nor the -1 of untextured drawing, so the first glyph always binds
  // its page.
  int page = -2;
  int glyphs = 0;
};
PendingText screenPending, worldPending;

// Flushes and binds when the page changes or the batch is full. False when
// the glyph cannot be drawn.
bool BeginGlyph(GlyphBatch* batch, PendingText& pending, int page) {
  if (!FontPageUsable(page)) return false;
  if (page != pending.page || pending.glyphs >= BATCH_GLYPHS) {
    if (pending.glyphs > 0) batch->Flush();
    batch->SetPage(page);
    pending.page = page;
    pending.glyphs = 0;
  }
  ++pending.glyphs;
  return true;
}

void AddQuad(GlyphBatch* batch, const BatchVertex (&corners)[4]) {
  int first = batch->AddVertex(corners[0]);
  for (int i = 1; i < 4; ++i) batch->AddVertex(corners[i]);
  batch->AddTriangle(first, first + 1, first + 2);
  batch->AddTriangle(first, first + 2, first + 3);
}

// A size of s spans 7 design units. A glyph 3.5 wide at s = 0.07 moves the pen by 0.07 x 4.15 / 7
// = 0.0415. Accents add nothing.
float Advance(const CodePageEntry& entry, float s) { return s * (GlyphAt(entry.glyph).width + SPACING) / 7.0f; }

struct Measure {
  float s;
  float total = 0;
  bool any = false;
  void Character(const CodePageEntry& entry, int) {
    total += Advance(entry, s);
    any = true;
  }
  void Colour(int) {}
};

struct ScreenWalk {
  float x, y, s, glyphTop, glyphHeight, height;
  uint32_t colour, defaultColour;
  int cursor;
  void DrawCursor() {
    DrawGlyph(CURSOR_GLYPH, x, y, s, height, FontPackColour(255, 255, 255));
  }
  void Character(const CodePageEntry& entry, int position) {
    if (entry.glyph) DrawGlyph(entry.glyph, x, glyphTop, s, glyphHeight, colour);
    if (entry.accent) DrawGlyph(entry.accent, x, entry.raised ? y : glyphTop, s, glyphHeight, colour);
    if (position == cursor) DrawCursor();
    x += Advance(entry, s);
  }
  void Colour(int code) {
    // A shadow ignores the colour codes in the text and stays in its one colour.
    if (cursor == CURSOR_SHADOW) return;
    colour = code == TEXT_COLOUR_DEFAULT ? defaultColour : CaretColour(code);
  }
};

struct WorldWalk {
  float x, y, z, s, height;
  uint32_t colour, defaultColour;
  bool mirrored;
  void DrawOne(int n, float bottom) {
    const qov::Glyph& glyph = GlyphAt(n);
    if (!BeginGlyph(WorldTextBatch, worldPending, glyph.page)) return;
    float w = s * glyph.width / 7.0f;
    // Mirrored text grows towards smaller x, while the left side of the glyph image stays at the
    // pen.
    float right = mirrored ? x - w : x + w;
    float top = bottom + height;
    BatchVertex corners[4] = {
        {x, top, z, glyph.leftU, glyph.topV, colour},
        {right, top, z, glyph.rightU, glyph.topV, colour},
        {right, bottom, z, glyph.rightU, glyph.bottomV, colour},
        {x, bottom, z, glyph.leftU, glyph.bottomV, colour},
    };
    AddQuad(WorldTextBatch, corners);
  }
  void Character(const CodePageEntry& entry, int) {
    if (entry.glyph) DrawOne(entry.glyph, y);
    if (entry.accent) DrawOne(entry.accent, entry.raised ? y + 0.15f * height : y);
    float advance = Advance(entry, s);
    x += mirrored ? -advance : advance;
  }
  void Colour(int code) {
    uint32_t alpha = defaultColour & 0xFF000000u;
    // Colour codes replace the colour but keep the alpha of the text.
    colour = code == TEXT_COLOUR_DEFAULT ? defaultColour : (CaretColour(code) & 0x00FFFFFFu) | alpha;
  }
};

}  // namespace

// Bits 1, 2 and 4 switch the three channels on: code 5 gives 255, 0, 255.
uint32_t CaretColour(int code) {
  return FontPackColour(code & 1 ? 255 : 0, code & 2 ? 255 : 0, code & 4 ? 255 : 0);
}

// Measures in the units DrawText advances by, so the result can place text. One glyph 7 units wide
// measures exactly the scaled size: 7.65 / 7 less 0.65 / 7.
float TextWidth(const char* text, float size, int codePage) {
  Measure measure{size * FontAspectScale()};
  WalkText(text, codePage, measure);
  // No spacing after the last character; an empty text is 0 wide.
  return measure.any ? measure.total - SPACING * measure.s / 7.0f : 0.0f;
}

void DrawGlyph(int n, float x, float y, float w, float h, uint32_t colour) {
  const Glyph& glyph = GlyphAt(n);
  if (!BeginGlyph(ScreenTextBatch, screenPending, glyph.page)) return;
  float right = x + w * glyph.width / 7.0f;
  BatchVertex corners[4] = {
      {x + GlyphSlant, y, 0, glyph.leftU, glyph.topV, colour},
      {right + GlyphSlant, y, 0, glyph.rightU, glyph.topV, colour},
      {right, y + h, 0, glyph.rightU, glyph.bottomV, colour},
      {x, y + h, 0, glyph.leftU, glyph.bottomV, colour},
  };
  AddQuad(ScreenTextBatch, corners);
}

void DrawText(const char* text, float x, float y, float size, float height, uint32_t colour, int cursor,
              int codePage) {
  // A cursor at a text position blinks: shown for 0..500 ms of each second, hidden for the rest.
  if (cursor >= 0 && FontClockMs() % 1000 > 500) cursor = CURSOR_NONE;
  ScreenWalk walk{x, y, size * FontAspectScale(), y + GLYPH_TOP * height, GLYPH_HEIGHT * height, height,
                  colour, colour, cursor};
  if (cursor == CURSOR_FULL_HEIGHT) {
    walk.glyphTop = y;
    walk.glyphHeight = height;
  }
  int end = WalkText(text, codePage, walk);
  // The walk draws the cursor in front of a character; a cursor behind the last one is drawn here.
  if (end == cursor) walk.DrawCursor();
}

void DrawTextShadowed(const char* text, float x, float y, float size, float height, uint32_t colour, int codePage) {
  if (FontAllowDrop()) {
    DrawText(text, x + 0.0025f, y + 0.005f, size, height, FontPackColour(0, 0, 0), CURSOR_SHADOW, codePage);
  }
  DrawText(text, x, y, size, height, colour, CURSOR_NONE, codePage);
}

// Forgets the bound page and the count without drawing, so the next glyph binds its page again.
void ResetTextBatch() { screenPending = PendingText(); }

void FlushTextBatch() {
  if (screenPending.glyphs > 0) ScreenTextBatch->Flush();
  screenPending.glyphs = 0;
}

void DrawTextNow(const char* text, float x, float y, float size, float height, uint32_t colour, int codePage) {
  const TextGroup group;
  DrawTextShadowed(text, x, y, size, height, colour, codePage);
}

// Blending is set first because the device batch flushes on that call; only then may the pending
// count be dropped. Groups must not nest, since the end of an inner one switches blending off for
// the outer.
TextGroup::TextGroup() {
  ScreenTextBatch->SetBlending(true);
  ResetTextBatch();
}

TextGroup::~TextGroup() {
  FlushTextBatch();
  ScreenTextBatch->SetBlending(false);
}

void DrawTextWithCursor(const char* text, float x, float y, float size, float height, uint32_t colour, int cursor,
                        int codePage) {
  const TextGroup group;
  DrawText(text, x, y, size, height, colour, cursor, codePage);
}

void DrawTextRight(const char* text, float x, float y, float size, float height, uint32_t colour, int cursor,
                   int codePage) {
  DrawText(text, x - TextWidth(text, size, codePage), y, size, height, colour, cursor, codePage);
}

void DrawCentreTitle(const char* text, float size, float height, uint32_t colour) {
  int page = Font.interfaceCodePage;
  // Centres the text on x = 0 and y = -0.55: a width of 0.8 and a height of 0.1 start at (-0.4,
  // -0.6).
  DrawTextShadowed(text, -TextWidth(text, size, page) / 2, -0.55f - height / 2, size, height, colour, page);
}

void DrawCentreText(const char* text, float size, float height, uint32_t colour) {
  int page = Font.interfaceCodePage;
  DrawTextShadowed(text, -TextWidth(text, size, page) / 2, -0.3f - height / 2, size, height, colour, page);
}

void DrawText3D(const char* text, float x, float y, float z, float size, float height, uint32_t colour,
                int mirrored, int codePage) {
  WorldTextBatch->SetCameraSpace(true);
  worldPending = PendingText();
  WorldWalk walk{x, y, z, size * FontAspectScale(), height, colour, colour, mirrored != 0};
  WalkText(text, codePage, walk);
  // The quads have to be drawn while the camera-space view is still set.
  if (worldPending.glyphs > 0) WorldTextBatch->Flush();
  worldPending = PendingText();
  WorldTextBatch->SetCameraSpace(false);
}

// Builds a fan: 12 segments take a centre, 13 rim vertices and 12 triangles. The disc stays
// pending until a later glyph, disc or FlushTextBatch sends it out.
void DrawDisc(int segments, float x, float y, float radius, uint32_t colour, int aspect) {
  if (segments < 3) return;
  FlushTextBatch();
  ScreenTextBatch->SetPage(-1);
  screenPending.page = -1;
  // Both screen axes run -1..1, so a round disc needs a larger y radius on a wide display: 0.1
  // becomes 0.178 at 16:9.
  float vertical = aspect ? radius * FontDisplayAspect() : radius;
  int centre = ScreenTextBatch->AddVertex({x, y, 0, 0, 0, colour});
  for (int i = 0; i <= segments; ++i) {
    // The last rim vertex lands exactly on the first.
    float angle = i == segments ? 0.0f : 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
    ScreenTextBatch->AddVertex({x + radius * std::cos(angle), y + vertical * std::sin(angle), 0, 0, 0, colour});
  }
  for (int i = 0; i < segments; ++i) ScreenTextBatch->AddTriangle(centre, centre + 1 + i, centre + 2 + i);
  screenPending.glyphs = 1;  // the fan is pending: the next glyph page flushes it
}

}  // namespace qov
