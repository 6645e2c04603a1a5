// Light-map pages: the track's light map is a long strip of RGBA pixels, a
// fixed number wide and as long as the track (it runs round the track and
// wraps from its end to its start). Textures must be square, so the strip
// is cut into segments of one page height laid side by side into square
// 16-bit page textures, neighbouring segments overlapping by a border so
// that filtering at a segment's edge reads valid pixels.
#pragma once
#include <cstdint>
#include <vector>

namespace qov {

struct Texture;

struct LightmapPageSet {
  int32_t segmentsPerPage = 0;  // page size / strip width
  int32_t step = 0;             // strip rows between the starts of two segments
  int32_t segmentCount = 0;
  int32_t pageSize = 0, border = 0, stripWidth = 0, stripLength = 0;  // pixels
  int32_t pageCount = 0;
  std::vector<Texture*> pages;  // "!!LMAP%02d", owned

  void Clear();
  // `pixels`: stripLength rows of stripWidth pixels, 4 bytes each (red,
  // green, blue, unused), first row first. `bright` carries the doubling in
  // the pictures for devices that cannot modulate by two. False (and
  // nothing made) for sizes that do not cut into pages: a width of 0 or
  // wider than the page, a border not below the page, no rows.
  bool Build(bool bright, int stripWidth, int stripLength, const uint8_t* pixels, int pageSize, int border);
  void Free();
};

int ClampTo5Bits(int value);

}  // namespace qov
