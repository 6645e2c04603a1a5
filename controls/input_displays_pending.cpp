// TEMPORARY STAND-IN: the front-end's steering gauge and pedal bars. Until
// they exist the controls screen shows plain ones: a bar with a needle for
// the steering and four upright bars for the pedals, in flat rectangles of
// the control list.
#include <cmath>

#include "controls/input_displays.h"
#include "ui/controls.h"

namespace qov {

namespace {

void Rect(float x1, float y1, float x2, float y2, uint32_t argb) {
  AddControl(nullptr, x1, y1, x2, y2, argb, 0, 0, 0, ControlStyle::FlatRect, nullptr, nullptr);
}

uint32_t WithAlpha(uint32_t rgb, float alpha) {
  float a = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
  return static_cast<uint32_t>(a * 255.0f + 0.5f) << 24 | (rgb & 0xFFFFFF);
}

float Fraction(float v) { return v < 0 || v != v ? 0 : v > 1 ? 1 : v; }

}  // namespace

void DrawSteeringGauge(const SteeringGauge& gauge, float scale) {
  // The needle's place across the bar is the sine of its swing.
  float v = gauge.value != gauge.value ? 0 : gauge.value < -1 ? -1 : gauge.value > 1 ? 1 : gauge.value;
  float swing = std::sin(v * gauge.halfRange) / std::sin(gauge.halfRange);
  float half = 0.3f * scale, y1 = 0.86f, y2 = 0.86f + 0.06f * scale;
  Rect(-0.45f - half, y1, -0.45f + half, y2, 0xC0303030);
  Rect(-0.455f, y1, -0.445f, y2, 0xC0808080);
  float x = -0.45f + swing * half;
  Rect(x - 0.01f, y1 - 0.01f, x + 0.01f, y2 + 0.01f, 0xFFFFFFFF);
}

void DrawPedalBars(float throttle, float brake, float clutch, float handbrake, float scale, float alpha) {
  const uint32_t colours[4] = {0x30C030, 0xD03030, 0x3080E0, 0xE0C020};
  const float values[4] = {throttle, brake, clutch, handbrake};
  float bottom = 0.95f, height = 0.3f * scale, width = 0.05f * scale;
  for (int i = 0; i < 4; i++) {
    float x1 = 0.7f + static_cast<float>(i) * (width + 0.015f);
    Rect(x1, bottom - height, x1 + width, bottom, WithAlpha(0x303030, 0.75f * alpha));
    float top = bottom - height * Fraction(values[i]);
    if (top < bottom) Rect(x1, top, x1 + width, bottom, WithAlpha(colours[i], alpha));
  }
}

}  // namespace qov
