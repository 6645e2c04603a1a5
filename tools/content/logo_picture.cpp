#include "tools/content/logo_picture.h"

#include <algorithm>
#include <cmath>

#include "tools/content/interface_pictures.h"

namespace qov::content {

namespace {

struct Vec {
  float x, y;
};

struct Rgb {
  float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Signed distances in pixels: negative inside the shape.
float RoundBox(Vec p, Vec half, float radius) {
  const float qx = std::fabs(p.x) - half.x + radius, qy = std::fabs(p.y) - half.y + radius;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// A stroke from a to b whose half-width runs from ra at a to rb at b.
float Stroke(Vec p, Vec a, Vec b, float ra, float rb) {
  const float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
  const float h = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.0f, 1.0f);
  return std::hypot(px - bx * h, py - by * h) - (ra + (rb - ra) * h);
}

// The letters stand on a baseline 262 pixels down the band, 222 high, in
// strokes 54 wide; everything leans right by a fifth of its height.
constexpr float TOP = 40.0f, BOTTOM = 262.0f, MIDDLE = (TOP + BOTTOM) * 0.5f;
constexpr float STROKE = 54.0f, HALF_WIDTH = 112.0f, HALF_HEIGHT = (BOTTOM - TOP) * 0.5f;
constexpr float LEAN = 0.2f;
constexpr float Q_CENTRE = 302.0f, O_CENTRE = 572.0f, V_CENTRE = 842.0f;
constexpr float RIM = 7.0f, RED_RIM = 3.0f;
constexpr float SOFT_EDGE = 2.0f;
constexpr Vec SHADOW_OFFSET = {9.0f, 9.0f};
constexpr float SHADOW_SPREAD = 16.0f, SHADOW_DEPTH = 0.55f;

// A rounded square ring: the bowl of the O and the Q.
float Bowl(Vec p, float centre) {
  const float inset = STROKE * 0.5f;
  const float d = RoundBox({p.x - centre, p.y - MIDDLE}, {HALF_WIDTH - inset, HALF_HEIGHT - inset}, 78.0f - inset);
  return std::fabs(d) - inset;
}

float Letters(Vec p) {
  const float q = std::min(Bowl(p, Q_CENTRE), Stroke(p, {Q_CENTRE + 30.0f, MIDDLE + 40.0f},
                                                      {Q_CENTRE + 120.0f, MIDDLE + 118.0f}, STROKE * 0.42f,
                                                      STROKE * 0.42f));
  const float o = Bowl(p, O_CENTRE);
  const float r = STROKE * 0.5f;
  const Vec point = {V_CENTRE, BOTTOM - r};
  const float v = std::min(Stroke(p, {V_CENTRE - HALF_WIDTH + r, TOP + r}, point, r, r),
                           Stroke(p, {V_CENTRE + HALF_WIDTH - r, TOP + r}, point, r, r));
  return std::min(q, std::min(o, v));
}

// Three speed streaks trailing the Q and the underline beneath the name.
float RedParts(Vec p) {
  float d = Stroke(p, {190.0f, 292.0f}, {958.0f, 292.0f}, 7.0f, 7.0f);
  const float rows[3] = {MIDDLE - 62.0f, MIDDLE, MIDDLE + 62.0f};
  for (int i = 0; i < 3; ++i) {
    const float start = i == 1 ? 26.0f : 62.0f;
    d = std::min(d, Stroke(p, {start, rows[i]}, {168.0f, rows[i]}, 1.5f, 10.0f));
  }
  return d;
}

float Shape(Vec p) { return std::min(Letters(p), RedParts(p)); }

// Polished metal: bright above a horizon line across the middle of the
// letters, darker below it and brightening again towards the foot.
Rgb Metal(float y) {
  const float t = (y - TOP) / (BOTTOM - TOP);
  if (t < 0.52f) return Mix({255, 255, 255}, {200, 212, 228}, t / 0.52f);
  return Mix({118, 136, 164}, {226, 233, 243}, (t - 0.52f) / 0.48f);
}

}  // namespace

LogoPlanes LogoPicture() {
  LogoPlanes planes;
  planes.rgb.assign(static_cast<size_t>(LOGO_SIDE) * LOGO_SIDE * 3, 0);
  planes.alpha.assign(static_cast<size_t>(LOGO_SIDE) * LOGO_SIDE, 0);
  const Rgb rimColour{24, 30, 56}, red{214, 34, 30}, redDark{120, 14, 12};
  for (int y = 0; y < LOGO_BAND_ROWS; ++y) {
    for (int x = 0; x < LOGO_SIDE; ++x) {
      const float fy = static_cast<float>(y) + 0.5f;
      // Undo the lean, so the shapes are drawn upright.
      const Vec p{static_cast<float>(x) + 0.5f - (MIDDLE - fy) * LEAN, fy};
      const float letters = Letters(p), redParts = RedParts(p);
      const float shape = std::min(letters, redParts);
      const float cover = std::clamp(0.5f - shape / SOFT_EDGE, 0.0f, 1.0f);
      const float shadowShape = Shape({p.x - SHADOW_OFFSET.x, p.y - SHADOW_OFFSET.y});
      const float shadow = SHADOW_DEPTH * std::clamp(1.0f - (shadowShape + SOFT_EDGE) / SHADOW_SPREAD, 0.0f, 1.0f);
      Rgb colour;
      if (letters <= redParts) {
        colour = Mix(Metal(fy), rimColour, (letters + RIM) / 1.5f + 0.5f);
      } else {
        colour = Mix(Mix(red, redDark, (fy - 240.0f) / 200.0f), rimColour, (redParts + RED_RIM) / 1.5f + 0.5f);
      }
      // The letters over their shadow; the shadow is black, so only the
      // letters' share of the cover brings colour.
      const float alpha = cover + shadow * (1.0f - cover);
      const size_t i = static_cast<size_t>(y) * LOGO_SIDE + x;
      const float k = alpha > 0.0f ? cover / alpha : 0.0f;
      planes.rgb[3 * i] = static_cast<uint8_t>(std::lround(colour.r * k));
      planes.rgb[3 * i + 1] = static_cast<uint8_t>(std::lround(colour.g * k));
      planes.rgb[3 * i + 2] = static_cast<uint8_t>(std::lround(colour.b * k));
      planes.alpha[i] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
    }
  }
  return planes;
}

bool WriteLogoPicture(const std::string& dataDir, std::string& error) {
  const LogoPlanes planes = LogoPicture();
  return WritePictureBytes(dataDir + "/pic/NPlenwick.raw", planes.rgb, error) &&
         WritePictureBytes(dataDir + "/pic/NPlenwickALP24.raw", planes.alpha, error);
}

}  // namespace qov::content
