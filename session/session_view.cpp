// The view of the race: the view mode, the driver's look direction, the
// free camera an outside program may steer and the user view.
#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "controls/head_tracking.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "core/sample_numbers.h"
#include "core/start_options.h"
#include "graphics/custom_view.h"
#include "session/race_scene.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "sound/effects.h"
#include "ui/screen.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

// Steers what the viewer sees through state kept in CurrentSession. UpdateLookDirection picks a
// target from the look key, steering or head angle and lets a damped spring carry lookAngle there.
// The outside camera works on viewMotion instead: MoveViewAngles sets it going, GetViewAngles
// reads it, HoldViewAngles freezes it and ReleaseViewControl resets it. Moving and reading need a
// ViewMode above 2. EnterUserView opens a separate race view under the session's owner screen.
constexpr float PI = 3.14159265f;
// The look spring: stiffness and damping per 0.01 s step (1/s^2, 1/s).
constexpr float LOOK_STIFFNESS = 250.0f;
// Critical damping for this stiffness is 2 x sqrt(250) = 31.6, so at 30 the look settles fast with
// barely any overshoot.
constexpr float LOOK_DAMPING = 30.0f;
constexpr float STEP_SECONDS = 0.01f;
// Radians to the 16-bit angles of the camera records.
constexpr float ANGLE_UNITS = 10430.0f;

float Clamp(float v, float low, float high) { return std::min(std::max(v, low), high); }

}  // namespace

void SetViewMode(int mode) {
  if (mode < 0 || mode > 4) return;
  SetViewType(CurrentSession, mode);
}

void SelectDefaultView() { SetViewType(CurrentSession, DriverPosView ? 4 : 3); }

void ViewCar(Car* car) {
  if (CurrentSession) SetViewedCar(CurrentSession, car);
}

void GameSession::UpdateLookDirection(GameSession* session) {
  Car* car = session->viewedCar;
  if (!car) return;
  float target = 0;
  switch (session->lookKey) {
    case 1:  // look back over the shoulder the last look turned to
      // lookTarget still holds the previous step's target here, and each result keeps its sign, so
      // holding the key never swaps sides: after a look to -PI / 2 the target stays -PI.
      target = session->lookTarget >= 0 ? PI : -PI;
      break;
    case 2:
      target = PI / 2;
      break;
    case 3:
      target = -PI / 2;
      break;
    default:
      target = SteerLook == 1 ? SteerLookAmount * car->steerAngle : -InCarHeadAngle(ViewMode == 4 ? 4 : 3);
      break;
  }
  session->lookTarget = target;
  // Steering look with no key held still goes through the spring, so the view glides with the
  // wheel. lastLookKey makes the step after a key's release jump as well.
  if (InstantLook && (SteerLook != 1 || session->lookKey || session->lastLookKey)) {
    session->lookAngle = target;
    session->lookRate = 0;
  } else {
    // The rate is updated first and the angle then uses the new rate. From rest with a target of
    // 1.57, the rate becomes 3.93 rad/s and the angle moves 0.039 rad in the first step.
    session->lookRate += ((target - session->lookAngle) * LOOK_STIFFNESS - session->lookRate * LOOK_DAMPING) * STEP_SECONDS;
    session->lookAngle += session->lookRate * STEP_SECONDS;
  }
  session->lastLookKey = session->lookKey;
}

void GetViewAngles(float& heading, float& pitch, float& roll) {
  heading = pitch = roll = 0;
  GameSession* s = CurrentSession;
  if (!s || ViewMode <= 2) return;
  heading = s->viewMotion[0].value;
  pitch = s->viewMotion[1].value;
  roll = s->viewMotion[2].value;
}

void MoveViewAngles(float heading, float pitch, float roll, float seconds) {
  GameSession* s = CurrentSession;
  if (!s || ViewMode <= 2) return;
  s->viewControlled = 1;
  const float targets[3] = {Clamp(heading, -PI, PI), Clamp(pitch, -PI / 2, PI / 2), Clamp(roll, -PI / 2, PI / 2)};
  for (int i = 0; i < 3; i++) {
    if (seconds > 0) {
      s->viewMotion[i].Start(targets[i], 0, seconds);
    } else {
      s->viewMotion[i].Hold(targets[i]);
    }
  }
}

void HoldViewAngles() {
  GameSession* s = CurrentSession;
  if (!s) return;
  for (SmoothMotion& m : s->viewMotion) m.Hold(m.value);
}

// Fresh motions replace the old ones, so an unfinished move cannot carry on into the next time the
// view is controlled.
void ReleaseViewControl() {
  GameSession* s = CurrentSession;
  if (!s) return;
  s->viewControlled = 0;
  s->viewHeading = s->viewPitch = s->viewRoll = 0;
  for (SmoothMotion& m : s->viewMotion) m = SmoothMotion{};
}

int IsViewControlled() { return CurrentSession ? CurrentSession->viewControlled : 0; }

void EnterUserView() {
  GameSession* s = CurrentSession;
  if (!s || RunMode != RUN_GAME || s->introSession) return;
  FixedVector position;
  float heading = 0;
  if (Car* car = s->viewedCar) {
    position = car->position;
    FloatVector f = Rotate(car->orientation, FloatVector{0, 1, 0});
    // The sum lies between 0 and 2 PI, so the angle units below are not negative: a car facing +y
    // gives 3.14, or 32766 units.
    heading = std::atan2(-f.x, f.y) + PI;
  } else if (CurrentWorld) {
    CurrentWorld->GetStartPosition(position, heading, 0, false, nullptr);
  }
  s->userView = 1;
  Screen* view = OpenRaceView(s->owner, position, static_cast<int>(heading * ANGLE_UNITS));
  if (view && s->owner) Screen::SetChild(s->owner, view);
}

void StartTrackIr() {
  if (!CurrentSession || TrackIrState != 0) return;
  if (TrackIrStartData() != 0) {
    WriteDebugLog("TrackIR : could not start");
    CloseTrackIR();
  }
}

void PlayViewedCarSound(Car* car) {
  // The null test matters: without a session GetViewedCar returns null too, and a null car would
  // match it.
  if (car && car == GetViewedCar()) PlaySound(SAMPLE_INVALID_KEY, 0.5f, 0.5f);
}

}  // namespace qov
