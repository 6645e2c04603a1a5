/*
 * Reads a flag's record and sets its cloth out flat along x from the pole, with every point at
 * rest. Build needs the sizes from Load, derives the bounding sphere from them and ends with
 * ResetCloth, which leaves each point carrying only its weight, as StepCloth expects.
 */
#include "world/flag_object.h"

#include <cmath>

#include "core/data_file.h"
#include "core/safe_round.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

bool FlagObject::Load(DataFile& file, int) {
  flagFlags = file.ReadInt();
  top = file.ReadFloat();
  clothWidth = file.ReadFloat();
  // The lower bounds keep the cell sizes and the point mass above zero, since StepCloth divides by
  // them.
  if (clothWidth < 1.2f) clothWidth = 1.2f;
  clothHeight = file.ReadFloat();
  if (clothHeight < 0.6f) clothHeight = 0.6f;
  materialIndex = static_cast<uint16_t>(file.ReadShort());
  droppedValue = static_cast<int16_t>(file.ReadShort());
  return !file.Overrun();
}

void FlagObject::Build() {
  SetBoxToPoint();
  sphereCentre = {x, y, SafeRound((top - clothHeight / 2) * 65536.0)};
  // Distance from mid-height on the pole to a free corner, so the sphere holds the unstretched
  // cloth whichever way it swings: 2 by 1.5 m gives about 2.14 m.
  sphereRadius = SafeRound(std::sqrt(clothWidth * clothWidth + clothHeight * clothHeight / 4) * 65536.0);
  ResetCloth();
}

void FlagObject::ResetCloth() {
  float g = CurrentWorld ? CurrentWorld->gravity : -9.81f;
  float weight = g * PointMass();
  float a = clothWidth / 4, b = clothHeight / 3;
  auto place = [&](ClothPoint& p, float along, float down, uint8_t isFree) {
    p.free = isFree;
    p.position = {WrapAdd(x, SafeRound64(along * 65536.0)), y, SafeRound((top - down) * 65536.0)};
    p.normal[0] = 0;
    p.normal[1] = -1;
    p.normal[2] = 0;
    p.velocity[0] = p.velocity[1] = p.velocity[2] = 0;
    p.force[0] = p.force[1] = 0;
    p.force[2] = weight;
  };
  for (int i = 0; i < FLAG_ROWS; ++i) {
    for (int j = 0; j < FLAG_COLUMNS; ++j) place(gridPoints[i * FLAG_COLUMNS + j], j * a, i * b, j == 0 ? 0 : 1);
  }
  for (int i = 1; i < FLAG_ROWS; ++i) {
    for (int j = 1; j < FLAG_COLUMNS; ++j) {
      place(centrePoints[(i - 1) * (FLAG_COLUMNS - 1) + (j - 1)], (j - 0.5f) * a, (i - 0.5f) * b, 1);
    }
  }
  lastStep = 0;
}

}  // namespace qov
