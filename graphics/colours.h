// The named colours of the interface texts, the flashing colour and the
// ambient light of the vertex lighting. The colour record and its packers
// are core/colour.h.
#pragma once
#include <cstdint>

#include "core/colour.h"

namespace qov {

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

// Alternates between red and pastel red every 500 ms of game time: the main
// loop copies its first blink colour here each frame.
extern Colour FlashingColour;

// The ambient light of the vertex lighting: base ambient per channel
// (0..255) and the sky factors (16.16) that a normal facing straight up adds
// in full. The camera and the track world's lighting set it.
struct ShadingLevels {
  uint8_t ambient[3] = {0, 0, 0};
  int32_t skyFactor[3] = {0, 0, 0};
};
extern ShadingLevels Shading;

}  // namespace qov
