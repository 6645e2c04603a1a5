// Things placed along a line: rows of spectators, and the starting grid
// that gives the start places of a track.
#pragma once
#include <cstdint>
#include <vector>

#include "core/cubic_curve.h"
#include "world/world_object.h"

namespace qov {

struct BodyPose;

class CrowdRowObject : public WorldObject {
 public:
  CrowdRowObject(int32_t px, int32_t py) : WorldObject(px, py) {}
  ~CrowdRowObject() override { FreeFigures(); }

  void Destroy() override { FreeFigures(); }
  bool Load(DataFile& file, int version) override;
  void GetPosition(FixedVector& position, float& h) const override { GetHeadedPosition(position, h, heading); }
  void SetPosition(const FixedVector& position, float h) override { SetHeadedPosition(position, h, heading); }
  int GetType() const override { return WOT_CROWD_ROW; }
  void Build() override;

  // The figures are made from the human model set when the world's figures
  // are built for drawing.
  void BuildFigures(float fill);
  void FreeFigures();
  // A place every 0.8 m of the row, filled by chance with the share `fill`
  // (0..1) of BuildFigures; a set without a crowd body fills none.
  void Draw() override;

  int32_t rowFlags = 0;
  int32_t poseGroup = 0;       // bit number a movement's group mask must hold
  float heading = 0;           // rad; the row runs along (cos, sin)
  float length = 5.0f;         // m
  float startHeight = 0, endHeight = 0;  // m
  float startPose = 0.5f, endPose = 0.5f;
  std::vector<BodyPose*> figures;  // owned
};

constexpr int32_t GRID_REVERSE_ACROSS = 1 << 0;
constexpr int32_t GRID_BENT = 1 << 1;

class StartGridObject : public WorldObject {
 public:
  StartGridObject(int32_t px, int32_t py) : WorldObject(px, py) {}

  bool Load(DataFile& file, int version) override;
  void GetPosition(FixedVector& position, float& h) const override { GetHeadedPosition(position, h, heading); }
  void SetPosition(const FixedVector& position, float h) override { SetHeadedPosition(position, h, heading); }
  int GetType() const override { return WOT_START_GRID; }
  void Build() override;

  // Start place n (0-based): 16.16 position (z 0) and heading (rad).
  void GetPlace(int n, FixedVector& position, float& heading) const;
  int PlaceCount() const { return placesPerRow * rows; }
  // 16.16 length of the bend's curve (set by the build).
  int32_t BendLength() const;

  int32_t gridFlags = 0;
  uint8_t placesPerRow = 2, rows = 12, bendRow = 0, keptByte = 0;
  float heading = 0;           // rad; forward is (-sin, cos)
  float height = 0;
  float width = 10.0f;         // m
  float rowSpacing = 16.0f;    // m
  float stagger = 8.0f;        // m each further place of a row lies behind the first
  int32_t curveStartX = 0, curveStartY = 0;  // 16.16
  float curveStartHeading = 0;
  CubicCurve curveX, curveY;
  FixedVector forward;         // 16.16 unit
  int32_t curveEndX = 0, curveEndY = 0;  // 16.16
};

}  // namespace qov
