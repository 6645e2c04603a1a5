// Cross-section profiles of the track: a row of points across the road at a
// position and heading, from which the drivable surface pieces span.
#pragma once
#include <cstdint>
#include <vector>

#include "world/world_object.h"

namespace qov {

// flags bits.
constexpr uint16_t ATTACH_SPANNING = 1 << 0;     // points made from two source profiles
constexpr uint16_t ATTACH_EXTRA_VALUE = 1 << 1;  // the record holds one more float
constexpr uint16_t ATTACH_TEXTURED = 1 << 3;     // textured panels
constexpr uint16_t ATTACH_ALPHA = 1 << 5;        // the panels' texture has alpha (set by the build)
constexpr uint16_t ATTACH_BACK_PANEL = 1 << 6;   // some panel faces the back (set by the build)
constexpr uint16_t ATTACH_FRONT_PANEL = 1 << 7;  // some panel faces the front (set by the build)

// Panel side bits.
constexpr uint8_t PANEL_FRONT = 0x80;
constexpr uint8_t PANEL_BACK = 0x40;

struct AttachPoint {
  int32_t height = 0;   // 16.16
  int32_t offset = 0;   // 16.16, lateral
  float turn = 0;       // rad
  float slope = 0;      // height slope
  uint8_t id = 0;       // source id of a spanning profile; 1 and 2 snap to the edges
  uint8_t bytes[3] = {};
  uint16_t u = 0, v = 0;  // texture coordinates, set by the build
};

struct AttachPanel {
  uint8_t corners[3] = {};  // point indices
  uint8_t side = 0;         // 0x80 front, 0x40 back, added by the build
};

class AttachPointObject : public WorldObject {
 public:
  AttachPointObject(int32_t px, int32_t py) : WorldObject(px, py) {}

  void Destroy() override;
  bool Load(DataFile& file, int version) override;
  void GetPosition(FixedVector& position, float& h) const override { GetHeadedPosition(position, h, heading); }
  void SetPosition(const FixedVector& position, float h) override { SetHeadedPosition(position, h, heading); }
  int GetType() const override { return WOT_ATTACH_POINT; }
  void Build() override;
  // The panels that face the camera's side of the profile.
  void Draw() override;

  bool IsSpanning() const { return (flags & ATTACH_SPANNING) != 0; }
  int PointCount() const { return static_cast<int>(points.size()); }

  // Point i seen from `side`: side 1 takes the profile as it faces, any
  // other side mirrors it (point count - 1 - i, offset and slope negated).
  // A point that does not exist reads as zero.
  int32_t PointHeight(int side, int i) const;
  int32_t PointOffset(int side, int i) const;
  float PointSlope(int side, int i) const;
  float PointTurn(int side, int i) const;
  uint8_t PointFlag(int side, int i) const;
  // 16.16 world position of the point; a spanning profile's point is the
  // matching point of its sources.
  FixedVector GetPointPosition(int side, int i) const;

  uint16_t flags = 0;
  uint16_t material = 0;    // the panels' world material
  float extraValue = 0;     // read when flags bit 1 is set, not used
  float heading = 0;        // rad; the lateral axis is (cos, sin)
  uint8_t sourceIdA = 0, sourceIdB = 0;
  int16_t sourceA = 0, sourceB = 0;  // object indices of the sources of a spanning profile
  std::vector<AttachPoint> points;
  std::vector<AttachPanel> panels;
  // The sources as objects, linked by the loader.
  AttachPointObject* sourceProfileA = nullptr;
  AttachPointObject* sourceProfileB = nullptr;

 private:
  const AttachPoint* PointSeen(int side, int i) const;
  // (x, y) of a point `offset` along the lateral axis, z `height`.
  FixedVector LateralPosition(int32_t offset, int32_t height) const;
  void BuildSpanning();
  void BuildPanels();
};

}  // namespace qov
