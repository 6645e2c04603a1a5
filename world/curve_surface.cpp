#include "world/curve_surface.h"

#include "core/data_file.h"
#include "world/attach_point.h"

namespace qov {

void CurveSurfaceObject::Destroy() {
  curves.clear();
  strips.clear();
  MeshWorldObject::Destroy();
}

bool CurveSurfaceObject::Load(DataFile& file, int version) {
  flags = file.ReadInt();
  sideA = file.ReadInt();
  profileIndexA = file.ReadInt();
  sideB = file.ReadInt();
  profileIndexB = file.ReadInt();
  rowLength = file.ReadFloat();
  textureLength = file.ReadFloat();
  int32_t count = file.ReadInt();
  if (file.Overrun()) return false;
  // The contact test and the mesh rows hold at most MAX_V curves: a piece
  // with more is refused rather than read past those arrays.
  if (count < 0 || count > MAX_V || static_cast<uint64_t>(count) * 28 > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  curves.resize(static_cast<size_t>(count));
  for (SurfaceCurve& c : curves) {
    c.indexA = file.ReadInt();
    c.indexB = file.ReadInt();
    c.kind = static_cast<uint8_t>(file.ReadByte());
    c.secondByte = static_cast<uint8_t>(file.ReadByte());
    file.ReadByte();
    file.ReadByte();
    c.heightSlopeA = file.ReadFloat();
    c.turnA = file.ReadFloat();
    c.heightSlopeB = file.ReadFloat();
    c.turnB = file.ReadFloat();
  }
  if (!ReadSurfaceStrips(file, version, count, strips)) return false;
  checkpointIndex = static_cast<uint8_t>(file.ReadByte());
  checkpointDirectionMask = static_cast<uint8_t>(file.ReadByte());
  if (checkpointDirectionMask == 0 && version < CURVE_DIRECTION_MASK_VERSION) checkpointDirectionMask = 3;
  checkpointConfigMask = static_cast<uint16_t>(file.ReadShort());
  keptValue = file.ReadInt();
  detailDistance = file.ReadFloat();
  if (file.Overrun()) return false;
  return MeshWorldObject::Load(file, version);
}

void CurveSurfaceObject::Build() {
  // The piece stands between its profiles; its curves, levels of detail and
  // bounds come with the drivable surface.
  if (profileA && profileB) {
    x = static_cast<int32_t>((int64_t{profileA->x} + profileB->x) >> 1);
    y = static_cast<int32_t>((int64_t{profileA->y} + profileB->y) >> 1);
  }
  SetBoxToPoint();
  sphereCentre = {x, y, 0};
  sphereRadius = 0;
}

}  // namespace qov
