/*
 * Holds the text colour table, the flashing colour and the ambient light levels; InitTextColours
 * has to run before the table or the flashing colour is used.
 */
#include "graphics/colours.h"

namespace qov {

Colour NamedColours[NAMED_COLOUR_COUNT];
Colour FlashingColour;
ShadingLevels Shading;

void InitTextColours() {
  static const uint8_t values[NAMED_COLOUR_COUNT][3] = {
      {0, 0, 0},       {255, 0, 0},     {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
      {0, 255, 255},   {255, 255, 255}, {148, 148, 148}, {250, 140, 120}, {160, 255, 160}, {255, 255, 160},
      {160, 160, 255}, {250, 160, 250}, {160, 250, 250}, {255, 160, 60},  {255, 210, 160}, {255, 200, 80},
      {200, 200, 200}, {32, 32, 32},    {230, 110, 90},  {100, 220, 60},  {120, 150, 220},
  };
  for (int i = 0; i < NAMED_COLOUR_COUNT; ++i) MakeColour(NamedColours[i], values[i][0], values[i][1], values[i][2]);
  // Follows the loop because the red entry is filled there.
  FlashingColour = NamedColours[COLOUR_RED];
}

}  // namespace qov
