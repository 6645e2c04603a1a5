/*
 * Reads the records of standing figures and rectangular areas, then derives what drawing and
 * position tests need from them. Load must come before Build, since Build turns the loaded
 * heights, headings and half sizes into spheres, sines and cosines. AreaObject::Contains works
 * from those stored values, not from the heading itself.
 */
#include "world/figure_area.h"

#include <cmath>

#include "core/data_file.h"
#include "core/maths.h"
#include "core/safe_round.h"

namespace qov {

bool FigureObject::Load(DataFile& file, int) {
  figureFlags = file.ReadInt();
  heading = file.ReadFloat();
  height = file.ReadFloat();
  return !file.Overrun();
}

void FigureObject::Build() {
  SetBoxToPoint();
  sphereCentre = {x, y, SafeRound(height * 65536.0)};
  sphereRadius = 0x20000;
}

bool AreaObject::Load(DataFile& file, int) {
  areaFlags = file.ReadInt();
  speedLimit = static_cast<uint8_t>(file.ReadByte());
  file.ReadBytes(valueBytes, 3);
  heading = file.ReadFloat();
  keptValue = file.ReadFloat();
  halfLength = file.ReadFloat();
  halfWidth = file.ReadFloat();
  if (areaFlags & AREA_HAS_CAMERA) {
    FixedVector::Read(cameraPoint, file);
    cameraFov = file.ReadFloat();
  }
  return !file.Overrun();
}

void AreaObject::Build() {
  SetBoxToPoint();
  sphereCentre = {x, y, 0};
  sphereRadius = 0;
  sinHeading = Sin(heading);
  cosHeading = Cos(heading);
  halfDiagonalSq = halfLength * halfLength + halfWidth * halfWidth;
}

bool AreaObject::Contains(int32_t px, int32_t py) const {
  // The difference is taken in 64 bits because two 32-bit coordinates can lie further apart than
  // 32 bits hold.
  float dx = static_cast<float>(int64_t{px} - x) / 65536.0f;
  float dy = static_cast<float>(int64_t{py} - y) / 65536.0f;
  return std::fabs(dx * cosHeading + dy * sinHeading) < halfLength &&
         std::fabs(dy * cosHeading - dx * sinHeading) < halfWidth;
}

}  // namespace qov
