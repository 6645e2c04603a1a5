// TEMPORARY STAND-INS. Start-up, the main loop and the window procedure call
// steps of later parts of subsystems 2 to 6 that are being built elsewhere. Until each
// one exists, the call goes to a stand-in here, with the signature the real
// function will have. Each block is deleted as soon as the real code is in.
#pragma once
#include <cstdint>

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
void BuildTyreSlipCurves();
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
void ProcessChatLine(const char* line);
extern int LessonPhase;  // 0 outside lessons
// What the replays read of a car's lap timing: its best lap (hundredths,
// -1 none) and its result text ("WINNER", a position, "DISQUALIFIED").
class Car;
int32_t CarBestLapTime(const Car& car);
const char* CarResultText(const Car& car);
// What the replays tell the session: a check value did not match; the
// replay reached its end.
void MarkReplayOutOfSync();
void OnReplayEnd();
// A race time of hundredths as "%s%s%d:%02d.%02d" (with hours
// "%s%s%d:%02d:%02d.%02d") of the prefix, a blank when `spaced`, and the
// time; a negative time counts as 0.
void FormatLapTime(char* out, int size, const char* prefix, int spaced, int hundredths);

}  // namespace qov
