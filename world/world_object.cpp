/*
 * Turns object records of a world file into objects and works out the view of track-side cameras.
 * Create reads the common record head, has Make pick the class by type code, then lets the new
 * object's Load read the rest, so the file position must be exact at each step. A camera takes its
 * settings in Load, and ViewFromCamera later finds it by table index and passes the target to
 * ViewTarget.
 */
#include "world/world_object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/data_file.h"
#include "core/safe_round.h"
#include "world/attach_point.h"
#include "world/crowd_start_grid.h"
#include "world/curve_surface.h"
#include "world/figure_area.h"
#include "world/flag_object.h"
#include "world/layout_object.h"
#include "world/model_instance.h"
#include "world/track_world.h"
#include "world/tree_object.h"

namespace qov {

void WorldObject::SetBoxToPoint() {
  boxMinX = boxMaxX = x;
  boxMinY = boxMaxY = y;
}

void WorldObject::GetPlainPosition(FixedVector& position, float& heading) const {
  position = {x, y, 0};
  heading = 0;
}

void WorldObject::SetPlainPosition(const FixedVector& position) {
  x = position.x;
  y = position.y;
}

WorldObject* WorldObject::Make(int type, int32_t px, int32_t py) {
  switch (type) {
    case WOT_LAYOUT: return new LayoutObject(px, py);
    case WOT_MODEL: return new ModelInstanceObject(px, py);
    case WOT_FIGURE: return new FigureObject(px, py);
    case WOT_AREA: return new AreaObject(px, py);
    case WOT_ATTACH_POINT: return new AttachPointObject(px, py);
    case WOT_CURVE_SURFACE: return new CurveSurfaceObject();
    case WOT_CAMERA: return new TrackCameraObject(px, py);
    case WOT_TREE: return new TreeObject(px, py);
    case WOT_CROWD_ROW: return new CrowdRowObject(px, py);
    case WOT_FLAG: return new FlagObject(px, py);
    case WOT_START_GRID: return new StartGridObject(px, py);
    default: return nullptr;
  }
}

// The caller owns the returned object. On null, *badType tells an unknown type from bad or
// truncated data, which leaves it 0.
WorldObject* WorldObject::Create(DataFile& file, int version, int* badType) {
  *badType = 0;
  int type = file.ReadByte();
  int flags = file.ReadByte();
  int radius = 0;
  // The low two flag bits are the directions and 0x80 announces four more bytes, so flags 0x82
  // mean reverse only, with a collision radius. The three bytes after the radius are read only to
  // keep the file position right.
  if (flags & OBJECT_RECORD_EXTRA_BYTES) {
    radius = file.ReadByte();
    file.ReadByte();
    file.ReadByte();
    file.ReadByte();
  }
  int mask = file.ReadShort();
  int32_t px = 0, py = 0;
  // Curve surface records carry no position, so reading one would consume the start of their own
  // data.
  if (type != WOT_CURVE_SURFACE) {
    px = file.ReadInt();
    py = file.ReadInt();
  }
  if (file.Overrun()) return nullptr;
  WorldObject* object = Make(type, px, py);
  // Type 0 is reported as 256, because 0 in *badType already stands for bad data.
  if (!object) {
    *badType = type > 0 ? type : 256;
    return nullptr;
  }
  object->configMask = static_cast<uint16_t>(mask);
  object->directionMask = static_cast<uint8_t>(flags & OBJECT_RECORD_DIRECTION_MASK);
  object->collisionRadius = static_cast<uint8_t>(radius);
  // Destroy has to run before delete, as the base destructor does not call it. The overrun mark
  // makes any Load failure visible to later checks on the file.
  if (!object->Load(file, version) || file.Overrun()) {
    object->Destroy();
    delete object;
    file.SetOverrun();
    return nullptr;
  }
  return object;
}

TrackCameraObject::TrackCameraObject(int32_t px, int32_t py) : WorldObject(px, py) {}

bool TrackCameraObject::Load(DataFile& file, int) {
  cameraFlags = file.ReadInt();
  height = file.ReadFloat();
  heading = file.ReadFloat();
  pitch = file.ReadFloat();
  zoom = file.ReadFloat();
  // These three values are in the file only when the flag is set; otherwise the defaults stay.
  if (cameraFlags & CAMERA_ZOOM_BY_DISTANCE) {
    farDistance = file.ReadFloat();
    nearZoom = file.ReadFloat();
    nearDistance = file.ReadFloat();
  }
  return !file.Overrun();
}

// SetPosition changes only x, y and heading, so after a move the sphere and box are stale until
// this runs again.
void TrackCameraObject::Build() {
  sphereRadius = 0;
  sphereCentre = {x, y, 0};
  SetBoxToPoint();
}

// The zoom is written in every case, but `aimed` and the camera stay untouched when the target is
// rejected, so the caller must give them values beforehand.
void TrackCameraObject::ViewTarget(const FixedVector& target, TrackCameraView& camera, float& outZoom,
                                   int& aimed) const {
  outZoom = std::max(zoom, 0.05f);
  const FixedVector eye = {x, y, SafeRound(height * 65536.0)};
  // The target plays no part here. Heading 0 and pitch 0 give the view vector (0, -1, 0), which
  // looks along +y, and a positive pitch looks upwards.
  if (cameraFlags & CAMERA_FIXED_DIRECTION) {
    // Turned about the vertical axis by the heading, then tilted by the
    // pitch: the view vector is minus the second column of that rotation.
    float ch = std::cos(heading), sh = std::sin(heading), cp = std::cos(pitch), sp = std::sin(pitch);
    camera.view = {SafeRound(sh * cp * 65536.0), SafeRound(-ch * cp * 65536.0), SafeRound(-sp * 65536.0)};
    camera.position = eye;
    camera.distance = 65536;
    aimed = 1;
    return;
  }
  FixedVector d = eye - target;
  if ((cameraFlags & CAMERA_ZOOM_BY_DISTANCE) && !(cameraFlags & CAMERA_AIM_FIXED_ZOOM)) {
    float metres = IntLength3D(d.x, d.y, d.z) / 65536.0f;
    float z;
    if (metres > farDistance) {
      z = zoom;
    } else if (metres >= nearDistance) {
      // Linear between the two distances: with zoom 1 at 10 m and 4 at 100 m, a target at 55 m
      // gets 1 + 45 / 90 * 3 = 2.5.
      z = nearZoom + (metres - nearDistance) / (farDistance - nearDistance) * (zoom - nearZoom);
    } else {
      z = nearZoom;
    }
    outZoom = std::max(z, 0.05f);
  }
  // Squared as floats because the 16.16 square of anything over about 0.7 m overflows 32 bits.
  float length = std::sqrt(static_cast<float>(d.x) * d.x + static_cast<float>(d.y) * d.y +
                           static_cast<float>(d.z) * d.z);
  // The height difference must stay under 16 times the ground distance: an eye 8 m up needs the
  // target more than about 0.5 m away along the ground. The length test also keeps the divisions
  // below from a zero length.
  if (std::llabs(int64_t{d.z}) / 16 < IntLength2D(d.x, d.y) && length > 256.0f) {
    camera.position = eye;
    camera.view = {SafeRound(d.x * 65536.0f / length), SafeRound(d.y * 65536.0f / length),
                   SafeRound(d.z * 65536.0f / length)};
    if (cameraFlags & (CAMERA_AIM_FIXED_ZOOM | CAMERA_ZOOM_BY_DISTANCE)) {
      camera.distance = 65536;
      aimed = 1;
    } else {
      camera.distance = SafeRound(length);
      aimed = 0;
    }
  }
}

bool TrackWorld::ViewFromCamera(const FixedVector& target, int n, float& zoom, int& aimed,
                                TrackCameraView& camera) const {
  // The index is checked before the table is read, and the type before the cast that relies on it.
  // True means the camera exists, even if ViewTarget left the view as it was.
  if (n < 0 || n >= objectCount || objects[n]->GetType() != WOT_CAMERA) return false;
  static_cast<const TrackCameraObject*>(objects[n])->ViewTarget(target, camera, zoom, aimed);
  return true;
}

}  // namespace qov
