// TEMPORARY STAND-INS: see pending_steps.h. Each does the least its caller
// needs and is deleted when the real function lands.
#include "core/pending_steps.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/data_file.h"
#include "platform/files.h"

namespace qov {

// ---- Light texture -------------------------------------------------------------
void CreateFlatLightTexture() {}
void ReleaseLightTexture() {}
void ForgetLightTexture() {}

// ---- Car, controllers, head tracking ---------------------------------------------
void BuildTyreSlipCurves() {}
void ResetAxisCalibration() {}
void InitControllers() {}
void CloseControllers() {}
void SaveCalibration() {}
void ReadGameControllers() {}
int TrackIrState = 2;
void CloseTrackIR() { TrackIrState = 2; }

// ---- Race session ------------------------------------------------------------------
GameSession* CurrentSession = nullptr;
int SessionState = 1;
int SessionSteppedLastFrame = 0;
void SetViewMode(int) {}
void ProcessChatLine(const char*) {}
char StoredMessages[20][64];
void LoadQuickMessages(const char*) {}

}  // namespace qov
