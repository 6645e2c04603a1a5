// The race view's record and what its files share: the camera
// (race_view.cpp), the layout editor (race_view_edit.cpp), the panel and
// the key list (race_view_panel.cpp) and the drawings in the world over
// the scene (race_view_markers.cpp).
#pragma once
#include <cstdint>
#include <memory>

#include "core/fixed.h"
#include "core/frame_clock.h"
#include "core/smooth_motion.h"
#include "ui/screen.h"
#include "world/path_follower.h"

namespace qov {

class Car;
struct LayoutRecord;

// Screen Options bits of the view.
constexpr int VIEW_PANEL_HIDDEN = 0x8;
constexpr int VIEW_INVERT_LOOK = 0x10;
constexpr int VIEW_PLACE_OBJECTS = 0x20;
constexpr int VIEW_HIDE_KEYS = 0x40;
constexpr int VIEW_FOLLOW = 0x400;

// The edit keys' latches: a held key acts once.
enum EditLatch { LATCH_M, LATCH_O, LATCH_DELETE, LATCH_S, LATCH_F, LATCH_1, LATCH_2, LATCH_3, LATCH_COUNT };

// The layout state: 0 none, 1 saved, 2 loaded with changes to save, 3
// edited and not saved under a name. Every edit of the view sets 3.
extern int LayoutEditState;

struct RaceView {
  Screen screen;
  FrameDrawFunction savedHook = nullptr;
  void* savedArgument = nullptr;
  // The clamp follower keeps the camera on the track; the visibility
  // follower's tables choose the world objects to draw.
  std::unique_ptr<PathFollower> clamp, visibility;
  int mayEdit = 0;
  int selectedModel = -1;   // index into the world's models, -1 none
  int selectedObject = -1;  // index into the world's objects, -1 none
  float heading = 0;        // rad, -pi..pi: the placement heading
  float checkpointWidth = 12.0f;  // m
  float modeHeight[2] = {2.6f, 30.0f};  // m
  int16_t modePitch[2] = {2185, 15474};
  FixedVector followOffset;  // 16.16: the followed car's predicted place at the last camera step
  int selectedKind = 0;      // 0 chalk, 1 cones, 2 tyres, 3 objects
  int savedNameTags = 0;
  uint8_t latches[LATCH_COUNT] = {};
  char followLabel[96] = {};
  char countText[32] = {};
  char lapsText[32] = {};
  char pendingName[40] = {};  // the layout name waiting for "Overwrite existing file?"
  SmoothMotion fov, height;   // the outside program's timed moves
  uint32_t timedMoveEnd = 0;  // GameClockMs
  uint32_t voteCancelTime = 0;
  int measuring = 0;          // 0 off, 1 first point set, 2 both points set
  FixedVector measure[2];
  Car* followedCar = nullptr;
  int cameraMoved = 0;
  int setupPending = 0;
};

extern RaceView* TheRaceView;

// Shared by the view's files.
bool IsEditing(const RaceView& view);
bool ReplayWatched();
bool ReplayIsPaused();
// The ground point under the mouse on the picking plane of the camera.
bool MouseGroundPoint(const RaceView& view, FixedVector* point);
void SetFollowCamera(RaceView& view);
void KeepCameraOnTrack(RaceView& view);
void SetRaceViewMode(RaceView& view, int mode);
void HandleEditKeys(RaceView& view);
void PlaceMarker(RaceView& view, int kind);
void AddPanel(RaceView& view);
void DrawRaceViewOverlay(void* view);
// The measuring poles, the layout markers and the preview of the model
// being placed, drawn in the world over the scene.
void DrawRaceViewMarkers(const RaceView& view);
// The preview's mesh freed when the view closes.
void ReleaseRaceViewMarkers();
// A marker of `kind` (1 start position, 2 finish, 3..5 checkpoints)
// standing at `at` (16.16, world axes) on the ground, turned by `heading`;
// a gate reaches `halfWidth` metres to each side.
void DrawLayoutMarker(const FixedVector& at, float heading, float halfWidth, int kind);
// World model `index` as the preview of its placement at `at` (16.16,
// world axes), turned by `heading` and tilted by `pitch` and `roll` (rad);
// nothing for a model without a model node.
void DrawLayoutModelPreview(int index, const FixedVector& at, float heading, float pitch, float roll);
// A pole 2 m high on a ground point (16.16, world axes).
void DrawMeasurePole(const FixedVector& point);
// The name of world model `index`, "" for none.
const char* LayoutModelName(int index);
// Stops a single-player recording, marks the layout edited.
void MarkLayoutEdited();
// The laps arrows (the race length one more or less) and the layout file
// buttons: 0 load, 1 save changes, 2 set as default, 3 save, 4 clear all.
void OnLapsButton(bool up);
void OnLayoutButton(RaceView& view, int which);
int CurrentRaceLength();

}  // namespace qov
