// Colours as the program passes them around: 4-byte records that controls,
// message lines, models and the settings point to (changing a record
// recolours everything that uses it), and the packers that turn them into
// device values. The settings choose the surface packer.
#pragma once
#include <cstdint>

namespace qov {

class DataFile;

struct Colour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  // Bit 0: fixed colour, lighting returns it as it is. Models also use bit 2
  // (normal taken as straight up when lit as a track object) and bits 6-7.
  uint8_t flags = 0;

  friend bool operator==(const Colour&, const Colour&) = default;
};

constexpr uint8_t COLOUR_FIXED = 0x01;

// Fills the record with flags 0 and returns it.
Colour& MakeColour(Colour& colour, int red, int green, int blue);
// Reads red, green, blue, flags.
void ReadColour(Colour& colour, DataFile& file);

// 0xFF000000 + red x 65536 + green x 256 + blue.
uint32_t PackColourXRGB(int red, int green, int blue);
// 16-bit surface values; each channel keeps its top bits.
uint32_t Pack565(int red, int green, int blue);
uint32_t Pack555(int red, int green, int blue);
// The kept bits shifted back up, low bits 0 (green keeps 5 bits in both).
void Unpack565(uint32_t value, int& red, int& green, int& blue);
void Unpack555(uint32_t value, int& red, int& green, int& blue);

using ColourPacker = uint32_t (*)(int red, int green, int blue);
using ColourUnpacker = void (*)(uint32_t value, int& red, int& green, int& blue);
// The vertex colour packer (always XRGB) and the 16-bit surface packer with
// its unpacker, which the configuration chooses (565 unless it says 555).
extern ColourPacker PackColour;
extern ColourPacker PackSurfaceColour;
extern ColourUnpacker UnpackSurfaceColour;
void SelectSurfacePacker(bool use555);

}  // namespace qov
