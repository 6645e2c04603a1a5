// Colours as the program passes them around: 4-byte records that controls,
// message lines and models point to (changing a record recolours everything
// that uses it), the packers that turn them into device values, and the
// named colours of the interface texts.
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

// The 23 named colours; 0 to 7 are the caret colours ^0 .. ^7 (bit 0 red,
// bit 1 green, bit 2 blue).
enum NamedColourIndex {
  COLOUR_BLACK,
  COLOUR_RED,
  COLOUR_GREEN,
  COLOUR_YELLOW,
  COLOUR_BLUE,
  COLOUR_MAGENTA,
  COLOUR_CYAN,
  COLOUR_WHITE,
  COLOUR_GREY,
  COLOUR_PASTEL_RED,  // errors
  COLOUR_PASTEL_GREEN,
  COLOUR_PASTEL_YELLOW,
  COLOUR_PASTEL_BLUE,
  COLOUR_PASTEL_MAGENTA,
  COLOUR_PASTEL_CYAN,
  COLOUR_ORANGE,
  COLOUR_LIGHT_ORANGE,
  COLOUR_GOLD,
  COLOUR_LIGHT_GREY,
  COLOUR_DARK_GREY,
  COLOUR_MUTED_RED,
  COLOUR_MUTED_GREEN,
  COLOUR_MUTED_BLUE,
  NAMED_COLOUR_COUNT
};
extern Colour NamedColours[NAMED_COLOUR_COUNT];
void InitTextColours();

// Alternates between red and pastel red every 500 ms; the main loop calls
// the update once per frame with the current time.
extern Colour FlashingColour;
void UpdateFlashingColour(uint32_t milliseconds);

// The ambient light of the vertex lighting: base ambient per channel
// (0..255) and the sky factors (16.16) that a normal facing straight up adds
// in full. The camera and the track world's lighting set it.
struct ShadingLevels {
  uint8_t ambient[3] = {0, 0, 0};
  int32_t skyFactor[3] = {0, 0, 0};
};
extern ShadingLevels Shading;

}  // namespace qov
