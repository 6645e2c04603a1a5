// The texture files of the data folder and the pixel work on them: the
// program's own headerless square RGB format (.raw) with its separate alpha
// planes, the 2 x 2 reductions of mip levels, and the conversions between
// 8-bit RGBA images and the texture formats (DXT through libsquish).
#pragma once
#include <cstdint>
#include <vector>

namespace qov {

// An image of 4 bytes per pixel: red, green, blue, alpha; rows top first.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// Options of the loads, set by the callers around the loads that need them.
extern int TextureCompress;      // .raw through the DDS cache, JPEG as DXT1
extern int TextureNoMipMaps;     // a single level
extern int RefuseBigPictures;    // pictures wider than MaxTextureSize are refused (folder mode 0)
extern int RefusedPictureCount;
extern int ReducedImageCount;    // .raw images halved to the size limit
extern int DdsFilesWritten;

// A square image other parts install for a moment: while its side is not 0
// a .raw load takes it instead of reading files, and writes no cache file.
struct PreloadedImageRecord {
  const uint32_t* pixels = nullptr;  // side x side, 0xAABBGGRR (bytes red, green, blue, alpha)
  int side = 0;
};
extern PreloadedImageRecord PreloadedImage;

// The alpha plane a .raw name asks for, by its 9-character suffix.
void ParseAlphaSuffix(const char* name, int* alphaBits, int* alphaTest, int* singleLevel);
int32_t RawTextureFormat(int alphaBits);
int32_t CompressedTextureFormat(int alphaBits);

// Reads a .raw picture (with its alpha plane) into 4-byte pixels: 0, or -1
// when the file is missing or not a square power of two. `averageColour`
// gets red, green, blue and 0 averaged over the full-size picture.
int ReadRawImage(std::vector<uint8_t>* pixels, const char* path, int* side, int* alphaBits, int* alphaTest,
                 int* mipLevels, int maxSide, bool halve, uint8_t averageColour[4]);
// The side of a square power of two that a file of `bytes` holds at
// `bytesPerPixel`, or -1.
int RawSideOf(long bytes, int bytesPerPixel);

// One 2 x 2 reduction in place: the new side (a side of 1 stays).
int HalveImage(uint8_t* pixels, int side, bool alphaWeighted);
// The same for any rectangle (odd sides keep their last row or column).
void HalveRgba(RgbaImage& image, bool alphaWeighted);

// Writes an RGBA image into a level of a texture format, row by row with
// the level's pitch (bytes per row, of 4 x 4 blocks for DXT).
void EncodeLevel(const RgbaImage& image, int32_t format, uint8_t* out, int pitch);
// Reads a level back into RGBA.
void DecodeLevel(const uint8_t* in, int pitch, int32_t format, RgbaImage& image);
bool IsKnownTextureFormat(int32_t format);

}  // namespace qov
