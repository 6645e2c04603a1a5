#include "graphics/colours.h"

#include "core/data_file.h"

namespace qov {

Colour NamedColours[NAMED_COLOUR_COUNT];
Colour FlashingColour;
ShadingLevels Shading;

ColourPacker PackColour = PackColourXRGB;
ColourPacker PackSurfaceColour = Pack565;
ColourUnpacker UnpackSurfaceColour = Unpack565;

Colour& MakeColour(Colour& colour, int red, int green, int blue) {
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

uint32_t PackColourXRGB(int red, int green, int blue) {
  return 0xFF000000u + (static_cast<uint32_t>(red & 255) << 16) + (static_cast<uint32_t>(green & 255) << 8) +
         static_cast<uint32_t>(blue & 255);
}

uint32_t Pack565(int red, int green, int blue) {
  return (static_cast<uint32_t>(red & 255) >> 3) << 11 | (static_cast<uint32_t>(green & 255) >> 2) << 5 |
         static_cast<uint32_t>(blue & 255) >> 3;
}

uint32_t Pack555(int red, int green, int blue) {
  return (static_cast<uint32_t>(red & 255) >> 3) << 10 | (static_cast<uint32_t>(green & 255) >> 3) << 5 |
         static_cast<uint32_t>(blue & 255) >> 3;
}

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

void InitTextColours() {
  static const uint8_t values[NAMED_COLOUR_COUNT][3] = {
      {0, 0, 0},       {255, 0, 0},     {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
      {0, 255, 255},   {255, 255, 255}, {148, 148, 148}, {250, 140, 120}, {160, 255, 160}, {255, 255, 160},
      {160, 160, 255}, {250, 160, 250}, {160, 250, 250}, {255, 160, 60},  {255, 210, 160}, {255, 200, 80},
      {200, 200, 200}, {32, 32, 32},    {230, 110, 90},  {100, 220, 60},  {120, 150, 220},
  };
  for (int i = 0; i < NAMED_COLOUR_COUNT; ++i) MakeColour(NamedColours[i], values[i][0], values[i][1], values[i][2]);
  FlashingColour = NamedColours[COLOUR_RED];
}

void UpdateFlashingColour(uint32_t milliseconds) {
  FlashingColour = NamedColours[(milliseconds / 500) % 2 ? COLOUR_PASTEL_RED : COLOUR_RED];
}

}  // namespace qov
