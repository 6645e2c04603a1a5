// Standing figures beside the track, and the rectangular areas (the pit
// lane with its speed limit and camera point) that are never drawn.
#pragma once
#include <cstdint>
#include <vector>

#include "world/world_object.h"

namespace qov {

struct BodyPose;

class FigureObject : public WorldObject {
 public:
  FigureObject(int32_t px, int32_t py) : WorldObject(px, py) {}
  ~FigureObject() override { FreePose(); }

  void Destroy() override { FreePose(); }
  bool Load(DataFile& file, int version) override;
  void GetPosition(FixedVector& position, float& h) const override { GetHeadedPosition(position, h, heading); }
  void SetPosition(const FixedVector& position, float h) override { SetHeadedPosition(position, h, heading); }
  int GetType() const override { return WOT_FIGURE; }
  void Build() override;

  // The pose is made from the human model set when figures are built for
  // drawing; it does not exist before.
  void BuildPose();
  void FreePose();
  // The posed body at the level of detail of its distance. A human model
  // set without a body for figures leaves the figure without a pose.
  void Draw() override;

  int32_t figureFlags = 0;
  float heading = 0;        // rad
  float height = 0;         // m, of the pose origin and sphere centre
  BodyPose* pose = nullptr; // owned; null while the figures are not built
};

constexpr int32_t AREA_HAS_CAMERA = 1 << 0;
constexpr int32_t AREA_CAMERA_PLACED = 1 << 1;

class AreaObject : public WorldObject {
 public:
  AreaObject(int32_t px, int32_t py) : WorldObject(px, py) {}

  bool Load(DataFile& file, int version) override;
  void GetPosition(FixedVector& position, float& h) const override { GetHeadedPosition(position, h, heading); }
  void SetPosition(const FixedVector& position, float h) override { SetHeadedPosition(position, h, heading); }
  int GetType() const override { return WOT_AREA; }
  void Build() override;

  // Strictly inside the rectangle (x, y 16.16).
  bool Contains(int32_t px, int32_t py) const;

  int32_t areaFlags = 0;
  uint8_t speedLimit = 80;     // km/h in the pit lane
  uint8_t valueBytes[3] = {};
  float heading = 0;           // rad; the length runs along (cos, sin)
  float keptValue = 0;
  float halfLength = 5.0f;     // m along the heading
  float halfWidth = 30.0f;     // m across it
  float sinHeading = 0, cosHeading = 1;
  float halfDiagonalSq = 0;    // m^2
  FixedVector cameraPoint;     // 16.16
  float cameraFov = 0;         // degrees
  int32_t cameraSlot = 0;      // lateral slot 0-7 of the camera point
  // One byte per world object index, seen from the camera point; filled
  // only for the areas the world keeps (at most 8), empty otherwise.
  std::vector<uint8_t> cameraVisibility;
};

}  // namespace qov
