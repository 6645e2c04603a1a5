#include "world/attach_point.h"

#include "core/data_file.h"

namespace qov {

void AttachPointObject::Destroy() {
  panels.clear();
  points.clear();
}

bool AttachPointObject::Load(DataFile& file, int) {
  flags = static_cast<uint16_t>(file.ReadShort());
  material = static_cast<uint16_t>(file.ReadShort());
  extraValue = (flags & ATTACH_EXTRA_VALUE) ? file.ReadFloat() : 0.0f;
  heading = file.ReadFloat();
  int pointCount = file.ReadByte();
  int panelCount = file.ReadByte();
  sourceIdA = static_cast<uint8_t>(file.ReadByte());
  sourceIdB = static_cast<uint8_t>(file.ReadByte());
  if (flags & ATTACH_SPANNING) {
    sourceA = static_cast<int16_t>(file.ReadShort());
    sourceB = static_cast<int16_t>(file.ReadShort());
  }
  if (file.Overrun()) return false;
  points.resize(static_cast<size_t>(pointCount));
  for (AttachPoint& p : points) {
    p.height = file.ReadInt();
    p.offset = file.ReadInt();
    p.slope = file.ReadFloat();
    p.turn = file.ReadFloat();
    p.id = static_cast<uint8_t>(file.ReadByte());
    file.ReadBytes(p.bytes, 3);
  }
  panels.resize(static_cast<size_t>(panelCount));
  for (AttachPanel& panel : panels) {
    file.ReadBytes(panel.corners, 3);
    panel.side = static_cast<uint8_t>(file.ReadByte());
    for (uint8_t c : panel.corners) {
      // A panel corner names one of the profile's own points.
      if (c >= pointCount) {
        file.SetOverrun();
        return false;
      }
    }
  }
  return !file.Overrun();
}

void AttachPointObject::Build() {
  // The bounds of the position point; the spanning points, edge snapping
  // and panel sides come with the drivable surface.
  SetBoxToPoint();
  sphereRadius = 0;
  sphereCentre = {x, y, 0};
}

}  // namespace qov
