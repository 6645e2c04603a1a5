/*
 * Reads strip records and accepts a list only when its count fits the data left and the ends of
 * each strip lie in range.
 */
#include "world/surface_strip.h"

#include "core/data_file.h"

namespace qov {

void SurfaceStrip::Read(DataFile& file, int version) {
  material = static_cast<uint16_t>(file.ReadShort());
  collision = static_cast<int16_t>(file.ReadShort());
  if (version >= STRIP_BUILDER_VALUES_VERSION) {
    builderValues[0] = static_cast<int16_t>(file.ReadShort());
    builderValues[1] = static_cast<int16_t>(file.ReadShort());
  } else {
    builderValues[0] = builderValues[1] = 0;
  }
  a = file.ReadInt();
  b = file.ReadInt();
}

bool ReadSurfaceStrips(DataFile& file, int version, int ends, std::vector<SurfaceStrip>& strips) {
  strips.clear();
  int32_t count = file.ReadInt();
  if (file.Overrun()) return false;
  // Three strips need 48 bytes from version 139 on and 36 before. The 64-bit product cannot
  // overflow, and the test comes before the resize, so a corrupt count allocates nothing.
  if (count < 0 ||
      static_cast<uint64_t>(count) * static_cast<uint64_t>(SurfaceStrip::RecordSize(version)) > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  strips.resize(static_cast<size_t>(count));
  for (SurfaceStrip& s : strips) {
    s.Read(file, version);
    if (s.a < 0 || s.a >= ends || s.b < 0 || s.b >= ends) {
      file.SetOverrun();
      strips.clear();
      return false;
    }
  }
  return !file.Overrun();
}

}  // namespace qov
