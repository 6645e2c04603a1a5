/*
 * Reads rows of spectators and starting grids from a track's data and works out their geometry. A
 * row gets only its bounding sphere here. A grid's build makes its forward direction and a cubic
 * curve for x and for y, and the place lookup reads both, so it needs a build first. Rows ahead of
 * the bend row lie on a straight line behind the object, and in a bent grid the later ones follow
 * the curve.
 */
#include "world/crowd_start_grid.h"

#include <cmath>

#include "core/data_file.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "world/fixed_ops.h"

namespace qov {

bool CrowdRowObject::Load(DataFile& file, int) {
  rowFlags = file.ReadInt();
  poseGroup = file.ReadInt();
  heading = file.ReadFloat();
  length = file.ReadFloat();
  startHeight = file.ReadFloat();
  endHeight = file.ReadFloat();
  startPose = file.ReadFloat();
  endPose = file.ReadFloat();
  return !file.Overrun();
}

void CrowdRowObject::Build() {
  SetBoxToPoint();
  float rise = endHeight - startHeight;
  // The full rise is used with half the length, plus a metre: a level 5 m row gives 2.5 + 1 = 3.5
  // m.
  sphereRadius = SafeRound((std::sqrt(rise * rise + (length / 2) * (length / 2)) + 1.0f) * 65536.0);
  sphereCentre = {x, y, SafeRound((startHeight + endHeight) / 2 * 65536.0)};
}

bool StartGridObject::Load(DataFile& file, int) {
  gridFlags = file.ReadInt();
  placesPerRow = static_cast<uint8_t>(file.ReadByte());
  rows = static_cast<uint8_t>(file.ReadByte());
  bendRow = static_cast<uint8_t>(file.ReadByte());
  keptByte = static_cast<uint8_t>(file.ReadByte());
  heading = file.ReadFloat();
  height = file.ReadFloat();
  width = file.ReadFloat();
  rowSpacing = file.ReadFloat();
  stagger = file.ReadFloat();
  if (gridFlags & GRID_BENT) {
    curveStartX = file.ReadInt();
    curveStartY = file.ReadInt();
    curveStartHeading = file.ReadFloat();
  } else {
    curveStartX = curveStartY = 0;
    curveStartHeading = 0;
  }
  if (file.Overrun()) return false;
  // A place is found by dividing by the places of a row and by the length
  // of the bend: a grid without either is refused.
  if (placesPerRow == 0) return false;
  if (gridFlags & GRID_BENT) {
    // The bend's end point is derived, not read, so the build must run before the length can be
    // tested.
    Build();
    if (BendLength() == 0) return false;
  }
  return true;
}

// The straight distance between the curve's ends, not the length along it.
int32_t StartGridObject::BendLength() const {
  return IntLength2D(Low32(int64_t{curveEndX} - curveStartX), Low32(int64_t{curveEndY} - curveStartY));
}

void StartGridObject::Build() {
  SetBoxToPoint();
  sphereRadius = 0;
  sphereCentre = {x, y, 0};
  forward = {SafeRound(-Sin(heading) * 65536.0), SafeRound(Cos(heading) * 65536.0), 0};
  if (!(gridFlags & GRID_BENT)) {
    curveStartHeading = heading;
    double back = rows * static_cast<double>(rowSpacing) * 65536.0;
    curveStartX = Low32(x - SafeRound64(back * -Sin(heading)));
    curveStartY = Low32(y - SafeRound64(back * Cos(heading)));
    curveEndX = x;
    curveEndY = y;
  } else {
    // Metres here, because forward is already 16.16; the straight case scales by 65536 itself.
    double back = bendRow * static_cast<double>(rowSpacing);
    curveEndX = Low32(x - SafeRound64(back * forward.x));
    curveEndY = Low32(y - SafeRound64(back * forward.y));
  }
  int32_t l = BendLength();
  int32_t startDirX = SafeRound(-Sin(curveStartHeading) * 65536.0);
  int32_t startDirY = SafeRound(Cos(curveStartHeading) * 65536.0);
  // End tangents as long as the chord keep the parameter roughly in step with distance, which the
  // place lookup relies on.
  curveX.SetHermite(curveStartX, curveEndX, FixedMul(l, startDirX), FixedMul(l, forward.x));
  curveY.SetHermite(curveStartY, curveEndY, FixedMul(l, startDirY), FixedMul(l, forward.y));
}

void StartGridObject::GetPlace(int n, FixedVector& position, float& h) const {
  int per = placesPerRow > 0 ? placesPerRow : 1;
  int r = n / per, c = n % per;
  float side = 0;
  if (per > 1) {
    float f = static_cast<float>(c) / static_cast<float>(per - 1);
    // Centred on the line: two places with a width of 10 lie at -5 and +5 m.
    side = (gridFlags & GRID_REVERSE_ACROSS) ? (0.5f - f) * width : (f - 0.5f) * width;
  }
  float l = BendLength() / 65536.0f;
  if ((gridFlags & GRID_BENT) && r >= bendRow && l > 0) {
    // 1.0 is the bend row, falling towards the curve's start: 40 m behind it on a 160 m bend gives
    // 0.75, or 49152.
    int32_t s = SafeRound((l - (r - bendRow) * rowSpacing - c * stagger) / l * 65536.0);
    int32_t ddx = CubicSlope(curveX, s), ddy = CubicSlope(curveY, s);
    // Inverts forward = (-sin, cos), so the place faces along the curve.
    h = Atan2(-static_cast<float>(ddx), static_cast<float>(ddy));
    int32_t px = CubicValue(curveX, s), py = CubicValue(curveY, s);
    position = {Low32(px + SafeRound64(Cos(h) * side * 65536.0)), Low32(py + SafeRound64(Sin(h) * side * 65536.0)),
                0};
    return;
  }
  // Negative is behind the object: with the default sizes, place 3 is row 1, column 1, at -16 - 8
  // = -24 m.
  float along = -(r * rowSpacing) - c * stagger;
  h = heading;
  position = {Low32(x + SafeRound64(forward.x * static_cast<double>(along)) + SafeRound64(forward.y * static_cast<double>(side))),
              Low32(y + SafeRound64(forward.y * static_cast<double>(along)) - SafeRound64(forward.x * static_cast<double>(side))),
              0};
}

}  // namespace qov
