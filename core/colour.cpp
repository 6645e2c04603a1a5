/*
 * Packs separate red, green and blue values into device words, unpacks them again, and fills
 * colour records from numbers or a file. The packers are reached through function pointers; the
 * surface packer and unpacker are switched as a pair, so a surface value must be unpacked under
 * the same choice that packed it.
 */
#include "core/colour.h"

#include "core/data_file.h"

namespace qov {

ColourPacker PackColour = PackColourXRGB;
ColourPacker PackSurfaceColour = Pack565;
ColourUnpacker UnpackSurfaceColour = Unpack565;

Colour& MakeColour(Colour& colour, int red, int green, int blue) {
  // The casts keep the low eight bits and do not clamp: 256 is stored as 0.
  colour.red = static_cast<uint8_t>(red);
  colour.green = static_cast<uint8_t>(green);
  colour.blue = static_cast<uint8_t>(blue);
  colour.flags = 0;
  return colour;
}

void ReadColour(Colour& colour, DataFile& file) {
  colour.red = static_cast<uint8_t>(file.ReadByte());
  colour.green = static_cast<uint8_t>(file.ReadByte());
  colour.blue = static_cast<uint8_t>(file.ReadByte());
  colour.flags = static_cast<uint8_t>(file.ReadByte());
}

// The masks keep an oversized channel from spilling into its neighbour.
uint32_t PackColourXRGB(int red, int green, int blue) {
  return 0xFF000000u + (static_cast<uint32_t>(red & 255) << 16) + (static_cast<uint32_t>(green & 255) << 8) +
         static_cast<uint32_t>(blue & 255);
}

uint32_t Pack565(int red, int green, int blue) {
  // Red 200, green 100, blue 50 become 25, 25 and 6, packed as 51200 + 800 + 6 = 52006.
  return (static_cast<uint32_t>(red & 255) >> 3) << 11 | (static_cast<uint32_t>(green & 255) >> 2) << 5 |
         static_cast<uint32_t>(blue & 255) >> 3;
}

uint32_t Pack555(int red, int green, int blue) {
  return (static_cast<uint32_t>(red & 255) >> 3) << 10 | (static_cast<uint32_t>(green & 255) >> 3) << 5 |
         static_cast<uint32_t>(blue & 255) >> 3;
}

// 52006 comes back as 200, 96, 48: the bits dropped in packing are lost.
void Unpack565(uint32_t value, int& red, int& green, int& blue) {
  red = static_cast<int>((value >> 11) & 31) << 3;
  // Green comes back with its top five bits only, as from a 555 surface.
  green = static_cast<int>((value >> 6) & 31) << 3;
  blue = static_cast<int>(value & 31) << 3;
}

void Unpack555(uint32_t value, int& red, int& green, int& blue) {
  red = static_cast<int>((value >> 10) & 31) << 3;
  green = static_cast<int>((value >> 5) & 31) << 3;
  blue = static_cast<int>(value & 31) << 3;
}

void SelectSurfacePacker(bool use555) {
  PackSurfaceColour = use555 ? Pack555 : Pack565;
  UnpackSurfaceColour = use555 ? Unpack555 : Unpack565;
}

}  // namespace qov
