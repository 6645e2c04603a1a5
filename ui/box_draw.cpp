// Button boxes, flat rectangles and the heading tab in the screen batch.
// A box is a nine-slice of the box texture: its edges form the bevel and the
// middle 2 % of the texture is stretched over the inside.
#include "core/device_caps.h"
#include "core/display.h"
#include "graphics/batches.h"
#include "graphics/colours.h"
#include "graphics/gfx_services.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "ui/interface_colours.h"
#include "ui/interface_draw.h"

namespace qov {

int QuadBatchState = -1;
int QuadBatchCount = 0;

namespace {

constexpr float SMALL_BOX = 0.099f;      // a box narrower or lower than this uses the small texture
constexpr float SMALL_BORDER = 0.006f;   // screen units, the bevel of small boxes
constexpr float LARGE_BORDER = 0.012f;
constexpr float BORDER_SLACK = 0.001f;   // a box this close to its borders' width has none
constexpr int QUAD_FLUSH_COUNT = 128;    // boxes per draw
constexpr int PRESSED_DARKER = 24;       // per channel
constexpr float INNER_LOW = 0.49f, INNER_HIGH = 0.51f;  // texture coordinates of the inner corners

enum QuadState { QUAD_CLOSED = -1, QUAD_LARGE = 0, QUAD_SMALL = 1, QUAD_PLAIN = 2 };

Material* QuadMaterial(int state) {
  Material* m = state == QUAD_LARGE ? LargeBoxMaterial : state == QUAD_SMALL ? SmallBoxMaterial : nullptr;
  return m ? m : DefaultMaterial;
}

// Binds the state's material, drawing what the batch holds first when the
// material changes (also when other drawing took the screen batch since).
void BindQuadState(int state) {
  Material* wanted = QuadMaterial(state);
  if (QuadBatchState == state && CurrentBatch == &ScreenBatch && CurrentBatchMaterial == wanted) return;
  if (QuadBatchState != QUAD_CLOSED) FlushScreenBatch();
  SetScreenBatchMaterial(wanted);
  QuadBatchState = state;
  QuadBatchCount = 0;
}

void CountQuad() {
  if (++QuadBatchCount >= QUAD_FLUSH_COUNT) FlushQuadBatch();
}

int Darker(int channel, int pressed) {
  if (!pressed) return channel;
  return channel > PRESSED_DARKER ? channel - PRESSED_DARKER : 0;
}

// The vertical extent that is as many pixels as a horizontal one.
float AspectFactor() {
  float aspect = DisplayWidth > 0 && DisplayHeight > 0 ? float(DisplayWidth) / float(DisplayHeight) : 4.0f / 3.0f;
  return GfxTripleScreen ? aspect / 3.0f : aspect;
}

uint32_t BoxColour(const Colour* colour, int pressed, int mode, int big) {
  static const Colour white = {255, 255, 255, 0};
  const Colour& c = colour ? *colour : white;
  uint32_t alpha = mode >= 2 ? 0xFF000000u : big ? BigAlpha : ButtonAlpha;
  return alpha | (PackColour(Darker(c.red, pressed), Darker(c.green, pressed), Darker(c.blue, pressed)) & 0xFFFFFFu);
}

// A grid of 4 x 4 vertices at the outer and inner corners: the middle quad
// always, each border and corner quad only where its borders are not 0.
void NineSlice(const float xs[4], const float ys[4], uint32_t colour, bool left, bool right, bool top,
               bool bottom) {
  static const float uv[4] = {0.0f, INNER_LOW, INNER_HIGH, 1.0f};
  int v[4][4];
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) v[j][i] = BatchScreenVertexUnit(xs[i], ys[j], uv[i], uv[j], colour);
  }
  const bool column[3] = {left, true, right};
  const bool row[3] = {top, true, bottom};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (!column[i] || !row[j]) continue;
      BatchTriangle(v[j][i], v[j][i + 1], v[j + 1][i + 1]);
      BatchTriangle(v[j][i], v[j + 1][i + 1], v[j + 1][i]);
    }
  }
}

}  // namespace

void DrawButtonBox(const Colour* colour, int pressed, float x1, float y1, float x2, float y2, int mode, int big) {
  bool small = x2 - x1 < SMALL_BOX || y2 - y1 < SMALL_BOX;
  BindQuadState(small ? QUAD_SMALL : QUAD_LARGE);
  float b = small ? SMALL_BORDER : LARGE_BORDER;
  float vertical = b * AspectFactor();
  // Sides on the screen edge have no bevel.
  float left = x1 == -1.0f ? 0.0f : b, right = x2 == 1.0f ? 0.0f : b;
  float top = y1 == -1.0f ? 0.0f : vertical, bottom = y2 == 1.0f ? 0.0f : vertical;
  if (x2 - x1 - BORDER_SLACK < left + right || y2 - y1 - BORDER_SLACK < top + bottom) left = right = top = bottom = 0;
  const float xs[4] = {x1, x1 + left, x2 - right, x2};
  const float ys[4] = {y1, y1 + top, y2 - bottom, y2};
  NineSlice(xs, ys, BoxColour(colour, pressed, mode, big), left != 0, right != 0, top != 0, bottom != 0);
  CountQuad();
}

void DrawButtonBoxBlended(const Colour* colour, int pressed, float x1, float y1, float x2, float y2, int mode,
                          int big) {
  GfxSetBlendMode(1, 1, 1, 0);
  DrawButtonBox(colour, pressed, x1, y1, x2, y2, mode, big);
  FlushQuadBatch();
  GfxSetBlendMode(0, 1, 1, 0);
}

void AddFilledRect(float x1, float y1, float x2, float y2, uint32_t argb) {
  BindQuadState(QUAD_PLAIN);
  int a = BatchScreenVertexUnit(x1, y1, 0, 0, argb);
  int b = BatchScreenVertexUnit(x2, y1, 0, 0, argb);
  int c = BatchScreenVertexUnit(x2, y2, 0, 0, argb);
  int d = BatchScreenVertexUnit(x1, y2, 0, 0, argb);
  BatchTriangle(a, b, c);
  BatchTriangle(a, c, d);
  CountQuad();
}

void FlushQuadBatch() {
  if (QuadBatchState != QUAD_CLOSED) FlushScreenBatch();
  QuadBatchState = QUAD_CLOSED;
  QuadBatchCount = 0;
}

void DrawHeadingTab(float width, float slant, float y2) {
  BindQuadState(QUAD_SMALL);
  float bottomBorder = SMALL_BORDER * AspectFactor();
  // The right edge leans: `slant` further right at the top than at the
  // bottom, its bevel following it.
  float h = y2 + 1.0f;
  auto rightAt = [&](float y) { return -1.0f + width + 0.01f + (h > 0 ? slant * (y2 - y) / h : 0.0f); };
  const float ys[3] = {-1.0f, y2 - bottomBorder, y2};
  static const float uv[3] = {INNER_LOW, INNER_HIGH, 1.0f};
  uint32_t colour = 0xFF000000u | (PackColour(0, 0, 0) & 0xFFFFFFu);
  int v[3][3];
  for (int j = 0; j < 3; ++j) {
    float right = rightAt(ys[j]);
    const float xs[3] = {-1.0f, right - SMALL_BORDER, right};
    for (int i = 0; i < 3; ++i) v[j][i] = BatchScreenVertexUnit(xs[i], ys[j], uv[i], uv[j], colour);
  }
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      BatchTriangle(v[j][i], v[j][i + 1], v[j + 1][i + 1]);
      BatchTriangle(v[j][i], v[j + 1][i + 1], v[j + 1][i]);
    }
  }
  CountQuad();
}

}  // namespace qov
