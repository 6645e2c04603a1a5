// Cloth flags on poles beside the track: a 4 x 5 grid of mass points joined
// by springs, hanging from the pole edge and blown by the world's wind.
#pragma once
#include <cstdint>

#include "world/world_object.h"

namespace qov {

struct ClothPoint {
  uint8_t free = 0;        // 0 for the pole column, which never moves
  FixedVector position;    // 16.16
  float normal[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};  // m/s
  float force[3] = {0, 0, 0};     // N
};

constexpr int FLAG_ROWS = 4;
constexpr int FLAG_COLUMNS = 5;

class FlagObject : public WorldObject {
 public:
  FlagObject(int32_t px, int32_t py) : WorldObject(px, py) {}

  bool Load(DataFile& file, int version) override;
  void GetPosition(FixedVector& position, float& heading) const override { GetPlainPosition(position, heading); }
  void SetPosition(const FixedVector& position, float) override { SetPlainPosition(position); }
  int GetType() const override { return WOT_FLAG; }
  void Build() override;
  // Catches the cloth up with the race (at most 4 steps) and draws it;
  // nothing while the race has no wind or the flag is out of view.
  void Draw() override;
  // One step of 0.01 s of the cloth in the world's wind.
  void StepCloth();

  // The cloth hangs flat from the pole, at rest.
  void ResetCloth();
  // Mass of one of the 32 cloth points (kg).
  float PointMass() const { return clothWidth * clothHeight / 32.0f; }

  int32_t flagFlags = 0;    // bit 0: the back shows the texture unmirrored
  float top = 2.0f;         // m above the ground
  float clothWidth = 2.0f;  // m, at least 1.2 when read
  float clothHeight = 1.5f; // m, at least 0.6 when read
  uint16_t materialIndex = 0;
  uint8_t lastStep = 0;     // low byte of the race step at the last cloth step
  int16_t droppedValue = 0; // the record's last int16, not used
  ClothPoint gridPoints[FLAG_ROWS * FLAG_COLUMNS];  // row by row, top first, pole side first
  ClothPoint centrePoints[(FLAG_ROWS - 1) * (FLAG_COLUMNS - 1)];
};

}  // namespace qov
