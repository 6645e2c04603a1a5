// The session's global state and the small accessors that other parts
// call with or without a session.
#include <cmath>

#include "controls/control_functions.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "session/game_session.h"
#include "session/session_sound.h"
#include "ui/message_lines.h"
#include "ui/screen.h"
#include "ui/text_table.h"
#include "world/physics_world.h"

namespace qov {

// Holds the session's shared globals and thin entry points to them. Calls that need a session test
// CurrentSession first; without one they do nothing or answer zero, null or false.
// RequestSessionEnd and the small setters only leave flags behind. The time speed calls change
// TimeSpeed itself and meet in ShowTimeSpeed, which rounds and reports it.
GameSession* CurrentSession = nullptr;
uint32_t RaceStartMs = 0;
int32_t StepDue = 0;
int SessionPaused = 0;
int SessionSteppedLastFrame = 0;

// CurrentSession stays set on return: this marks the end but frees nothing.
void RequestSessionEnd() {
  if (!CurrentSession) return;
  RaceKind = RACE_KIND_NONE;
  SessionState = SESSION_NONE;
  CurrentSession->running = 0;
}

int IsWatchingReplay() { return CurrentSession ? CurrentSession->replayPlayback : 0; }

Car* GetViewedCar() { return CurrentSession ? CurrentSession->viewedCar : nullptr; }

bool IsUserView() { return CurrentSession && CurrentSession->userView; }

bool IsExternalView() { return CurrentSession && (ViewMode == 1 || ViewMode == 2 || CurrentSession->userView); }

bool IsHeardCar(const Car& car) { return CurrentSession && SessionHearsCar(car); }

void KeepDrivingWhileTyping() {
  if (CurrentSession) CurrentSession->keepDrivingWhileTyping = 1;
}

void MarkReplayOutOfSync() {
  if (CurrentSession) CurrentSession->outOfSync = 1;
}

void AskLapDataFileName() {
  if (CurrentSession) CurrentSession->askLapFileName = 1;
}

void ReadControllersOutsideSession() {
  if (!CurrentSession) ReadGameControllers();
}

void ShowTimeSpeed() {
  // Snaps to exactly 1 when close, so halving 2.1 gives 1.05 and then 1.0.
  if (std::fabs(TimeSpeed - 1.0f) < 0.1f) TimeSpeed = 1.0f;
  ShowMessageFloat(TX_3a_timetmsx, TimeSpeed, &NamedColours[COLOUR_LIGHT_GREY]);
}

void HalveTimeSpeed() {
  // From 1 the steps are 0.5 and 0.25; 0.25 fails this test, so halving stops there.
  if (TimeSpeed > 0.26f) TimeSpeed *= 0.5f;
  ShowTimeSpeed();
}

void DoubleTimeSpeed() {
  if (TimeSpeed < 31.9f) TimeSpeed *= 2.0f;
  ShowTimeSpeed();
}

void StopScreenSession(Screen* screen) {
  if (screen) screen->alive = 0;
}

void ClearSessionPhysics() { ClearPhysicsWorld(); }

}  // namespace qov
