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
// The controller layer: no controllers are read, so every axis entry reads
// 0 and no button is down; the mouse axes (-3 across, -2 down) follow the
// interface mouse over the display.
extern int ControllersStarted;
constexpr int CONTROLLER_BUTTON_COUNT = 384;
extern uint8_t ControllerButtons[CONTROLLER_BUTTON_COUNT];
void PollControllers();
float GetAxisCentred(int index);
float GetAxisPositive(int index);
// Force feedback: no device, nothing is felt.
void SetSteerForce(float value);
void SetShiftForce(float x, float y);
extern int TrackIrState;  // 2 not started, 0 running, 1 not installed
void CloseTrackIR();
// The client's data transfer: 0 when it started or stopped.
int TrackIrStartData();
int TrackIrStopData();

// ---- Chat line -----------------------------------------------------------------
void ProcessChatLine(const char* line);

// ---- Race overlay ------------------------------------------------------------------
// A race time of hundredths as "%s%s%d:%02d.%02d" (with hours
// "%s%s%d:%02d:%02d.%02d") of the prefix, a blank when `spaced`, and the
// time; a negative time counts as 0.
void FormatLapTime(char* out, int size, const char* prefix, int spaced, int hundredths);

}  // namespace qov
