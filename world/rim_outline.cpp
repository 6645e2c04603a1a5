/*
 * Reads a 2D outline in file order: points, colour table, then edges, whose ends are checked
 * against the points already loaded.
 */
#include "world/rim_outline.h"

#include "core/data_file.h"

namespace qov {

void RimOutline::Clear() {
  PointList::Clear();
  edges.clear();
  colourKeys.Free();
}

bool RimOutline::Read(DataFile& file, int) {
  Clear();
  if (!PointList::Read(file) || !colourKeys.Read(file)) {
    Clear();
    return false;
  }
  int32_t edgeCount = file.ReadInt();
  // An edge takes four 16-bit values, so 10 edges need 80 bytes. Testing this before the resize
  // keeps a corrupt count from asking for a huge allocation.
  if (file.Overrun() || edgeCount < 0 || static_cast<uint64_t>(edgeCount) * 8 > file.Remaining()) {
    file.SetOverrun();
    Clear();
    return false;
  }
  edges.resize(static_cast<size_t>(edgeCount));
  for (RimEdge& e : edges) {
    e.points[0] = file.ReadShort();
    e.points[1] = file.ReadShort();
    e.materials[0] = file.ReadShort();
    e.materials[1] = file.ReadShort();
    // The tyre profile walks the edges' points.
    if (e.points[0] < 0 || e.points[0] >= Count() || e.points[1] < 0 || e.points[1] >= Count()) {
      file.SetOverrun();
      Clear();
      return false;
    }
  }
  if (file.Overrun()) {
    Clear();
    return false;
  }
  return true;
}

}  // namespace qov
