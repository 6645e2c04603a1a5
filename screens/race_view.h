// The race view: the free-camera screen of a running session. The session
// opens it over itself (Shift+U, or the outside program); it shows the
// race through a camera the user flies over the track, low or high, or
// following a car, with a panel of options at the right and a list of
// keys at the left. While the session allows it, it is also the editor of
// the track's layout: objects, the start, finish and checkpoint markers,
// distances measured, layout files loaded and saved, the race length of a
// layout course set. There is at most one race view.
#pragma once
#include <cstdint>

#include "core/fixed.h"
#include "world/layout.h"

namespace qov {

struct CameraRequest;
struct RaceView;
struct Screen;

// Opens the view as a child of the session screen with the camera at
// `position` (16.16) turned to `heading` (16-bit angle).
Screen* OpenRaceView(Screen* owner, const FixedVector& position, int heading);
// The view, or null. A set-up of the follow camera asked for runs first
// (unless a replay is paused).
RaceView* GetRaceView();
// Esc and X: asks about unsaved layout edits first.
void LeaveRaceView();
// One 0.01 s race step of the camera while the view is open.
void UpdateRaceViewCamera();
// The session's answers the view gives (session/screen_links.h).
void InstallRaceViewLinks();

// ---- The camera ----

// Globals of the free camera: its height above the ground (m) and its
// move speeds (m/s): low, high, and while following, low and high.
extern float CameraHeight;
extern float MoveSpeedLow, MoveSpeedHigh, FollowSpeedLow, FollowSpeedHigh;

// The field of view after the FOV keys held for dt seconds: 4 narrows
// fast, 5 slowly, both together at a middle rate; 7 widens fast, 6 slowly,
// both together at a middle rate; any other mix leaves it. Held to 12..120
// degrees.
float StepFovKeys(float fovDegrees, bool key4, bool key5, bool key6, bool key7, float dt);
// The camera height after Ctrl+Up (`up`) or Ctrl+Down for dt seconds: up
// to 40 m in the high mode (1), 2.6 m in the low mode (0), down to 0.4 m.
float StepCameraHeight(float height, bool up, int mode, float dt);
// The placement heading after "<" (direction +1) or ">" (-1) held for dt
// seconds: turned by at most pi a step, wrapped into -pi..pi.
float TurnPlacementHeading(float heading, float dt, int direction);
// The lateral slot (0..7) of a camera across the road between its left
// and right limits.
int VisibilityBit(float lateral, float leftLimit, float rightLimit);

// An outside program's camera request as the view takes it: false for one
// whose field of view is not a finite number; otherwise the field of view
// is held to 12..120 degrees, the pitch to the camera's look limits and
// the move time to 0 or 100..2500 ms.
bool SanitiseCameraRequest(CameraRequest& request);

// ---- The layout editor ----

// Object kinds of the panel's buttons: 0 chalk, 1 cones, 2 tyres, 3 other.
int ObjectKindOfName(const char* name);
// The layout record of a placement at `point` (16.16) with the placement
// heading (rad): an object of `model` (marker kind 0), the start position
// (1), the finish (2) or a checkpoint (3..5) of `width` m. False for a
// point the record cannot hold (beyond +-2048 m across, or a height
// outside -32..31.75 m).
bool MakeLayoutRecord(const FixedVector& point, float heading, int markerKind, float width, int model,
                      LayoutRecord* record);
// The heading byte of a heading (rad): 0..255, -pi and pi alike 0.
uint8_t LayoutHeadingByte(float heading);
// The laps arrows: the 4-byte race length message for one lap more (`up`)
// or less, or false at the end of the range (1..190).
bool LapsStepPacket(int raceLength, bool up, uint8_t packet[4]);

}  // namespace qov
