/*
 * Turns the quads of a recording batch into a grey picture without a graphics device.
 * RenderTextQuads maps each quad to pixels, asks Coverage for the mean alpha under each pixel,
 * gathers the result as ink from 0 to 1, and inverts it to dark on white at the end.
 */
#include "tests/support/text_picture.h"

#include <algorithm>
#include <cmath>

#include "ui/font.h"
#include "ui/font_raster.h"

namespace qov::testing {

namespace {

// Mean alpha (0..1) of the texels in [u0, u1) x [v0, v1) of a page.
float Coverage(const std::vector<uint32_t>& page, float u0, float u1, float v0, float v1) {
  auto texel = [](float t) { return std::clamp(int(std::floor(t * FONT_PAGE_SIZE)), 0, FONT_PAGE_SIZE - 1); };
  // The small step back keeps the end exclusive: an edge exactly at texel 8 ends with texel 7. The
  // outer max keeps at least one texel, so the division below is never by zero.
  int x0 = texel(std::min(u0, u1)), x1 = std::max(texel(std::max(u0, u1) - 1e-6f), x0);
  int y0 = texel(std::min(v0, v1)), y1 = std::max(texel(std::max(v0, v1) - 1e-6f), y0);
  float sum = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) sum += float(page[size_t(y) * FONT_PAGE_SIZE + size_t(x)] >> 24) / 255.0f;
  }
  return sum / float((x1 - x0 + 1) * (y1 - y0 + 1));
}

}  // namespace

GreyImage RenderTextQuads(const RecordingBatch& batch, int width, int height) {
  std::vector<float> ink(size_t(width) * size_t(height), 0.0f);
  // Two triangles in a row form one quad, and the first one's page and vertices stand for both.
  for (size_t t = 0; t + 1 < batch.triangles.size(); t += 2) {
    const RecordingBatch::Triangle& first = batch.triangles[t];
    int page = first.page;
    if (page < 0 || page >= int(FontPageImages.size())) continue;
    const BatchVertex& a = batch.vertices[size_t(first.a)];      // top left
    const BatchVertex& c = batch.vertices[size_t(first.a) + 2];  // bottom right
    // Maps -1..1 to pixels: with a width of 200, x = 0 becomes 100.
    float px0 = (a.x + 1) * float(width) / 2, px1 = (c.x + 1) * float(width) / 2;
    float py0 = (a.y + 1) * float(height) / 2, py1 = (c.y + 1) * float(height) / 2;
    if (px1 <= px0 || py1 <= py0) continue;
    for (int y = std::max(0, int(py0)); y < std::min(height, int(std::ceil(py1))); ++y) {
      for (int x = std::max(0, int(px0)); x < std::min(width, int(std::ceil(px1))); ++x) {
        // The part of the pixel inside the quad, in texture coordinates.
        float fx0 = std::max(float(x), px0), fx1 = std::min(float(x + 1), px1);
        float fy0 = std::max(float(y), py0), fy1 = std::min(float(y + 1), py1);
        if (fx1 <= fx0 || fy1 <= fy0) continue;
        auto u = [&](float px) { return a.u + (c.u - a.u) * (px - px0) / (px1 - px0); };
        auto v = [&](float py) { return a.v + (c.v - a.v) * (py - py0) / (py1 - py0); };
        float area = (fx1 - fx0) * (fy1 - fy0);
        // Weighted by the share of the pixel inside the quad: full alpha over half a pixel gives
        // 0.5.
        float cover = Coverage(FontPageImages[size_t(page)], u(fx0), u(fx1), v(fy0), v(fy1)) * area;
        float& dst = ink[size_t(y) * size_t(width) + size_t(x)];
        // The larger value is kept, not the sum, so overlapping quads do not darken each other.
        dst = std::min(1.0f, std::max(dst, cover));
      }
    }
  }
  GreyImage image{width, height, std::vector<uint8_t>(ink.size())};
  for (size_t i = 0; i < ink.size(); ++i) image.pixels[i] = uint8_t(std::lround(255.0f * (1.0f - ink[i])));
  return image;
}

}  // namespace qov::testing
