/*
 * Works out the shape of one screen and draws a picture as two triangles in the screen batch.
 */
#include "screens/front_end_pictures.h"

#include "core/device_caps.h"
#include "core/display.h"
#include "graphics/batches.h"

namespace qov {

float ScreenAspect() {
  if (DisplayWidth <= 0 || DisplayHeight <= 0) return 4.0f / 3.0f;
  const float a = static_cast<float>(DisplayWidth) / static_cast<float>(DisplayHeight);
  // Three screens side by side count as one: 5760 by 1080 gives 16/9.
  return GfxTripleScreen ? a / 3.0f : a;
}

void DrawPicture(Material* material, float x1, float y1, float x2, float y2) {
  if (!material) return;
  // Stopping 1/256 short of each edge keeps sampling off the texture's outermost border.
  constexpr float lo = 1.0f / 256.0f, hi = 255.0f / 256.0f;
  SetScreenBatchMaterial(material);
  const int a = BatchScreenVertexUnit(x1, y1, lo, lo, 0xFFFFFFFFu);
  const int b = BatchScreenVertexUnit(x2, y1, hi, lo, 0xFFFFFFFFu);
  const int c = BatchScreenVertexUnit(x2, y2, hi, hi, 0xFFFFFFFFu);
  const int d = BatchScreenVertexUnit(x1, y2, lo, hi, 0xFFFFFFFFu);
  BatchTriangle(a, b, c);
  BatchTriangle(a, c, d);
  FlushScreenBatch();
}

}  // namespace qov
