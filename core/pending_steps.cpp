// TEMPORARY STAND-INS: see pending_steps.h. Each does the least its caller
// needs and is deleted when the real function lands.
#include "core/pending_steps.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/data_file.h"
#include "core/display_mode.h"
#include "core/main_window.h"
#include "platform/files.h"

namespace qov {

// ---- Light texture -------------------------------------------------------------
void CreateFlatLightTexture() {}
void ReleaseLightTexture() {}
void ForgetLightTexture() {}

// ---- Car, controllers, head tracking ---------------------------------------------
void ResetAxisCalibration() {}
void InitControllers() {}
void CloseControllers() {}
void SaveCalibration() {}
int ControllersStarted = 0;
uint8_t ControllerButtons[CONTROLLER_BUTTON_COUNT];
void PollControllers() {}
namespace {
float Clamped(float v, float low, float high) { return v < low ? low : v > high ? high : v; }
}  // namespace
float GetAxisCentred(int index) {
  if (index == -3 && DisplayWidth > 0) return Clamped((Mouse.x - DisplayWidth / 2.0f) * 2 / DisplayWidth, -1, 1);
  if (index == -2 && DisplayHeight > 0) return Clamped((Mouse.y - DisplayHeight / 2.0f) * 2 / DisplayHeight, -1, 1);
  return 0;
}
void SetSteerForce(float) {}
void SetShiftForce(float, float) {}
float GetAxisPositive(int index) {
  if (index == -3 && DisplayWidth > 0) return Clamped(static_cast<float>(Mouse.x) / DisplayWidth, 0, 1);
  if (index == -2 && DisplayHeight > 0) return Clamped(static_cast<float>(Mouse.y) / DisplayHeight, 0, 1);
  return 0;
}
int TrackIrState = 2;
void CloseTrackIR() { TrackIrState = 2; }
int TrackIrStartData() { return TrackIrState == 0 ? 0 : 1; }
int TrackIrStopData() { return TrackIrState == 0 ? 0 : 1; }

// ---- Chat line -------------------------------------------------------------------
void ProcessChatLine(const char*) {}

// ---- Race overlay ------------------------------------------------------------------
void FormatLapTime(char* out, int size, const char* prefix, int spaced, int hundredths) {
  if (hundredths < 0) hundredths = 0;
  int h = hundredths / 360000, m = hundredths / 6000 % 60, s = hundredths / 100 % 60, c = hundredths % 100;
  const char* gap = spaced ? " " : "";
  if (!prefix) prefix = "";
  if (h > 0) {
    snprintf(out, static_cast<size_t>(size), "%s%s%d:%02d:%02d.%02d", prefix, gap, h, m, s, c);
  } else {
    snprintf(out, static_cast<size_t>(size), "%s%s%d:%02d.%02d", prefix, gap, hundredths / 6000, s, c);
  }
}

}  // namespace qov
