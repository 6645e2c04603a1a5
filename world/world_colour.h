// Colour records of the world and lighting files (red, green, blue, flags).
#pragma once
#include "graphics/colours.h"

namespace qov {

inline Colour ColourWithFlags(int red, int green, int blue, int flags = 0) {
  return {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue),
          static_cast<uint8_t>(flags)};
}

}  // namespace qov
