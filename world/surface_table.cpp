#include "world/surface_table.h"

#include <cstring>
#include <initializer_list>

namespace qov {

// Tarmac and kerbs (0, 1, 6, 7, 12, 14-16) are on the road and hold no
// dirt; gravel, grass and sand are loose and dirty, sand (8) drags most;
// 13 is no surface object at all.
const SurfaceRow SurfaceTable[SURFACE_KIND_COUNT] = {
    {0.12f, 0.0f, 0, 240, 1, 0},    {0.12f, 0.0f, 0, 240, 1, 0},   {0.24f, 0.05f, 1, 200, 0, 12},
    {0.18f, 0.03f, 1, 160, 0, 12},  {0.24f, 0.3f, 1, 180, 0, 24},  {0.2f, 0.02f, 1, 180, 0, 24},
    {0.12f, 0.0f, 0, 220, 1, 0},    {0.12f, 0.0f, 0, 220, 1, 0},   {0.24f, 0.5f, 1, 140, 0, 12},
    {0.12f, 0.0f, 0, 220, 0, 0},    {0.12f, 0.0f, 0, 220, 0, 0},   {0.24f, 0.05f, 1, 200, 0, 12},
    {0.12f, 0.0f, 0, 240, 1, 0},    {0.01f, 0.0f, 0, 100, 0, 0},   {0.12f, 0.0f, 0, 240, 1, 0},
    {0.12f, 0.0f, 0, 240, 1, 0},    {0.12f, 0.0f, 0, 240, 1, 0},
};

void SurfaceTableBytes(uint8_t out[SURFACE_KIND_COUNT * 12]) {
  for (int i = 0; i < SURFACE_KIND_COUNT; ++i) {
    const SurfaceRow& r = SurfaceTable[i];
    uint8_t* o = out + 12 * i;
    for (float f : {r.valueA, r.drag}) {
      uint32_t bits;
      memcpy(&bits, &f, 4);
      for (int k = 0; k < 4; ++k) *o++ = static_cast<uint8_t>(bits >> (8 * k));
    }
    *o++ = r.loose;
    *o++ = r.valueB;
    *o++ = r.onRoad;
    *o++ = r.dirtPercent;
  }
}

}  // namespace qov
