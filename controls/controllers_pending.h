// TEMPORARY STAND-IN: the game controller layer (joysticks, wheels, force
// feedback, head tracking). No controllers are read yet: every axis entry
// reads 0 and no button is down, except that the mouse axes (-3 across, -2
// down) follow the interface mouse over the display. Deleted when the
// controller layer lands.
#pragma once
#include <cstdint>

namespace qov {

void ResetAxisCalibration();
void InitControllers();
void CloseControllers();
void SaveCalibration();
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

}  // namespace qov
