// A strip of ground between two lengthwise curves of a surface piece, or
// between two profile points of a point-set shape.
#pragma once
#include <cstdint>
#include <vector>

namespace qov {

class DataFile;

// Format version from which a strip holds the two builder values.
constexpr int STRIP_BUILDER_VALUES_VERSION = 139;

struct SurfaceStrip {
  int32_t a = 0, b = 0;      // curve (or point) indices
  uint16_t material = 0;     // index into the world's material list
  int16_t collision = 0;     // non-zero: takes part in contact tests
  int16_t builderValues[2] = {0, 0};

  void Read(DataFile& file, int version);
  // Bytes of one strip record in a file of this version.
  static int RecordSize(int version) { return version >= STRIP_BUILDER_VALUES_VERSION ? 16 : 12; }
};

// A strip count followed by the strips; false (file marked) when the count
// is larger than the data left or a strip names an index outside 0..ends-1.
bool ReadSurfaceStrips(DataFile& file, int version, int ends, std::vector<SurfaceStrip>& strips);

}  // namespace qov
