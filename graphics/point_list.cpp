/*
 * Reads a counted list of 2D points, keeping either all of them or none.
 */
#include "graphics/point_list.h"

#include <cmath>
#include <cstdint>

#include "core/data_file.h"

namespace qov {

bool PointList::Read(DataFile& file) {
  Free();
  int32_t count = file.ReadInt();
  // A point takes 8 bytes; checking the 64-bit product first stops a corrupt count from causing a
  // huge allocation.
  if (file.Overrun() || count < 0 || static_cast<uint64_t>(count) * 8 > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  points.resize(static_cast<size_t>(count));
  for (PointF& p : points) {
    p.x = file.ReadFloat();
    p.y = file.ReadFloat();
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) file.SetOverrun();
  }
  if (file.Overrun()) {
    Free();
    return false;
  }
  return true;
}

}  // namespace qov
