// Where the race is seen from: the follow cameras behind the viewed car
// (low and high), the track's cameras, and the driver's eye in the in-car
// and custom views, moved by the head (the cornering, the look, the mouse,
// the look axes and the head-tracking device).
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "car/car.h"
#include "car/car_draw.h"
#include "car/car_driver.h"
#include "controls/control_functions.h"
#include "controls/head_tracking.h"
#include "controls/player_input.h"
#include "core/config.h"
#include "core/display.h"
#include "core/frame_clock.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "core/start_options.h"
#include "graphics/camera.h"
#include "graphics/custom_view.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "session/game_session.h"
#include "session/race_scene.h"
#include "ui/controls.h"
#include "world/figure_area.h"
#include "world/path_follower.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

int MountPointIndex = 0;

namespace {

constexpr float PI = 3.14159265f;
constexpr float FIXED = 65536.0f;
constexpr float HIGH_DISTANCE = 10.0f;  // m behind in view 1
constexpr float HIGH_HEIGHT = 60.0f;    // m above in view 1
constexpr float HEAD_LIMIT = 16383.0f;
// The custom view's eye must be this far inside the body (m) to count as
// inside it.
constexpr float INSIDE_MARGIN = 0.2f;

Matrix3 RotationZ(float a) {
  Matrix3 m;
  const float c = Cos(a), s = Sin(a);
  m.m[0][0] = c, m.m[0][1] = -s;
  m.m[1][0] = s, m.m[1][1] = c;
  m.m[2][2] = 1;
  return m;
}

// Rx(g) x Ry(d).
Matrix3 RotationYX(float g, float d) {
  Matrix3 m;
  const float cg = Cos(g), sg = Sin(g), cd = Cos(d), sd = Sin(d);
  const float rows[3][3] = {{cd, 0, sd}, {sg * sd, cg, -sg * cd}, {-cg * sd, sg, cg * cd}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.m[r][c] = rows[r][c];
  }
  return m;
}

FixedVector FixedOf16(const FloatVector& metres) {
  return {SafeRound(metres.x * FIXED), SafeRound(metres.y * FIXED), SafeRound(metres.z * FIXED)};
}

FixedCamera& Camera() {
  if (!CurrentCamera) {
    FixedCamera::Init(&DefaultCamera, {0, 0, 0}, {0, 65536, 0}, FIXED_ONE, 0, {0, 0, 65536});
  }
  return *CurrentCamera;
}

// The car's smoothed position (16.16).
FixedVector SmoothedPosition(const Car& car) {
  return {SafeRound(car.cameraFilters[0][0] * FIXED), SafeRound(car.cameraFilters[1][0] * FIXED),
          SafeRound(car.cameraFilters[2][0] * FIXED)};
}

// The orientation the in-car view leans with: turned about the car's x
// axis by the forward less the vertical acceleration.
Matrix3 TiltedOrientation(const Car& car) {
  if (!(VpgTilt > 0.001f)) return car.orientation;
  const float angle = (car.gForces.y - car.gForces.z) * VpgTilt * PI / 180.0f;
  const float c = Cos(angle), s = Sin(angle);
  Matrix3 m = car.orientation;
  for (int r = 0; r < 3; ++r) {
    const float y = car.orientation.m[r][1], z = car.orientation.m[r][2];
    m.m[r][1] = y * c + z * s;
    m.m[r][2] = z * c - y * s;
  }
  return m;
}

// The look of the in-car view from the head-tracking device, the look
// axes or the mouse, over the base heading and pitch.
void LookAngles(GameSession& s, float& heading, float& pitch, float& roll) {
  if (s.viewControlled) {
    const float dt = static_cast<float>(FrameGameMs) / 1000.0f;
    for (SmoothMotion& m : s.viewMotion) m.Step(dt);
    heading = s.viewMotion[0].value;
    pitch = s.viewMotion[1].value;
    roll = s.viewMotion[2].value;
    return;
  }
  heading = s.lookAngle;
  roll = 0;
  const int width = std::max(DisplayWidth, 1), height = std::max(DisplayHeight, 1);
  if ((SteerLook == 2 || SteerLook == 3) && s.mouseLook) {
    const float x = std::clamp(-(ControlMouseX - width / 2.0f) * (2.0f / width) * SteerLookAmount, -1.0f, 1.0f);
    heading = CubicBlend(x, SteerLookReduce) * PI + s.lookAngle;
    if (SteerLook == 3) {
      const float y = std::clamp(-(ControlMouseY - height / 2.0f) * (2.0f / height) * SteerLookAmount, -1.0f, 1.0f);
      pitch = CubicBlend(y, SteerLookReduce) * PI / 8.0f;
    }
    return;
  }
  if (SteerLook != 0) return;
  // The player's controls read the device once a frame; the head follows
  // its angles while they are fresh.
  if (TrackIrState == TRACKIR_RUNNING) {
    const HeadTrackingState& h = s.headTracking;
    if (h.staleFrames < HEAD_TRACKING_STALE) {
      heading = std::clamp(h.yaw / HEAD_LIMIT, -1.0f, 1.0f) * PI;
      pitch = std::clamp(-h.pitch / HEAD_LIMIT, -0.133f, 0.5f) * PI;
      roll = 0;
    }
    return;
  }
  if (AxisBinding[AXIS_LOOK] < 0) return;
  const float a = ControllerInputs.look;
  if (AxisBinding[AXIS_LOOK_PITCH] < 0 && AxisBinding[AXIS_LOOK_ROLL] < 0) {
    if (std::fabs(a) > 0.01f) heading = std::clamp(s.lookAngle - a, -1.0f, 1.0f) * PI;
    return;
  }
  heading = std::clamp(-a, -1.0f, 1.0f) * PI;
  pitch = std::clamp(-ControllerInputs.lookPitch, -1.0f, 1.0f) * PI / 2.0f;
  roll = std::clamp(-ControllerInputs.lookRoll, -1.0f, 1.0f) * PI / 2.0f;
}

// The eye in the car for the in-car (3), custom (4) and mirror views.
FloatVector EyeInCar(GameSession& s, Car& car, float heading, float h, int mirror) {
  FloatVector e;
  if (MountPointIndex > 0) {
    e = car.viewPoints[MountPointIndex];
  } else {
    // The posed driver's head; the eye of the definition when the head
    // must not move, and for a car without a driver (whose seat is on
    // the floor).
    car.UpdateDriverAnimation();
    const bool posed = car.driver && car.driver->ready;
    e = posed && !DisableAnimView && ViewMode != 4 ? car.PoseDriver() : car.StaticEye();
    e = e + car.EyeOffset();
    if (mirror) {
      e.x = 0;
      e.y += 1.0f;
      e.z += 0.1f;
    } else if (ViewMode == 4) {
      e.x = CustomView.offsetX;
      e.y += CustomView.offsetY;
      e.z += CustomView.offsetZ;
      const int style = CustomView.style;
      if (style < CUSTOM_EXTERNAL || (style == CUSTOM_EXTERNAL_AHEAD && s.lookKey != 0)) {
        s.customView = CAR_DRAW_HIDDEN;
      } else if (std::fabs(e.x) < car.halfWidth - INSIDE_MARGIN && e.y < car.frontY - INSIDE_MARGIN &&
                 e.y > car.rearY + INSIDE_MARGIN) {
        s.customView = 3;
      } else {
        s.customView = 2;
      }
    } else {
      e.x -= heading * 0.04f;
      const float zoom = std::max(CurrentCamera ? CurrentCamera->halfZoom * 2.0f : 1.0f, 0.05f);
      e.y += (0.25f / zoom - 0.1f) * (1.0f - h);
    }
  }
  e.x -= h * VpgRight * car.gForces.x;
  e.y -= h * VpgForward * car.gForces.y;
  e.z -= h * VpgVertical * car.gForces.z;
  return e;
}

// The track camera nearest each node of the path, within the reach of a
// camera's view, or -1: the cameras of the track-camera view along it.
struct NodeCameras {
  const TrackPath* path = nullptr;
  int32_t nodes = 0;
  const TrackWorld* world = nullptr;
  std::vector<int32_t> camera;
};
NodeCameras nodeCameras;
constexpr float CAMERA_REACH = 250.0f;  // m

int CameraOfNode(const TrackWorld& world, const TrackPath& path, int node) {
  NodeCameras& t = nodeCameras;
  if (t.path != &path || t.nodes != path.nodeCount || t.world != &world) {
    t.path = &path;
    t.nodes = path.nodeCount;
    t.world = &world;
    t.camera.assign(static_cast<size_t>(path.nodeCount), -1);
    for (int n = 0; n < path.nodeCount; ++n) {
      float best = CAMERA_REACH * CAMERA_REACH;
      for (int i = 0; i < world.objectCount; ++i) {
        if (world.objects[i]->GetType() != WOT_CAMERA) continue;
        const FixedVector at{world.objects[i]->x, world.objects[i]->y, 0};
        const FixedVector& p = path.nodes[static_cast<size_t>(n)].position;
        const FloatVector d = MetresBetween(FixedVector{p.x, p.y, 0}, at);
        const float d2 = d.x * d.x + d.y * d.y;
        if (d2 < best) {
          best = d2;
          t.camera[static_cast<size_t>(n)] = i;
        }
      }
    }
  }
  return node >= 0 && node < t.nodes ? t.camera[static_cast<size_t>(node)] : -1;
}

// Sets the camera from track camera object n for the target.
bool ViewFromTrackCamera(GameSession& s, const TrackWorld& world, const FixedVector& target, int n) {
  TrackCameraView view;
  float zoom = 1.0f;
  int aimed = 0;
  if (!world.ViewFromCamera(target, n, zoom, aimed, view)) return false;
  FixedCamera& camera = Camera();
  camera.position = view.position;
  camera.backVector = view.view;
  s.cameraObjectIndex = n;
  s.cameraZoom = zoom;
  // How far the camera stands from what it frames (1 for a camera aimed
  // at a fixed zoom).
  s.cameraZoom2 = static_cast<float>(view.distance) / FIXED;
  s.lookCamera = aimed;
  return true;
}

// The follow camera: at a distance D behind the target along its present
// bearing, H above it; it stays where it is while it is almost straight
// above the target.
void FollowTarget(const FixedVector& T, float D, float H) {
  FixedCamera& camera = Camera();
  const int64_t dx = int64_t{camera.position.x} - T.x, dy = int64_t{camera.position.y} - T.y;
  const int64_t dz = int64_t{camera.position.z} - T.z;
  const double L = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  if (L <= std::fabs(static_cast<double>(dz)) / 16.0) return;
  const double k = D * 65536.0 / L;
  camera.position = {Low32(T.x + std::llround(dx * k)), Low32(T.y + std::llround(dy * k)),
                     Low32(T.z + std::llround(H * 65536.0))};
  FixedVector back = camera.position - T;
  if (FixedVector::Normalise(back) == 0) back = {0, -65536, 0};
  camera.backVector = back;
}

// The zoom (2 tan(fov / 2)) of the view types outside the car.
float OutsideZoom(const GameSession& s) {
  if (ViewMode == 1) return 1.0f;
  if (ViewMode == 2) {
    if (s.cameraObjectIndex < 0 && s.areaCamera) {
      return 2.0f * Tan(PI / 360.0f * s.areaCamera->cameraFov);
    }
    if (s.cameraObjectIndex >= 0) {
      // The view narrows with the distance, so the car stays a size on
      // the screen.
      const float distance = std::max(s.cameraZoom2, 0.01f);
      if (s.lookCamera) return s.cameraZoom / distance;
      return std::min(s.cameraZoom * 10.0f / distance, 4.0f) * 1.5f;
    }
  }
  return ViewScaleFactor > 0.0f ? ViewScaleFactor : 1.0f;
}

// The view for drawing: CameraMatrix from the back vector (outside the
// car) or as the in-car camera left it, the viewport and projection at
// the view's zoom.
void SetViewForDrawing(const GameSession& s, bool inCar) {
  const float kept = ViewScaleFactor;
  if (!inCar) ViewScaleFactor = OutsideZoom(s);
  if (inCar) {
    SetFullViewport();
  } else {
    Camera().BuildViewMatrix();
  }
  ViewScaleFactor = kept;
}

}  // namespace


void PlaceCamera(GameSession* session) {
  if (!session) return;
  GameSession& s = *session;
  s.cameraObjectIndex = -1;
  s.areaCamera = nullptr;
  TrackWorld* world = CurrentWorld;
  Car* car = s.viewedCar;
  if (!car) {
    if (!world) return;
    FixedVector start;
    float heading = 0;
    world->GetStartPosition(start, heading, 0, false, nullptr);
    start.z = Low32(int64_t{WorldHeightAt(start.x, start.y, start.z, true)} + 65536);
    const int region = world->FindRegionAt(start);
    if (region >= 0) ViewFromTrackCamera(s, *world, start, region);
    SetViewForDrawing(s, false);
    return;
  }
  if (ViewMode >= 3) {
    UpdateGameCamera(session, s.lookKey, 0);
    SetViewForDrawing(s, true);
    return;
  }
  FixedVector T = SmoothedPosition(*car);
  if (ViewMode <= 1) T.z = Low32(int64_t{T.z} + SafeRound(ViewHeight * FIXED));
  FixedCamera& camera = Camera();
  if (ViewMode == 2 && world) {
    AreaObject* area = world->FindAreaAt(car->position.x, car->position.y);
    if (area && (area->areaFlags & AREA_HAS_CAMERA)) {
      const FixedVector& c = area->cameraPoint;
      const int64_t dx = int64_t{c.x} - T.x, dy = int64_t{c.y} - T.y, dz = int64_t{c.z} - T.z;
      const double horizontal = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
      const double d = std::sqrt(horizontal * horizontal + static_cast<double>(dz) * dz);
      if (horizontal > std::fabs(static_cast<double>(dz)) / 16.0 && d > 256.0) {
        s.areaCamera = area;
        camera.position = c;
        camera.backVector = {SafeRound(dx * 65536.0 / d), SafeRound(dy * 65536.0 / d), SafeRound(dz * 65536.0 / d)};
        SetViewForDrawing(s, false);
        return;
      }
    }
    int index = -1;
    const PathFollower& follower = *car->pathFollower;
    if (follower.followedPath && follower.currentNode >= 0) {
      index = CameraOfNode(*world, *follower.followedPath, follower.currentNode);
    } else {
      index = world->FindRegionAt(T);
    }
    if (index >= world->objectCount) index = -1;
    if (index >= 0 && ViewFromTrackCamera(s, *world, T, index)) {
      SetViewForDrawing(s, false);
      return;
    }
    s.cameraZoom = 1.0f;
  }
  const float D = ViewMode == 1 ? HIGH_DISTANCE : ViewDistance;
  s.cameraZoom2 = 0;
  const float H = ViewMode == 1 ? HIGH_HEIGHT : Sin(ViewAngle) * D;
  FollowTarget(T, D, H);
  SetViewForDrawing(s, false);
}

void UpdateGameCamera(GameSession* session, int /*lookMode*/, int mirror) {
  if (!session || !session->viewedCar) return;
  GameSession& s = *session;
  Car& car = *s.viewedCar;
  Matrix3 V;
  float heading = 0, h = 0;
  if (mirror) {
    // Half a turn about the car's up axis.
    V = car.orientation;
    for (int r = 0; r < 3; ++r) {
      V.m[r][0] = -V.m[r][0];
      V.m[r][1] = -V.m[r][1];
    }
  } else {
    const float basePitch = ViewMode == 4 ? CustomView.customPitch : CustomView.inCarPitch;
    s.headPitch = basePitch;
    const Matrix3 C = TiltedOrientation(car);
    float pitch = basePitch, roll = 0;
    LookAngles(s, heading, pitch, roll);
    s.lookHeading = heading;
    s.lookPitch = pitch;
    s.lookRoll = roll;
    V = Multiply(C, Multiply(RotationZ(heading), RotationYX(pitch, roll)));
    h = 1.0f - std::fabs(heading) / PI;
  }
  if (MountPointIndex > car.MountPointCount()) MountPointIndex = 0;
  FixedCamera& camera = Camera();
  camera.position = car.position;
  const FloatVector e = EyeInCar(s, car, heading, h, mirror);
  camera.position = camera.position + FixedOf16(Rotate(car.orientation, e));
  // Rows: right, up, forward.
  const int columns[3] = {0, 2, 1};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) CameraMatrix.m[r][c] = SafeRound(V.m[c][columns[r]] * FIXED);
  }
  camera.backVector = {Low32(-int64_t{CameraMatrix.m[2][0]}), Low32(-int64_t{CameraMatrix.m[2][1]}),
                       Low32(-int64_t{CameraMatrix.m[2][2]})};
}

void SetViewType(GameSession* session, int type) {
  if (type != ViewMode || type < 3) ReleaseViewControl();
  // The in-car views' background mode belongs to a race, whose end takes it
  // off: chosen from the menus (the options page's default view, an outside
  // program's camera request) it would stay on the stack under them.
  const bool race = session != nullptr;
  if (race && ViewMode >= 3) RemoveBackgroundMode();
  ViewMode = type;
  if (race && type >= 3) InsertBackgroundMode(3);
  UpdateViewForCar(session);
  // The mirror and clocks start clear in the new view; the scene goes on
  // as it was.
  if (RunMode < RUN_NOGFX && GfxState == 2 && GfxSceneOpen) ResetRenderTextures();
}

void SetViewedCar(GameSession* session, Car* car) {
  if (!session) return;
  session->viewedCar = car;
  UpdateViewForCar(session);
}

void UpdateViewForCar(GameSession* session) {
  if (!session || !session->viewedCar) return;
  Car& car = *session->viewedCar;
  if (ViewMode >= 3 && !(HasCustomViewName() && strncasecmp(CustomView.heldName, car.carCode, 2) == 0)) {
    LoadCustomView(car.carCode);
  }
  if (ViewMode == 0 && CurrentCamera) {
    // One metre behind the car, so that the follow camera starts there.
    const FloatVector forward{car.orientation.m[0][1], car.orientation.m[1][1], car.orientation.m[2][1]};
    CurrentCamera->position = car.position - FixedOf16(forward);
  }
}

}  // namespace qov
