// Everything placed in a track world: the common base, the factory that
// reads an object record of the world file, and the track-side cameras.
#pragma once
#include <cstdint>

#include "core/fixed.h"
#include "world/contact_trace.h"

namespace qov {

class DataFile;

enum WorldObjectType {
  WOT_LAYOUT = 4,        // LayoutObject
  WOT_MODEL = 5,         // ModelInstanceObject
  WOT_FIGURE = 6,        // FigureObject
  WOT_AREA = 7,          // AreaObject
  WOT_ATTACH_POINT = 8,  // AttachPointObject
  WOT_CURVE_SURFACE = 9, // CurveSurfaceObject
  WOT_CAMERA = 10,       // TrackCameraObject
  WOT_TREE = 11,         // TreeObject
  WOT_CROWD_ROW = 13,    // CrowdRowObject
  WOT_FLAG = 14,         // FlagObject
  WOT_START_GRID = 15,   // StartGridObject
};

// Object record flags.
constexpr int OBJECT_RECORD_DIRECTION_MASK = 3;
constexpr int OBJECT_RECORD_EXTRA_BYTES = 0x80;  // the collision radius and three bytes follow

// One world object. The operations keep the slot order of the world's
// object table; Load answers false when the type data breaks a limit.
class WorldObject {
 public:
  virtual ~WorldObject() = default;

  virtual void Destroy() {}  // frees what the object owns
  virtual void Draw() {}
  virtual void Spare() {}
  virtual bool MayTouch(int32_t /*x*/, int32_t /*y*/, int32_t /*radius*/) { return false; }
  // Probe segment against the object; the bump arguments are null except
  // for the wheels. Answers 1 when a crossing was recorded.
  virtual int TestContact(const FixedVector& /*point*/, const FixedVector& /*probe*/, ContactTrace& /*trace*/,
                          uint32_t* /*bumpKind*/, int32_t* /*bumpBlend*/, int32_t* /*bumpHeight*/) {
    return 0;
  }
  virtual bool Load(DataFile& file, int version) = 0;
  virtual void GetPosition(FixedVector& position, float& heading) const = 0;
  virtual void SetPosition(const FixedVector& position, float heading) = 0;
  virtual int GetType() const = 0;
  virtual bool IsMesh() const { return false; }
  virtual void Build() = 0;
  virtual bool InTrackArea() const { return false; }

  // Reads an object record. Null when the record's type has no class
  // (*badType receives the type code) or its type data is bad (*badType 0);
  // the length of an unknown type's data is unknown, so the load stops.
  static WorldObject* Create(DataFile& file, int version, int* badType);
  // A new object of the type at the position (type 9 has none); null for
  // an unknown type.
  static WorldObject* Make(int type, int32_t x, int32_t y);

  int32_t x = 0, y = 0;       // 16.16 position on the ground
  FixedVector sphereCentre;   // 16.16, set by Build
  int32_t sphereRadius = 0;   // 16.16; 0 = nothing to draw
  uint16_t configMask = 0xFFFF;  // bit n: exists in configuration n
  uint8_t directionMask = 3;     // bit 0 forwards, bit 1 reverse
  uint8_t collisionRadius = 0;   // units of 655/65536 m; 0 = none
  int32_t boxMinX = 0, boxMaxX = 0, boxMinY = 0, boxMaxY = 0;  // 16.16 box on the ground

 protected:
  WorldObject() = default;
  WorldObject(int32_t px, int32_t py) : x(px), y(py) {}
  // The ground box becomes the position point.
  void SetBoxToPoint();
  // Position (x, y, 0) with heading 0, for objects without a heading.
  void GetPlainPosition(FixedVector& position, float& heading) const;
  void SetPlainPosition(const FixedVector& position);
  // Position (x, y, 0) with the object's own heading.
  void GetHeadedPosition(FixedVector& position, float& out, float heading) const {
    position = {x, y, 0};
    out = heading;
  }
  void SetHeadedPosition(const FixedVector& position, float h, float& heading) {
    x = position.x;
    y = position.y;
    heading = h;
  }
};

// Where a track camera puts the current camera: its eye, its view vector
// (16.16 unit vector from the target towards the eye) and distance value.
struct TrackCameraView {
  FixedVector position;
  FixedVector view;
  int32_t distance = 0;
};

constexpr int32_t CAMERA_FIXED_DIRECTION = 1 << 0;
constexpr int32_t CAMERA_AIM_FIXED_ZOOM = 1 << 1;
constexpr int32_t CAMERA_ZOOM_BY_DISTANCE = 1 << 2;

class TrackCameraObject : public WorldObject {
 public:
  TrackCameraObject(int32_t px, int32_t py);

  bool Load(DataFile& file, int version) override;
  void GetPosition(FixedVector& position, float& h) const override { GetHeadedPosition(position, h, heading); }
  void SetPosition(const FixedVector& position, float h) override { SetHeadedPosition(position, h, heading); }
  int GetType() const override { return WOT_CAMERA; }
  void Build() override;

  // Sets `camera` for a target; answers the zoom (at least 0.05) and the
  // aimed flag. A target almost straight below the eye, or closer than
  // 1/256 m, leaves the camera as it was.
  void ViewTarget(const FixedVector& target, TrackCameraView& camera, float& zoom, int& aimed) const;

  int32_t cameraFlags = 0;
  float height = 0;        // m above ground
  float heading = 0;       // rad, with a fixed direction
  float pitch = 0;         // rad, with a fixed direction
  float zoom = 1.0f;       // also the far zoom when zooming by distance
  float farDistance = 100.0f;  // m
  float nearZoom = 1.0f;
  float nearDistance = 10.0f;  // m
};

}  // namespace qov
