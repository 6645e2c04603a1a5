// The 4-byte colour record of the world and lighting files: red, green,
// blue, flags (bit 0: a fixed colour, not lit).
#pragma once
#include <cstdint>

namespace qov {

class DataFile;

struct WorldColour {
  uint8_t red = 0, green = 0, blue = 0, flags = 0;
  friend bool operator==(const WorldColour&, const WorldColour&) = default;
};

inline WorldColour MakeWorldColour(int red, int green, int blue, int flags = 0) {
  return {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue),
          static_cast<uint8_t>(flags)};
}

void ReadWorldColour(WorldColour& colour, DataFile& file);
void WriteWorldColour(const WorldColour& colour, DataFile& file);

}  // namespace qov
