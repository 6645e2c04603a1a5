/*
 * Turns headerless square .raw pictures into RGBA pixels, shrinks them, and packs or unpacks
 * pixels in the device's texture formats. ReadRawImage is the main path: the suffix of the name
 * gives the alpha depth, the file size alone gives the side, and the interleaved pixels are
 * averaged for colour and then halved until they fit. HalveImage does that halving in place on
 * squares, while HalveRgba makes the successive mip levels that EncodeLevel writes. A load also
 * reads the global PreloadedImage and adds to ReducedImageCount.
 */
#include "graphics/texture_files.h"

#include <squish.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/gfx_api.h"

namespace qov {

int TextureCompress = 1;
int TextureNoMipMaps = 0;
int RefuseBigPictures = 0;
int RefusedPictureCount = 0;
int ReducedImageCount = 0;
int DdsFilesWritten = 0;
PreloadedImageRecord PreloadedImage;

namespace {

constexpr int MAX_RAW_SIDE = 4096;
// Each suffix in the table has this length. FindSuffix compares that many characters at the end of
// the name, and ReadRawImage cuts off the same number, so an entry of another length would not
// match.
constexpr size_t SUFFIX_LENGTH = 9;  // "ALPHA.raw"

// The bits choose the texture format, test asks for alpha testing when drawing, and single limits
// the texture to one level.
struct AlphaSuffix {
  const char* suffix;
  int bits, test, single;
};
constexpr AlphaSuffix SUFFIXES[] = {
    {"ATEST.raw", 1, 1, 0}, {"ALP15.raw", 1, 0, 0}, {"ALP24.raw", 8, 0, 1}, {"ALPHA.raw", 4, 0, 0}};

// Compares the end of the name without regard to case. A null or short name gives null before the
// subtraction below could point ahead of the string.
const AlphaSuffix* FindSuffix(const char* name) {
  size_t n = name ? strlen(name) : 0;
  if (n < SUFFIX_LENGTH) return nullptr;
  for (const AlphaSuffix& s : SUFFIXES) {
    if (strcasecmp(name + n - SUFFIX_LENGTH, s.suffix) == 0) return &s;
  }
  return nullptr;
}

// Leaves the file at its start, so ReadAll can follow directly. The -1 of a failure matches no
// side in RawSideOf, so it needs no check of its own.
long FileSize(FILE* f) {
  if (fseek(f, 0, SEEK_END) != 0) return -1;
  long size = ftell(f);
  if (fseek(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

bool ReadAll(FILE* f, uint8_t* out, size_t n) { return fread(out, 1, n, f) == n; }

}  // namespace

void ParseAlphaSuffix(const char* name, int* alphaBits, int* alphaTest, int* singleLevel) {
  const AlphaSuffix* s = FindSuffix(name);
  *alphaBits = s ? s->bits : 0;
  *alphaTest = s ? s->test : 0;
  *singleLevel = s ? s->single : 0;
}

int32_t RawTextureFormat(int alphaBits) {
  switch (alphaBits) {
    case 1: return FMT_A1R5G5B5;
    case 4: return FMT_A4R4G4B4;
    case 8: return FMT_A8R8G8B8;
    default: return FMT_R5G6B5;
  }
}

// DXT1 has at most one bit of alpha, enough for depths 0 and 1; DXT3 stores four bits per pixel.
int32_t CompressedTextureFormat(int alphaBits) { return alphaBits >= 4 ? FMT_DXT3 : FMT_DXT1; }

// Tries the powers of two in turn: 12288 bytes at 3 bytes per pixel give 64, since 64 * 64 * 3 =
// 12288. The largest product still fits a 32-bit long.
int RawSideOf(long bytes, int bytesPerPixel) {
  for (long side = 1; side <= MAX_RAW_SIDE; side *= 2) {
    if (side * side * bytesPerPixel == bytes) return static_cast<int>(side);
  }
  return -1;
}

// Packs the smaller image at the front of the same buffer and leaves the rest as it was, so the
// caller must shrink the buffer or ignore its tail. The side has to be even, which the powers of
// two from RawSideOf are.
int HalveImage(uint8_t* p, int side, bool alphaWeighted) {
  if (side <= 1) return side;
  int half = side / 2;
  for (int y = 0; y < half; ++y) {
    for (int x = 0; x < half; ++x) {
      const uint8_t* q[4] = {p + 4 * ((2 * y) * side + 2 * x), p + 4 * ((2 * y) * side + 2 * x + 1),
                             p + 4 * ((2 * y + 1) * side + 2 * x), p + 4 * ((2 * y + 1) * side + 2 * x + 1)};
      uint32_t s = q[0][3] + q[1][3] + q[2][3] + q[3][3];
      uint8_t out[4];
      for (int c = 0; c < 3; ++c) {
        // With alphas 255, 0, 0, 0 and reds 200, 0, 0, 0 the weighted red is 51000 / 255 = 200,
        // where the plain mean would give 50. When all four alphas are 0 the plain mean is used,
        // which also avoids a division by zero.
        if (alphaWeighted && s != 0) {
          // Colours weighted by coverage, so transparent texels do not
          // bleed their colour into the edges of smaller levels.
          uint32_t sum = 0;
          for (const uint8_t* t : q) sum += uint32_t{t[c]} * t[3];
          out[c] = static_cast<uint8_t>(sum / s);
        } else {
          out[c] = static_cast<uint8_t>((q[0][c] + q[1][c] + q[2][c] + q[3][c]) >> 2);
        }
      }
      out[3] = alphaWeighted ? static_cast<uint8_t>(s >> 2) : 0;
      // The target index y * half + x is never beyond the first texel of the block just read, so
      // no texel is overwritten before it has been used.
      memcpy(p + 4 * (y * half + x), out, 4);
    }
  }
  return half;
}

// Unlike HalveImage it fills a new buffer, takes sides that differ, and averages alpha even when
// the colours are not weighted. An image of 1 x 1 stays as it is, so calling it once more after
// the last level does no harm.
void HalveRgba(RgbaImage& image, bool alphaWeighted) {
  if (image.width <= 1 && image.height <= 1) return;
  int w = std::max(image.width / 2, 1), h = std::max(image.height / 2, 1);
  std::vector<uint8_t> out(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The limit matters for a side of 1: a 4 x 1 image becomes 2 x 1 with its single row read
      // twice. A width of 5 becomes 2, made from columns 0 to 3.
      int x0 = std::min(2 * x, image.width - 1), x1 = std::min(2 * x + 1, image.width - 1);
      int y0 = std::min(2 * y, image.height - 1), y1 = std::min(2 * y + 1, image.height - 1);
      const uint8_t* q[4] = {&image.pixels[4 * (size_t(y0) * image.width + x0)],
                             &image.pixels[4 * (size_t(y0) * image.width + x1)],
                             &image.pixels[4 * (size_t(y1) * image.width + x0)],
                             &image.pixels[4 * (size_t(y1) * image.width + x1)]};
      uint32_t s = q[0][3] + q[1][3] + q[2][3] + q[3][3];
      uint8_t* o = &out[4 * (size_t(y) * w + x)];
      for (int c = 0; c < 3; ++c) {
        if (alphaWeighted && s != 0) {
          uint32_t sum = 0;
          for (const uint8_t* t : q) sum += uint32_t{t[c]} * t[3];
          o[c] = static_cast<uint8_t>(sum / s);
        } else {
          o[c] = static_cast<uint8_t>((q[0][c] + q[1][c] + q[2][c] + q[3][c]) >> 2);
        }
      }
      o[3] = static_cast<uint8_t>(s >> 2);
    }
  }
  image.width = w;
  image.height = h;
  image.pixels = std::move(out);
}

int ReadRawImage(std::vector<uint8_t>* pixels, const char* path, int* side, int* alphaBits, int* alphaTest,
                 int* mipLevels, int maxSide, bool halve, uint8_t averageColour[4]) {
  int single = 0;
  ParseAlphaSuffix(path, alphaBits, alphaTest, &single);
  // The caller's level count is replaced only for a suffix that asks for a single level.
  if (single) *mipLevels = 1;
  int n = 0;
  // The installed image replaces both files, but the alpha depth and test still come from the
  // suffix of the path.
  if (PreloadedImage.side > 0 && PreloadedImage.pixels) {
    n = PreloadedImage.side;
    pixels->resize(size_t(n) * n * 4);
    memcpy(pixels->data(), PreloadedImage.pixels, pixels->size());
  } else {
    FILE* alpha = nullptr;
    FILE* colour = nullptr;
    if (*alphaBits) {
      alpha = OpenFile(path, "rb");
      if (!alpha) return -1;
      std::string colourPath(path);
      // "wallALPHA.raw" becomes "wall.raw". A depth other than 0 means that a suffix matched, so
      // the path has at least 9 characters. This colour file may be absent.
      colourPath.replace(colourPath.size() - SUFFIX_LENGTH, SUFFIX_LENGTH, ".raw");
      colour = OpenFile(colourPath.c_str(), "rb");
    } else {
      colour = OpenFile(path, "rb");
      if (!colour) return -1;
    }
    // The colour file decides the side at 3 bytes per pixel; without one the alpha plane does at 1
    // byte.
    n = colour ? RawSideOf(FileSize(colour), 3) : RawSideOf(FileSize(alpha), 1);
    // The alpha plane must cover the same square as the colours.
    if (n > 0 && alpha && colour && RawSideOf(FileSize(alpha), 1) != n) n = -1;
    bool ok = n > 0;
    std::vector<uint8_t> rgb, a;
    if (ok && colour) {
      rgb.resize(size_t(n) * n * 3);
      ok = ReadAll(colour, rgb.data(), rgb.size());
    }
    if (ok && alpha) {
      a.resize(size_t(n) * n);
      ok = ReadAll(alpha, a.data(), a.size());
    }
    // Both files are closed before the result is tested, so a wrong size or a short read leaks no
    // handle.
    if (alpha) fclose(alpha);
    if (colour) fclose(colour);
    if (!ok) return -1;
    pixels->assign(size_t(n) * n * 4, 0);
    for (size_t i = 0; i < size_t(n) * n; ++i) {
      uint8_t* p = &(*pixels)[4 * i];
      // An alpha plane without a colour file gives a white picture. Without an alpha plane alpha
      // is 0, which the R5G6B5 format chosen for depth 0 does not store.
      p[0] = rgb.empty() ? 255 : rgb[3 * i];
      p[1] = rgb.empty() ? 255 : rgb[3 * i + 1];
      p[2] = rgb.empty() ? 255 : rgb[3 * i + 2];
      p[3] = a.empty() ? 0 : a[i];
    }
  }
  // Summed before any halving. A white 4096 x 4096 picture already reaches 4278190080, close to
  // the 32-bit limit, and a preloaded side is not limited here.
  uint64_t sums[3] = {};
  for (size_t i = 0; i < size_t(n) * n; ++i) {
    for (int c = 0; c < 3; ++c) sums[c] += (*pixels)[4 * i + static_cast<size_t>(c)];
  }
  for (int c = 0; c < 3; ++c) averageColour[c] = static_cast<uint8_t>(sums[c] / (uint64_t(n) * n));
  averageColour[3] = 0;
  bool weighted = *alphaBits != 0;
  // Pictures of 16 or less keep their size, the same bound that LoadFromCache uses for cached
  // copies. This halving does not count as a reduction.
  if (halve && n > 16) n = HalveImage(pixels->data(), n, weighted);
  bool reduced = false;
  while (n > maxSide && n > 1) {
    n = HalveImage(pixels->data(), n, weighted);
    reduced = true;
  }
  // Counts pictures, not halvings: 2048 brought down to 512 adds 1.
  if (reduced) ++ReducedImageCount;
  pixels->resize(size_t(n) * n * 4);
  *side = n;
  return 0;
}

// These are the formats that EncodeLevel and DecodeLevel tell apart; both handle a value outside
// this list as 32-bit pixels.
bool IsKnownTextureFormat(int32_t f) {
  switch (f) {
    case FMT_R5G6B5:
    case FMT_A1R5G5B5:
    case FMT_X1R5G5B5:
    case FMT_A4R4G4B4:
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
    case FMT_DXT1:
    case FMT_DXT3: return true;
    default: return false;
  }
}

// The buffer must hold the whole level. Narrow channels keep their top bits without rounding, and
// the DXT branch does not use the pitch.
void EncodeLevel(const RgbaImage& image, int32_t format, uint8_t* out, int pitch) {
  if (format == FMT_DXT1 || format == FMT_DXT3) {
    int flags = (format == FMT_DXT1 ? squish::kDxt1 : squish::kDxt3) | squish::kColourClusterFit;
    // libsquish writes the blocks packed, which is the level's pitch.
    squish::CompressImage(image.pixels.data(), image.width, image.height, out, flags);
    return;
  }
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = out + size_t(y) * pitch;
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.pixels[4 * (size_t(y) * image.width + x)];
      uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
      switch (format) {
        case FMT_R5G6B5: {
          // Red 255, green 128, blue 0 become 31, 32 and 0, packed as 0xFC00. The copy through
          // memcpy needs no alignment of the row.
          uint16_t v = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
          memcpy(row + 2 * x, &v, 2);
          break;
        }
        case FMT_A1R5G5B5:
        case FMT_X1R5G5B5: {
          // One bit of alpha is left: 128 and above give 1, 127 and below give 0.
          uint16_t v = static_cast<uint16_t>((a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
          memcpy(row + 2 * x, &v, 2);
          break;
        }
        case FMT_A4R4G4B4: {
          uint16_t v = static_cast<uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
          memcpy(row + 2 * x, &v, 2);
          break;
        }
        default: {
          uint32_t v = a << 24 | r << 16 | g << 8 | b;
          memcpy(row + 4 * x, &v, 4);
          break;
        }
      }
    }
  }
}

// The caller sets the image's width and height first; the pixels are replaced. Formats without
// alpha come back opaque.
void DecodeLevel(const uint8_t* in, int pitch, int32_t format, RgbaImage& image) {
  image.pixels.assign(size_t(image.width) * image.height * 4, 0);
  if (format == FMT_DXT1 || format == FMT_DXT3) {
    squish::DecompressImage(image.pixels.data(), image.width, image.height, in,
                            format == FMT_DXT1 ? squish::kDxt1 : squish::kDxt3);
    return;
  }
  // Narrow channels widen to the nearest 8-bit value, so white stays 255.
  auto expand = [](uint32_t v, int bits) -> uint8_t {
    // Adding half the divisor rounds to nearest: a 5-bit 16 becomes (4080 + 15) / 31 = 132.
    uint32_t top = (1u << bits) - 1;
    return static_cast<uint8_t>((v * 255 + top / 2) / top);
  };
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = in + size_t(y) * pitch;
    for (int x = 0; x < image.width; ++x) {
      uint8_t* p = &image.pixels[4 * (size_t(y) * image.width + x)];
      uint16_t s = 0;
      uint32_t w = 0;
      switch (format) {
        case FMT_R5G6B5:
          memcpy(&s, row + 2 * x, 2);
          p[0] = expand(s >> 11, 5), p[1] = expand((s >> 5) & 63, 6), p[2] = expand(s & 31, 5), p[3] = 255;
          break;
        case FMT_A1R5G5B5:
        case FMT_X1R5G5B5:
          memcpy(&s, row + 2 * x, 2);
          p[0] = expand((s >> 10) & 31, 5), p[1] = expand((s >> 5) & 31, 5), p[2] = expand(s & 31, 5);
          p[3] = format == FMT_X1R5G5B5 ? 255 : expand(s >> 15, 1);
          break;
        case FMT_A4R4G4B4:
          memcpy(&s, row + 2 * x, 2);
          p[0] = expand((s >> 8) & 15, 4), p[1] = expand((s >> 4) & 15, 4), p[2] = expand(s & 15, 4);
          p[3] = expand(s >> 12, 4);
          break;
        default:
          memcpy(&w, row + 4 * x, 4);
          p[0] = static_cast<uint8_t>(w >> 16), p[1] = static_cast<uint8_t>(w >> 8), p[2] = static_cast<uint8_t>(w);
          p[3] = format == FMT_X8R8G8B8 ? 255 : static_cast<uint8_t>(w >> 24);
          break;
      }
    }
  }
}

}  // namespace qov
