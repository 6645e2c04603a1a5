// TEMPORARY STAND-INS. Start-up, the main loop and the window procedure call
// steps of later parts of subsystems 2 to 6 that are being built elsewhere. Until each
// one exists, the call goes to a stand-in here, with the signature the real
// function will have. Each block is deleted as soon as the real code is in.
#pragma once
#include <cstdint>
#include <vector>

#include "core/config.h"
#include "core/player_profile.h"
#include "core/start_options.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "graphics/gfx_services.h"

namespace qov {

// ---- Light texture -------------------------------------------------------------
void CreateFlatLightTexture();
void ReleaseLightTexture();
void ForgetLightTexture();

// ---- Car, controllers, head tracking ---------------------------------------
void ResetAxisCalibration();
void InitControllers();
void CloseControllers();
void SaveCalibration();
void ReadGameControllers();
extern int TrackIrState;  // 2 not started, 0 running, 1 not installed
void CloseTrackIR();

// ---- Race session -------------------------------------------------------------
struct GameSession;
extern GameSession* CurrentSession;
extern int SessionState;              // 1 no race, 2 race, 3 replay playback
extern int RaceKind;                  // 0 none, 1 race (practice without laps), 2 qualifying
extern int SessionSteppedLastFrame;   // set by the session frame when it stepped its race
void SetViewMode(int mode);
extern int ViewMode;        // the view of the race: 0 ..., the in-car views above 2
// The session kicks, bans or makes spectators of guests who drive the
// wrong way: set at a race start without a layout start position.
extern int AutoKickActive;
// The car the views show (null none), whether the view is from outside,
// whether the user's free camera is on, and the cars the session hears.
class Car;
Car* GetViewedCar();
bool IsExternalView();
bool InUserView();
bool IsHeardCar(const Car& car);
struct SessionViewForTesting {
  Car* viewed = nullptr;
  bool external = false;
  bool userView = false;
  std::vector<const Car*> heard;
};
// Null: no view.
void SetSessionViewForTesting(const SessionViewForTesting* view);
void ProcessChatLine(const char* line);
extern char StoredMessages[20][64];
void LoadQuickMessages(const char* path);
extern int LessonPhase;  // 0 outside lessons
// The session's status text field and its size in bytes; null without a
// session.
char* SessionStatusText(int* size);
// Tests stand in for the session's field (null: no session).
void SetSessionStatusTextForTesting(char* field, int size);
// A race time of hundredths as "%s%s%d:%02d.%02d" (with hours
// "%s%s%d:%02d:%02d.%02d") of the prefix, a blank when `spaced`, and the
// time; a negative time counts as 0.
void FormatLapTime(char* out, int size, const char* prefix, int spaced, int hundredths);

}  // namespace qov
