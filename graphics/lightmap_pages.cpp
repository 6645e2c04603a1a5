/*
 * Cuts a long strip of RGBA rows into segments laid side by side on square 16-bit page textures.
 * Build frees the former pages, works out the layout, then makes each page and fills it through a
 * lock. Free deletes the textures, while Clear only drops the pointers.
 */
#include "graphics/lightmap_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/gfx_device.h"
#include "graphics/texture_registry.h"

namespace qov {

namespace {

// Pages larger than this are no texture a device takes.
constexpr int MAX_PAGE_SIZE = 4096;

uint16_t ToA1R5G5B5(const uint8_t* rgba, bool bright) {
  int c[3];
  // Five bits a channel, doubled when bright: 100 gives 12 or 25, and 200 gives 25 or 50 held to
  // 31.
  for (int i = 0; i < 3; ++i) c[i] = bright ? ClampTo5Bits(rgba[i] >> 2) : rgba[i] >> 3;
  return static_cast<uint16_t>(c[0] << 10 | c[1] << 5 | c[2]);
}

}  // namespace

int ClampTo5Bits(int value) { return std::clamp(value, 0, 31); }

void LightmapPageSet::Clear() {
  stripWidth = stripLength = pageCount = 0;
  pages.clear();
}

bool LightmapPageSet::Build(bool bright, int width, int length, const uint8_t* pixels, int size, int overlap) {
  // Sizes that would divide by zero or write past a page are refused.
  if (!pixels || size <= 0 || size > MAX_PAGE_SIZE || width <= 0 || width > size || length <= 0 || overlap < 0 ||
      overlap >= size) {
    return false;
  }
  // Comes after the checks, so a refused call leaves the former pages in place.
  Free();
  pageSize = size;
  border = overlap;
  stripWidth = width;
  stripLength = length;
  segmentsPerPage = size / width;
  step = size - overlap;
  // Rounded up: 1000 rows with step 480 give (1000 + 479) / 480 = 3 segments; at width 64 eight
  // fit a 512 page, so (3 + 7) / 8 = 1 page.
  segmentCount = (length + size - overlap - 1) / step;
  pageCount = (segmentCount + segmentsPerPage - 1) / segmentsPerPage;
  pages.assign(static_cast<size_t>(pageCount), nullptr);
  for (int n = 0; n < pageCount; ++n) {
    char name[24];
    snprintf(name, sizeof name, "!!LMAP%02d", n);
    Texture* page = CreateTexture(name, size, size, FMT_A1R5G5B5, false, 1, false);
    pages[static_cast<size_t>(n)] = page;
    GfxLockedRect rect;
    if (!page || !page->picture || !GfxDevice || !GfxDevice->LockTexture(page->picture, 0, 0, &rect)) continue;
    // Cleared by row because the pitch may exceed size * 2 bytes; columns without a segment stay
    // 0.
    for (int r = 0; r < size; ++r) memset(rect.bits + static_cast<size_t>(r) * rect.pitch, 0, static_cast<size_t>(size) * 2);
    for (int j = 0; j < segmentsPerPage; ++j) {
      const int s = n * segmentsPerPage + j;
      if (s >= segmentCount) break;
      // With pages of 512 and a border of 32, segment 1 starts at row 480, so its first 32 rows
      // repeat the last 32 of segment 0.
      for (int r = 0; r < size; ++r) {
        // The strip runs round the track: past its end it goes on at its start.
        const int row = static_cast<int>((static_cast<int64_t>(s) * step + r) % length);
        const uint8_t* from = pixels + static_cast<size_t>(row) * static_cast<size_t>(width) * 4;
        uint16_t* to = reinterpret_cast<uint16_t*>(rect.bits + static_cast<size_t>(r) * rect.pitch) + j * width;
        for (int k = 0; k < width; ++k) to[k] = ToA1R5G5B5(from + 4 * k, bright);
      }
    }
    GfxDevice->UnlockTexture(page->picture, 0, 0);
  }
  return true;
}

void LightmapPageSet::Free() {
  for (Texture* page : pages) DeleteTexture(page);
  pages.clear();
  pageCount = 0;
}

}  // namespace qov
