// TEMPORARY STAND-IN: see controllers_pending.h.
#include "controls/controllers_pending.h"

#include "core/display.h"
#include "core/input_state.h"

namespace qov {

// Answers the controller calls without a device: the calls that would drive one are empty, and the
// two axis readers work from Mouse and the display size alone. TrackIrState starts at 2, and the
// start and stop calls return 1 unless it is 0.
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
  // At width 800, x 600 gives (600 - 400) * 2 / 800 = 0.5; a zero width skips the division and
  // reads 0.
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

}  // namespace qov
