// Drawing the interface layer at the end of every drawn frame: the controls
// of the frame (boxes first, then texts) and the message lines. Boxes and
// flat rectangles share the screen batch, flushed every 128 boxes or when the
// box material changes; texts go through the font's batch.
#pragma once
#include <cstdint>

#include "graphics/colours.h"

namespace qov {

// The controls and the message lines, with fog off and the mip-map bias at
// -1 for the duration. Called once per drawn frame by the main loop.
void DrawInterface();
void DrawControls();

// Box modes: 0 and 1 translucent (ButtonAlpha, or BigAlpha with `big`), 2
// and 3 opaque.
void DrawButtonBox(const Colour* colour, int pressed, float x1, float y1, float x2, float y2, int mode, int big);
// The same with alpha blending on, drawn at once.
void DrawButtonBoxBlended(const Colour* colour, int pressed, float x1, float y1, float x2, float y2, int mode,
                          int big);
// A flat rectangle of an ARGB colour, without texture.
void AddFilledRect(float x1, float y1, float x2, float y2, uint32_t argb);
// Untextured shapes of an ARGB colour in screen units: a triangle, and a
// quad of four corners in order round it.
void AddFilledTriangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t argb);
void AddFilledQuad(const float x[4], const float y[4], uint32_t argb);
// The vertical extent that is as many pixels as the same horizontal one:
// display width / height, a third of it in the three-screen mode.
float ScreenAspectFactor();
// Draws the boxes and rectangles added so far.
void FlushQuadBatch();
// The black tab behind a heading: from the top left corner to the text
// width plus 0.01 at y2, its right edge `slant` further right at the top.
void DrawHeadingTab(float width, float slant, float y2);

// -1 nothing bound, 0 the large box material, 1 the small one, 2 no texture.
extern int QuadBatchState;
extern int QuadBatchCount;

}  // namespace qov
