// The race view's life and its camera: opening over the session, the frame
// (keys held, the outside program's camera requests, the visibility of the
// world objects), the race step of the follow camera, the key and mouse
// events, and the close.
#include "screens/race_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/car.h"
#include "core/config.h"
#include "core/display.h"
#include "core/game_mode.h"
#include "core/input_state.h"
#include "core/sample_numbers.h"
#include "core/start_options.h"
#include "graphics/camera.h"
#include "graphics/gfx_services.h"
#include "karvo/camera_request.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "platform/events.h"
#include "screens/race_options_panel.h"
#include "screens/race_view_internal.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/screen_links.h"
#include "sound/effects.h"
#include "ui/controls.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/text_table.h"
#include "world/layout_messages.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

// Runs a camera screen laid over a session: OpenRaceView builds the view, UpdateRaceView runs it
// each frame, RaceViewEvent takes keys and mouse, and UpdateRaceViewCamera carries a following
// camera along in 0.01 s steps. Input changes the camera and raises cameraMoved and setupPending;
// a later step puts the camera back over the track and plans a smooth motion to it. The mode,
// height, field of view and follow flag are globals shared with other code, so opening saves or
// seeds them and CloseView puts several back. Two path followers belong to the view: `clamp` keeps
// the camera within the road, `visibility` tracks what can be seen from it.
RaceView* TheRaceView = nullptr;
float CameraHeight = 2.6f;
float MoveSpeedLow = 40.0f, MoveSpeedHigh = 120.0f, FollowSpeedLow = 5.0f, FollowSpeedHigh = 15.0f;

namespace {

constexpr float PI = 3.14159265f;
// A full turn is 65536 units, so 2185 * 360 / 65536 gives about 12 degrees and 15474 gives 85.
constexpr int16_t LOW_PITCH = 2185, HIGH_PITCH = 15474;  // 12 and 85 degrees
constexpr int16_t PITCH_LIMIT = 15474;
constexpr float HIGH_LIMIT = 40.0f, LOW_LIMIT = 2.6f, LOWEST = 0.4f;  // m
constexpr float FOV_MIN = 12.0f, FOV_MAX = 120.0f;
constexpr float SOFT_MIN = 0.1f, SOFT_MAX = 2.5f;  // s
constexpr uint32_t VOTE_CANCEL_MS = 1000;
constexpr float STEP = 0.01f;  // s: a race step
// Heights below which the camera sees what the in-car and the follow
// views see.
constexpr float IN_CAR_TABLE_BELOW = 1.2f, FOLLOW_TABLE_BELOW = 2.61f;

float Metres(int32_t v) { return static_cast<float>(v) / 65536.0f; }
// One metre is 65536 units, rounded to the nearest: 2.6 m becomes 170394. The result fits 32 bits
// only for distances below 32768 m either way.
int32_t Fixed(float m) { return static_cast<int32_t>(std::lround(static_cast<double>(m) * 65536.0)); }

FixedCamera& Camera() { return *CurrentCamera; }

// The follow state lives in ScreenOptions and not in the view, so it outlasts a close and decides
// how the next view starts.
bool Following() { return (ScreenOptions & VIEW_FOLLOW) != 0; }

// Dividing by 360 and not 180 turns the whole angle in degrees into half the angle in radians. The
// result is the picture's width at unit distance: 90 degrees gives 2.0.
float ZoomOf(float fovDegrees) { return 2.0f * std::tan(fovDegrees * PI / 360.0f); }

// The predicted place of a car: its position ahead by half the smoothing
// time at its velocity.
FixedVector PredictedPosition(const Car& car) {
  // A move that starts at the car's speed and slows evenly to rest covers half the distance of one
  // at full speed. With a smoothing time of 1 s and 20 m/s along x the place is 10 m ahead.
  const float t = EditorSoft / 2;
  return {car.position.x + Fixed(car.velocity.x * t), car.position.y + Fixed(car.velocity.y * t),
          car.position.z + Fixed(car.velocity.z * t)};
}

// The track path the camera follows: the drawn path of the world.
TrackPath* DrawnPath() {
  TrackWorld* world = CurrentWorld;
  return world ? world->currentPath : nullptr;
}

// Rescue for a camera that is off the track: it gives up following, goes to node 0, and both
// followers search again from there. Without a path nothing changes, the follow flag included. The
// table tails are left to the caller, which fills them afterwards.
void PutCameraAtFirstNode(RaceView& v) {
  TrackPath* path = DrawnPath();
  if (!path || path->nodeCount <= 0) return;
  ScreenOptions &= ~VIEW_FOLLOW;
  Camera().position = path->nodes[0].position;
  v.clamp->FindPosition(Camera().position, true);
  v.visibility->FindPosition(Camera().position, true);
}

// The tail of both visibility tables beyond the world's objects shows
// everything, so objects added later are drawn.
void FillTableTails(RaceView& v) {
  // The count is held within the table so that the size given to memset below can't go negative.
  // Without a world it is 0 and each table is filled whole. 0xFF sets all eight bits, one for each
  // slot that VisibilityBit can answer.
  const int count = CurrentWorld ? std::clamp(CurrentWorld->objectCount, 0, FOLLOWER_TABLE_BYTES) : 0;
  for (PathFollower* f : {v.clamp.get(), v.visibility.get()}) {
    for (auto& table : f->visibility) memset(table + count, 0xFF, static_cast<size_t>(FOLLOWER_TABLE_BYTES - count));
  }
}

// The tails are filled after both searches, so whatever the searches leave beyond the object count
// is overwritten.
void ResetFollowers(RaceView& v) {
  v.clamp->FindPosition(Camera().position, true);
  v.visibility->FindPosition(Camera().position, true);
  FillTableTails(v);
}

// The node of the path that holds the camera: the follower moves forward
// or back (applying the visibility changes with `setBit`) until the camera
// lies between node i and i + 1. Answers the path's height at the camera
// (m) and, with setBit, sets the visibility bit; false without a path.
bool TrackCameraAlongPath(PathFollower& f, FixedCamera& camera, bool setBit, float* pathHeight) {
  TrackPath* path = f.followedPath;
  // On false, pathHeight is left unwritten, so a caller that uses it must give it a value
  // beforehand, as KeepCameraOnTrack does.
  if (!path || path->nodeCount < 2 || f.currentNode < 0 || f.currentNode >= path->nodeCount) return false;
  const int n = path->nodeCount;
  const bool closed = path->IsClosed();
  // Signed distance in metres from node i to the camera along the node's own direction, height
  // ignored. It captures the camera by reference, so a call made after the camera is moved below
  // sees the new place.
  auto along = [&](int i) {
    const PathNode& a = path->nodes[static_cast<size_t>(i)];
    return Metres(camera.position.x - a.position.x) * a.direction.x + Metres(camera.position.y - a.position.y) * a.direction.y;
  };
  // At most n moves are made. Where the path bends so that two neighbours keep handing the camera
  // to each other, the walk still ends.
  for (int guard = 0; guard < n; ++guard) {
    const int i = f.currentNode;
    const int next = i + 1 < n ? i + 1 : (closed ? 0 : -1);
    if (along(i) < 0) {
      if (i == 0 && !closed) break;
      // Going back applies the changes of the node being left, going forward those of the node
      // entered. Crossing the border between i - 1 and i therefore uses node i's changes in both
      // directions.
      if (setBit) f.ApplyNodeChanges(i);
      f.currentNode = i == 0 ? n - 1 : i - 1;
      continue;
    }
    if (next >= 0 && along(next) >= 0) {
      // On an open path the walk doesn't step onto the last node, so a following node remains to
      // interpolate with: with 5 nodes it stops at node 3.
      if (!closed && next == n - 1) break;
      if (setBit) f.ApplyNodeChanges(next);
      f.currentNode = next;
      continue;
    }
    break;
  }
  const int i = f.currentNode;
  const int next = i + 1 < n ? i + 1 : (closed ? 0 : i);
  const PathNode& a = path->nodes[static_cast<size_t>(i)];
  const PathNode& b = path->nodes[static_cast<size_t>(next)];
  const float span = Metres(b.position.x - a.position.x) * a.direction.x + Metres(b.position.y - a.position.y) * a.direction.y;
  // The share of the way from a to b: 3 m into a 12 m span gives 0.25. A span of zero, as when
  // next equals i, gives 0 and avoids the division.
  const float t = span > 0 ? std::clamp(along(i) / span, 0.0f, 1.0f) : 0.0f;
  PathNode between;
  between.Interpolate(a, b, t);
  const float dx = Metres(camera.position.x - between.position.x), dy = Metres(camera.position.y - between.position.y);
  // Positive to the right of the path: with the direction (0, 1) and the camera 3 m towards +x,
  // lateral is 3.
  float lateral = dx * between.direction.y - dy * between.direction.x;
  *pathHeight = Metres(between.position.z);
  // The visibility follower only observes. It returns here, before the code below that moves the
  // camera.
  if (setBit) {
    UserViewVisibilityBit = VisibilityBit(lateral, between.leftLimit, between.rightLimit);
    return true;
  }
  // The clamp: a camera less than 1 m inside an edge goes back to 1 m
  // inside, onto the path's height.
  const float low = between.leftLimit + 1.0f, high = between.rightLimit - 1.0f;
  // With limits of -5 and 6 the camera is held to -4..5, so a lateral of 7 moves it 2 m back to
  // the left. A road under 2 m wide has low above high and leaves the camera alone. The shift runs
  // along (direction.y, -direction.x), the same axis that lateral was measured on.
  if (low <= high && (lateral < low || lateral > high)) {
    const float to = std::clamp(lateral, low, high);
    camera.position.x += Fixed((to - lateral) * between.direction.y);
    camera.position.y -= Fixed((to - lateral) * between.direction.x);
  }
  // An open path also has ends. The camera is kept at least 2 m past the first node and at most 2
  // m beyond the last: one that is 0.5 m past the first is pushed 1.5 m forward.
  if (!closed) {
    const PathNode& first = path->nodes[0];
    const PathNode& last = path->nodes[static_cast<size_t>(n - 1)];
    const float before = along(0);
    if (i == 0 && before < 2.0f) {
      camera.position.x += Fixed((2.0f - before) * first.direction.x);
      camera.position.y += Fixed((2.0f - before) * first.direction.y);
    }
    const float past = Metres(camera.position.x - last.position.x) * last.direction.x +
                       Metres(camera.position.y - last.position.y) * last.direction.y;
    if (past > 2.0f) {
      camera.position.x -= Fixed((past - 2.0f) * last.direction.x);
      camera.position.y -= Fixed((past - 2.0f) * last.direction.y);
    }
  }
  return true;
}

// The height of the camera above the world below it (m), or false.
bool ProbeDown(const FixedVector& at, float startAbove, float reach, float* contactZ) {
  ContactTrace trace;
  const FixedVector probe{0, 0, -Fixed(reach)};
  const FixedVector start{at.x, at.y, at.z + Fixed(startAbove)};
  // The probe is given by its lower end and its downward vector. With startAbove 2 and reach 6 it
  // covers 2 m above the point down to 4 m below it. What comes back in contactZ is the world
  // height of the hit, and it stays unwritten when nothing is hit.
  const FixedVector end{start.x, start.y, start.z + probe.z};
  if (!ProbeWorldObjects(end, probe, trace)) return false;
  *contactZ = Metres(trace.hit.z);
  return true;
}

void ClearVisibility() {
  UserViewVisibility = nullptr;
  UserViewVisibilityBit = 0;
}

// The signed difference stays right when the millisecond clock wraps: an end of 0x10 seen from
// 0xFFFFFFF0 gives -32, still running. At the end time itself the move is over, so a move of 0 ms
// never runs.
bool TimedMoveRuns(const RaceView& v) { return static_cast<int32_t>(GameClockMs - v.timedMoveEnd) < 0; }

void ApplyCameraRequest(RaceView& v, CameraRequest request) {
  // A refused request changes nothing, and it isn't tried again because the caller has already
  // cleared the pending flag.
  if (!SanitiseCameraRequest(request)) return;
  FixedCamera& camera = Camera();
  camera.heading = request.heading;
  camera.pitch = static_cast<int16_t>(request.pitch);
  EditorFov = request.fieldOfView;
  EditorViewFactor = ZoomOf(EditorFov);
  int time = request.timeMs;
  const bool wantFollow = (request.flags & CAMERA_REQUEST_FOLLOW) != 0;
  // Switching between free and following changes what the requested position means, so there is no
  // common start for a smooth move and the time is dropped to 0.
  if (wantFollow != Following()) {
    ScreenOptions ^= VIEW_FOLLOW;
    time = 0;
  }
  Car* car = GetViewedCar();
  if (!Following()) {
    camera.position = request.position;
  } else if (car) {
    // While following, the requested position is an offset from the car. For the car already
    // followed it is added to the car's predicted place, and the camera stands there only while
    // the motion is planned; its own position is then put back.
    if (car == v.followedCar && time != 0) {
      const FixedVector keep = camera.position;
      camera.position = v.followOffset + request.position;
      PlanCameraMotion();
      camera.position = keep;
    } else {
      // A new car, or no move time, jumps straight to the offset from the car's present position.
      // The follow channels and both followers must be set up afresh from there.
      camera.position = car->position + request.position;
      SetFollowCamera(v);
      ResetFollowers(v);
      v.followedCar = car;
    }
  }
  // The height above the world below: traces downwards from 2 m above.
  for (float start = 2.0f; Metres(camera.position.z) + start - 6.0f >= -16.0f; start -= 4.0f) {
    float z;
    if (ProbeDown(camera.position, start, 6.0f, &z)) {
      CameraHeight = std::max(Metres(camera.position.z) - z, LOWEST);
      break;
    }
  }
  const float seconds = static_cast<float>(time) * 0.001f;
  // For a following camera the time isn't the length of one move but its lasting smoothing time,
  // held to 0.1..2.5 s; a time of 0 becomes 0.1.
  if (Following()) {
    EditorSoft = std::clamp(seconds, SOFT_MIN, SOFT_MAX);
  } else if (time > 0) {
    // EditorSoft is borrowed as the duration of this one plan and then restored, so a timed move
    // doesn't alter the smoothing of later moves. The zoom and the height run beside it for the
    // same time.
    const float soft = EditorSoft;
    EditorSoft = seconds;
    PlanCameraMotion();
    EditorSoft = soft;
    v.fov.Start(request.fieldOfView, 0.0f, seconds);
    v.height.Start(CameraHeight, 0.0f, seconds);
  } else {
    // A jump may land far from the road, so the motion is reset, a lost camera goes to the first
    // node, and the followers are searched again without regard to where they were.
    ResetCameraMotion();
    if (v.clamp->IsLost(camera.position)) PutCameraAtFirstNode(v);
    ResetFollowers(v);
  }
  if (!Following()) v.timedMoveEnd = GameClockMs + static_cast<uint32_t>(time);
  SetRaceViewMode(v, (request.flags & CAMERA_REQUEST_HIGH) ? 1 : 0);
}

void MoveUserCamera(RaceView& v) {
  FixedCamera& camera = Camera();
  const FixedVector before = camera.position;
  FreeCameraKeys keys;
  keys.forward = ArrowHeld[0] != 0;
  keys.back = ArrowHeld[1] != 0;
  keys.right = ArrowHeld[2] != 0;
  keys.left = ArrowHeld[3] != 0;
  keys.ctrl = CtrlHeld != 0;
  keys.shift = ShiftHeld != 0;
  // Mode 1 flies at 120 and the other modes at 40. Comparing the position before and after keeps
  // the flags down on frames without a move, so the clamp and the plan aren't rerun needlessly.
  int speed = static_cast<int>(std::lround(FreeCameraMode == 1 ? MoveSpeedHigh : MoveSpeedLow));
  MoveFreeCamera(&speed, keys, FrameRealMs);
  if (!(camera.position == before)) v.cameraMoved = v.setupPending = 1;
}

void HeightKeys(RaceView& v, float dt) {
  // While following, outside a paused replay, UpdateRaceViewCamera applies these same keys in its
  // own steps. Acting here as well would change the height twice.
  if (!CtrlHeld || FreeCameraMode == 2 || (!ReplayIsPaused() && Following())) return;
  if (ArrowHeld[0] || ArrowHeld[1]) {
    CameraHeight = StepCameraHeight(CameraHeight, ArrowHeld[0] != 0, FreeCameraMode, dt);
    v.cameraMoved = v.setupPending = 1;
  }
}

// Undoes OpenRaceView and frees the view, so the screen must not be touched afterwards.
void CloseView(RaceView* v) {
  PopBackgroundMode();
  FrameDrawHook = v->savedHook;
  FrameDrawArgument = v->savedArgument;
  // Going back to mode 0 first puts the low mode's height and pitch in the globals, so the next
  // opening takes its low height from there. Only then is the mode set to 2.
  SetRaceViewMode(*v, 0);
  FreeCameraMode = 2;
  // The visibility pointer may point into a table owned by the view, so it must be cleared before
  // the delete below.
  ClearVisibility();
  ShowNames = v->savedNameTags;
  ReleaseRaceViewMarkers();
  TheRaceView = nullptr;
  delete v;
}

Screen* UpdateRaceView(Screen* screen) {
  // The cast treats the Screen pointer as the view, so `screen` has to stay the first member of
  // RaceView.
  RaceView& v = *reinterpret_cast<RaceView*>(screen);
  const float dt = static_cast<float>(FrameRealMs) * 0.001f;
  // The view closes when it lost the track or the session ended.
  if ((v.clamp->lost || v.visibility->lost) || (SessionState == SESSION_NONE && !screen->child)) Screen::Close(screen);
  if (screen->alive) {
    if (!Following() || ReplayIsPaused()) MoveUserCamera(v);
    // A running vote is cancelled on the host, at most once a second.
    if (NetworkGame && IsMultiplayerHost() && PendingRaceAction != 0 && GameClockMs - v.voteCancelTime >= VOTE_CANCEL_MS) {
      v.voteCancelTime = GameClockMs;
      const uint8_t cancel[4] = {17, 8, 0, 0};
      QueueGamePacket(cancel, sizeof cancel);
    }
    // The outside program's camera request.
    if (CameraRequestPending) {
      // Cleared before the request is applied, so each one acts once.
      CameraRequestPending = 0;
      ApplyCameraRequest(v, PendingCameraRequest);
    }
    // Its timed move.
    if (TimedMoveRuns(v)) {
      // The timed move runs on game time, unlike the keys below, which use the frame's real time.
      const float game = static_cast<float>(FrameGameMs) * 0.001f;
      v.fov.Step(game);
      v.height.Step(game);
      SetCameraPlacement();
    } else {
      // Between timed moves both values are held at the plain globals, so the next move starts
      // from what is shown now.
      v.fov.Hold(EditorFov);
      v.height.Hold(CameraHeight);
    }
    // What is seen from the camera.
    const bool entry = SessionState == SESSION_NONE;
    if (FreeCameraMode == 2 || entry) {
      ClearVisibility();
    } else if (ReplayIsPaused()) {
      KeepCameraOnTrack(v);
    }
    if (ReplayIsPaused() || FreeCameraMode == 2) {
      Camera().SetDirectionFromAngles();
    } else if (!Following() && v.cameraMoved && !TimedMoveRuns(v)) {
      // The clamp has to come before the plan, so that the motion heads for a place inside the
      // road and at the right height.
      KeepCameraOnTrack(v);
      PlanCameraMotion();
    }
    if (!entry) {
      float height;
      // Runs after the clamp, because KeepCameraOnTrack zeroes the bit and may shift the camera;
      // the bit must belong to the final place. The height it gives isn't needed here.
      TrackCameraAlongPath(*v.visibility, Camera(), true, &height);
    }
    // Cleared only now that the move has been dealt with. A flag raised further down, by the
    // height keys, lasts until the next frame.
    v.cameraMoved = 0;
    // The view the race scene is drawn with: the free camera's direction
    // at the view's own zoom (the one the pointer's ground point is found
    // with), the driver's zoom kept for the other views.
    const float zoom = ZoomOf(TimedMoveRuns(v) ? v.fov.value : EditorFov);
    const float keptScale = ViewScaleFactor;
    ViewScaleFactor = zoom;
    Camera().BuildViewMatrix();
    ViewScaleFactor = keptScale;
    Screen::RunChild(screen);
    // One chunk goes out per frame while records remain, also with a child screen open.
    if (CurrentWorld && CurrentWorld->IsLoading() == false && LayoutRecordsToSend() > 0) SendLayoutChunk();
    if (screen->child) {
      // All keys count as already used while a child is open. One still held when the child
      // closes, perhaps from typing a name, does nothing until it is let go and pressed again.
      memset(v.latches, 1, sizeof v.latches);
      return screen;
    }
    if (NoRender) return screen;
    HeightKeys(v, dt);
    EditorFov = StepFovKeys(EditorFov, KeyDown[int{'4'}], KeyDown[int{'5'}], KeyDown[int{'6'}], KeyDown[int{'7'}], dt);
    EditorViewFactor = ZoomOf(EditorFov);
    if (!(ScreenOptions & VIEW_PANEL_HIDDEN)) {
      if (KeyDown[VK_OEM_COMMA]) v.heading = TurnPlacementHeading(v.heading, dt, 1);
      if (KeyDown[VK_OEM_PERIOD]) v.heading = TurnPlacementHeading(v.heading, dt, -1);
      // The width changes by 4 m a second, with one slow frame held to 1 m, and stays within 2..30
      // m, the widest that a layout record can hold.
      const float widen = std::min(4.0f * dt, 1.0f);
      if (KeyDown[int{'E'}]) v.checkpointWidth = std::min(v.checkpointWidth + widen, 30.0f);
      if (KeyDown[int{'W'}]) v.checkpointWidth = std::max(v.checkpointWidth - widen, 2.0f);
      AddPanel(v);
    }
    return screen;
  }
  // The close.
  Screen* parent = screen->parent;
  // This deletes the view with the screen inside it, so null is returned in place of the screen.
  CloseView(&v);
  (void)parent;
  return nullptr;
}

int RaceViewEvent(Screen* screen, int type, void* data) {
  RaceView& v = *reinterpret_cast<RaceView*>(screen);
  GameSession* session = CurrentSession;
  if (type == SCREEN_EVENT_MOUSE) {
    auto* e = static_cast<MouseEvent*>(data);
    if (HandleControlMouse(screen, e)) return 0;
    FixedCamera& camera = Camera();
    // The camera's own values may be the end of a motion still under way. The mouse works from the
    // placement seen on screen instead, so they are kept here and put back below if the event
    // didn't move the camera; otherwise a mere look would cut the motion short.
    const FixedVector ownPosition = camera.position, ownBack = camera.backVector;
    const uint16_t heading = camera.heading;
    const int16_t pitch = camera.pitch;
    GetViewPlacement(&camera.position, &camera.backVector);
    const FixedVector placed = camera.position;
    // A drag works on the level plane under the camera: at 5 m with a CameraHeight of 2.6 the
    // plane lies at 2.4 m.
    PickingHeight = FreeCameraMode == 2 ? 0 : camera.position.z - Fixed(CameraHeight);
    CameraMouseEvent ce;
    ce.dx = e->dx;
    ce.dy = e->dy;
    ce.look = e->rightDown != 0;
    ce.pan = e->leftDown != 0;
    ce.wheel = e->wheel;
    ce.ctrl = CtrlHeld != 0;
    ce.mouseX = e->x;
    ce.mouseY = e->y;
    ce.screenHeight = DisplayHeight;
    HandleCameraMouse(ce);
    const bool moved = !(camera.position == placed);
    const bool following = Following() && !ReplayIsPaused();
    if (!moved) {
      camera.position = ownPosition;
      camera.backVector = ownBack;
    } else if (following) {
      PlanCameraMotion();
    } else {
      v.cameraMoved = v.setupPending = 1;
    }
    // Turning leaves the position alone, so a free camera needs this separate test to have its
    // motion planned again.
    if (!following && (camera.heading != heading || camera.pitch != pitch)) v.cameraMoved = v.setupPending = 1;
    return 0;
  }
  if (type != SCREEN_EVENT_KEY) return 0;
  const int code = *static_cast<int*>(data);
  switch (code) {
    case VK_TAB:
    case 'V':
      SetRaceViewMode(v, (FreeCameraMode + 1) % 2);
      v.cameraMoved = v.setupPending = 1;
      return 0;
    case VK_ESCAPE:
    case 'X': LeaveRaceView(); return 0;
    case VK_SPACE:
      if (ShiftHeld) {
        v.selectedKind = (v.selectedKind + 1) % 4;
      } else {
        ScreenOptions ^= VIEW_PANEL_HIDDEN;
        // While the panel shows, name tags are off and savedNameTags holds the user's setting.
        // Hiding the panel gives it back, and showing it saves it anew.
        if (ScreenOptions & VIEW_PANEL_HIDDEN) {
          ShowNames = v.savedNameTags;
        } else {
          v.savedNameTags = ShowNames;
          ShowNames = 0;
        }
      }
      return 0;
    case 'C':
      v.selectedModel = v.selectedObject = -1;
      return 0;
    case 'D':
      if (v.measuring) {
        v.measuring = 0;
      } else if (MouseGroundPoint(v, &v.measure[0])) {
        v.measuring = 1;
      } else {
        PlaySound(SAMPLE_INVALID_KEY, 0.5f, 0.5f);
      }
      return 0;
    case 'F':
      if (ShiftHeld) {
        // Only with the panel hidden is ShowNames the real setting. It is copied after the session
        // has handled the key, so closing the view doesn't undo a change made by it.
        if ((ScreenOptions & VIEW_PANEL_HIDDEN) && session) {
          GameSession::Key(session, SCREEN_EVENT_KEY, data);
          v.savedNameTags = ShowNames;
        }
      } else if (!IsEditing(v) && session) {
        GameSession::Key(session, SCREEN_EVENT_KEY, data);
      }
      return 0;
    case 'H':
    case 'P':
    case 'R':
    case KEY_NAV_REPLAY_2:
    case KEY_NAV_REPLAY_3:
      if (session) GameSession::Key(session, SCREEN_EVENT_KEY, data);
      return 0;
    case 'T': OpenChatBox(screen, nullptr); return 0;
    case VK_DIVIDE:
    case VK_OEM_2: OpenChatBox(screen, "/"); return 0;
    default: break;
  }
  const bool held = (code >= '1' && code <= '7') || code == 'A' || code == 'E' || code == 'M' || code == 'O' ||
                    code == 'S' || code == 'W' || code == 'Z' || code == VK_OEM_COMMA || code == VK_OEM_PERIOD ||
                    code == VK_DELETE || code == KEY_NAV_DELETE || (code >= KEY_NAV_UP && code <= KEY_NAV_LEFT) ||
                    (code >= VK_LEFT && code <= VK_DOWN) || code == VK_SHIFT || code == VK_CONTROL;
  if (!held) PlaySound(SAMPLE_INVALID_KEY, 0.5f, 0.5f);
  return 0;
}

void ExitAnyway(Screen* parent, int, int) { Screen::Close(parent); }

}  // namespace

bool ReplayWatched() { return IsWatchingReplay() != 0; }
bool ReplayIsPaused() { return IsWatchingReplay() && SessionPaused; }

bool IsEditing(const RaceView& v) {
  return v.mayEdit && !ReplayWatched() && (ScreenOptions & VIEW_PLACE_OBJECTS) && !(ScreenOptions & VIEW_PANEL_HIDDEN);
}

float StepFovKeys(float fov, bool k4, bool k5, bool k6, bool k7, float dt) {
  // The step is made on the sine of half the angle. From 60 degrees the sine is 0.5; key 4 for
  // half a second takes off 0.1, and asin(0.4) doubled gives about 47.2 degrees. The bounds on s
  // keep asin within its domain.
  float s = std::sin(fov * PI / 360.0f);
  const int narrow = (k4 ? 1 : 0) + (k5 ? 2 : 0), widen = (k6 ? 1 : 0) + (k7 ? 2 : 0);
  if (narrow && !widen) {
    s -= (narrow == 1 ? 0.2f : narrow == 2 ? 0.05f : 0.1f) * dt;
    s = std::max(s, 0.05f);
  } else if (widen && !narrow) {
    s += (widen == 2 ? 0.2f : widen == 1 ? 0.05f : 0.1f) * dt;
    s = std::min(s, 0.95f);
  } else {
    return fov;
  }
  return std::clamp(360.0f / PI * std::asin(s), FOV_MIN, FOV_MAX);
}

float StepCameraHeight(float height, bool up, int mode, float dt) {
  // The height doubles or halves in a second, so the change feels alike near the ground and high
  // up. As the factors multiply, many 0.01 s steps give the same result as one long frame: 2 m
  // becomes about 2.83 m after half a second in the high mode.
  if (up) return std::min(height * std::pow(2.0f, dt), mode == 1 ? HIGH_LIMIT : LOW_LIMIT);
  return std::max(height * std::pow(0.5f, dt), LOWEST);
}

float TurnPlacementHeading(float heading, float dt, int direction) {
  // With the turn capped at pi and a heading already in range, one correction of 2 pi is enough:
  // 3.0 turned by 0.5 gives 3.5, which wraps to about -2.78.
  const float turn = std::min(dt, PI);
  float h = heading + (direction > 0 ? turn : -turn);
  if (h > PI) h -= 2 * PI;
  if (h < -PI) h += 2 * PI;
  return h;
}

int VisibilityBit(float lateral, float left, float right) {
  const float span = right - left;
  // Written as a negated test so that a NaN is caught along with an empty or reversed road.
  if (!(span > 0.0f)) return 0;
  // The road is cut into eight equal strips. Between -8 and 8 a lateral of 3 gives 5.5, so slot 5;
  // places beyond the edges take slot 0 or 7.
  const float f = 8.0f * (lateral - left) / span;
  if (!(f > 0.0f)) return 0;
  return f >= 7.0f ? 7 : static_cast<int>(f);
}

bool SanitiseCameraRequest(CameraRequest& r) {
  // Checked first because a NaN would pass through clamp unchanged.
  if (!std::isfinite(r.fieldOfView)) return false;
  r.fieldOfView = std::clamp(r.fieldOfView, FOV_MIN, FOV_MAX);
  // The field is unsigned but carries a signed angle: 65000 is read as -536 and stays, while 20000
  // is cut to 15474.
  const int16_t pitch = static_cast<int16_t>(r.pitch);
  r.pitch = static_cast<uint16_t>(std::clamp<int>(pitch, -PITCH_LIMIT, PITCH_LIMIT));
  if (r.timeMs != 0) r.timeMs = static_cast<uint16_t>(std::clamp<int>(r.timeMs, 100, 2500));
  return true;
}

void SetRaceViewMode(RaceView& v, int mode) {
  // Each of the two modes remembers its own height and pitch: those of the mode being left are
  // stored before those of the new one are loaded. Mode 2 has no store, so entering it leaves both
  // as they are.
  if (FreeCameraMode == 0 || FreeCameraMode == 1) {
    v.modeHeight[FreeCameraMode] = CameraHeight;
    v.modePitch[FreeCameraMode] = Camera().pitch;
  }
  FreeCameraMode = mode;
  if (mode == 0 || mode == 1) {
    CameraHeight = v.modeHeight[mode];
    Camera().pitch = v.modePitch[mode];
  }
}

void SetFollowCamera(RaceView& v) {
  Car* car = GetViewedCar();
  // Without a car there is nothing to follow, so the flag is dropped and the call ends as the
  // plain reset of a free camera.
  if (!car) ScreenOptions &= ~VIEW_FOLLOW;
  if (!Following()) {
    ResetCameraMotion();
    return;
  }
  FixedCamera& camera = Camera();
  camera.SetDirectionFromAngles();
  const float velocity[3] = {car->velocity.x, car->velocity.y, car->velocity.z};
  const int32_t position[3] = {camera.position.x, camera.position.y, camera.position.z};
  for (int i = 0; i < 3; ++i) {
    SmoothMotion& m = CameraChannels[i];
    m.Hold(Metres(position[i]));
    // The rate is written between Hold and Start, so the motion begins at the car's speed and not
    // from rest. At 20 m/s with 1 s of smoothing the target lies 10.1 m ahead.
    m.rate = velocity[i];
    m.Start(Metres(position[i]) + velocity[i] * (EditorSoft + STEP) / 2, 0.0f, EditorSoft);
  }
  const int32_t back[3] = {camera.backVector.x, camera.backVector.y, camera.backVector.z};
  // Channels 0 to 2 carry the position and 3 to 5 the back vector, which is held still here.
  for (int i = 0; i < 3; ++i) CameraChannels[3 + i].Hold(Metres(back[i]));
  for (SmoothMotion& m : CameraChannels) m.Step(STEP);
  SetCameraPlacement();
  // This stores the car's predicted place itself. Each race step moves the camera by how far that
  // place has advanced since.
  v.followOffset = PredictedPosition(*car);
}

void KeepCameraOnTrack(RaceView& v) {
  UserViewVisibilityBit = 0;
  FixedCamera& camera = Camera();
  // Without a usable path the search for the ground starts from the camera's own height.
  float pathHeight = Metres(camera.position.z);
  TrackCameraAlongPath(*v.clamp, camera, false, &pathHeight);
  const PathFollower& clamp = *v.clamp;
  const bool deep = clamp.followedPath && clamp.currentNode >= 0 &&
                    (clamp.followedPath->nodes[static_cast<size_t>(clamp.currentNode)].nodeFlags & 2);
  const float reach = deep ? 16.0f : 6.0f;
  // The ground is sought from 2 m above the road's height at the camera
  // down to 4 m below it (14 m where the road runs deep): a search that
  // began below the road would never meet it, and the camera would lie on
  // the ground whatever its height.
  const FixedVector start{camera.position.x, camera.position.y, Fixed(pathHeight + 2.0f)};
  float z = 0;
  bool contact = ProbeDown(start, 0.0f, reach, &z);
  // The second try looks 4 m deeper. If it misses too, the camera keeps its height and no
  // visibility table is used.
  if (!contact) contact = ProbeDown(start, 0.0f, reach + 4.0f, &z);
  int table = -1;
  if (contact) {
    const float height = TimedMoveRuns(v) ? v.height.value : CameraHeight;
    camera.position.z = Fixed(z + height);
    // A height of 0.8 m takes table 0 and 2.6 m, the top of the low mode, takes table 1. From 2.61
    // m up neither table fits a view from so high, so none is used.
    table = height < IN_CAR_TABLE_BELOW ? 0 : height < FOLLOW_TABLE_BELOW ? 1 : -1;
  }
  if (v.visibility->lost || table < 0) {
    ClearVisibility();
  } else {
    UserViewVisibility = v.visibility->visibility[table];
  }
}

RaceView* GetRaceView() {
  RaceView* v = TheRaceView;
  if (!v) return nullptr;
  if (ReplayIsPaused()) {
    // In a paused replay the request is dropped and not put off, so it won't run when the replay
    // goes on.
    v->setupPending = 0;
  } else if (v->setupPending) {
    v->setupPending = 0;
    // A free camera's own move is under way on its channels: setting it up
    // again would hold it where the move began, and no key would move it.
    if (Following()) SetFollowCamera(*v);
  }
  return v;
}

void LeaveRaceView() {
  RaceView* v = TheRaceView;
  if (!v) return;
  if (v->mayEdit) {
    // Closing is refused while layout records are still waiting, since UpdateRaceView is what
    // sends them on.
    if (CurrentWorld && LayoutRecordsToSend() > 0) return ShowInfoMessage(TX_3a_noxwload);
    if (LayoutEditState == 2 || LayoutEditState == 3) {
      OpenYesNoBox(&v->screen, ExitAnyway, LayoutEditState == 2 ? TX_3a_chgnotsv : TX_3a_notstdef, TX_3a_exanyway, 0, 0, 0);
      return;
    }
  }
  Screen::Close(&v->screen);
}

void UpdateRaceViewCamera() {
  RaceView* view = GetRaceView();
  if (!view || !CurrentCamera) return;
  RaceView& v = *view;
  FixedCamera& camera = Camera();
  Car* car = GetViewedCar();
  if (!Following() || !car) {
    // A timed move is placed by the frame, and a fresh move by hand must first be clamped and
    // planned there, so in both cases the step leaves the camera alone.
    if (!TimedMoveRuns(v) && !v.cameraMoved) SetCameraPlacement();
    return;
  }
  FixedVector at = camera.position, back = camera.backVector;
  // The step normally starts from the placement now on screen. After a move by hand it takes the
  // camera's own position, which the channels don't know yet.
  if (!v.cameraMoved) GetViewPlacement(&at, &back);
  const FixedVector predicted = PredictedPosition(*car);
  at = at + (predicted - v.followOffset);
  if (CtrlHeld) {
    if (ArrowHeld[0] || ArrowHeld[1]) {
      const float before = CameraHeight;
      CameraHeight = StepCameraHeight(CameraHeight, ArrowHeld[0] != 0, FreeCameraMode, STEP);
      // The height is shifted here as well because KeepCameraOnTrack sets it from the ground only
      // when a trace hits something.
      at.z += Fixed(CameraHeight - before);
    }
  } else {
    // The view direction is flattened to the ground and brought back to length 1, so a steep look
    // down doesn't slow the move. Each step covers 0.05 m at 5 m/s; (fy, -fx) points to the right.
    float fx = -Metres(camera.backVector.x), fy = -Metres(camera.backVector.y);
    const float length = std::sqrt(fx * fx + fy * fy);
    if (length > 0) fx /= length, fy /= length;
    const float step = STEP * FollowSpeedLow;
    const float forward = (ArrowHeld[0] ? step : 0.0f) - (ArrowHeld[1] ? step : 0.0f);
    const float right = (ArrowHeld[2] ? step : 0.0f) - (ArrowHeld[3] ? step : 0.0f);
    at.x += Fixed(fx * forward + fy * right);
    at.y += Fixed(fy * forward - fx * right);
  }
  // The predicted place is stored for the next step's difference, and the motion is planned last,
  // once the clamp has settled the position.
  v.followOffset = predicted;
  camera.position = at;
  KeepCameraOnTrack(v);
  PlanCameraMotion();
}

Screen* OpenRaceView(Screen* owner, const FixedVector& position, int heading) {
  if (TheRaceView || !CurrentCamera) return nullptr;
  auto* v = new RaceView();
  TheRaceView = v;
  Screen::Init(&v->screen, owner, UpdateRaceView, RaceViewEvent, nullptr, 1);
  PushBackgroundMode(2);
  v->savedHook = FrameDrawHook;
  v->savedArgument = FrameDrawArgument;
  FrameDrawHook = DrawRaceViewOverlay;
  FrameDrawArgument = v;
  v->clamp = std::make_unique<PathFollower>();
  v->visibility = std::make_unique<PathFollower>();
  FixedCamera& camera = Camera();
  camera.position = position;
  camera.heading = static_cast<uint16_t>(heading);
  camera.SetDirectionFromAngles();
  FreeCameraMode = 0;
  SetFollowCamera(*v);
  if (v->clamp->IsLost(camera.position)) {
    TrackPath* path = DrawnPath();
    if (path && path->nodeCount > 0) {
      // UpdateRaceView closes a view whose clamp is lost, so the flag is cleared once the camera
      // can be put on the first node. Without a path it stays set and the view closes again.
      v->clamp->lost = 0;
      PutCameraAtFirstNode(*v);
    }
  } else {
    v->visibility->FindPosition(camera.position, true);
  }
  FillTableTails(*v);
  if (!v->visibility->lost) UserViewVisibility = v->visibility->visibility[1];
  const GameSession* s = CurrentSession;
  // Editing is off in hotlap mode. In a network game only the host may edit, and not while a
  // multiplayer replay plays.
  v->mayEdit = !(HotlapMode || (NetworkGame && (!IsMultiplayerHost() || MultiplayerReplayPlaying)));
  (void)s;
  // Both modes need a stored height and pitch before the first SetRaceViewMode, which loads them
  // unchecked. The low one carries on from the current CameraHeight.
  v->modeHeight[0] = CameraHeight;
  v->modeHeight[1] = 30.0f;
  camera.pitch = LOW_PITCH;
  v->modePitch[0] = LOW_PITCH;
  v->modePitch[1] = HIGH_PITCH;
  v->savedNameTags = ShowNames;
  if (!(ScreenOptions & VIEW_PANEL_HIDDEN)) ShowNames = 0;
  v->fov.Hold(EditorFov);
  v->height.Hold(CameraHeight);
  if (Following()) {
    v->followedCar = GetViewedCar();
  } else {
    // A free camera is marked as moved, so the first frame clamps it to the road and plans its
    // motion.
    v->cameraMoved = 1;
  }
  ReleaseViewControl();
  SetFocusScreen(&v->screen);
  return &v->screen;
}

void InstallRaceViewLinks() {
  ScreensAbove.openRaceView = OpenRaceView;
  ScreensAbove.stepRaceView = UpdateRaceViewCamera;
  ScreensAbove.openRaceMenu = OpenRaceOptionsPanel;
}

}  // namespace qov
