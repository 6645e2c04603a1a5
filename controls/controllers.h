// The game controllers: every attached wheel, pedal set, joystick, shifter
// and pad in one of 8 slots, their axes gathered into one numbered axis
// list and their buttons and hat switches into one numbered button list,
// each axis's range learned by watching its values (calibration, kept in
// data\misc\cfg.clb), polled once per frame. The controllers are started at
// start-up and at every window activation and released when the window is
// deactivated; one plugged in or pulled out while they run is taken in or
// dropped at the next poll.
//
// Axis numbers are the axis entries' indexes in slot order; a controller's
// buttons take 48 numbers from 48 x its slot (32 buttons, then up, right,
// down and left of each of up to 4 hat switches), so a controller's button
// numbers do not move when another one is added.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/joysticks.h"

namespace qov {

constexpr int CONTROLLER_SLOTS = 8;
constexpr int AXIS_ENTRY_COUNT = 64;
constexpr int BUTTONS_PER_CONTROLLER = 48;  // 32 buttons and 4 directions of 4 hat switches
constexpr int CONTROLLER_BUTTON_COUNT = CONTROLLER_SLOTS * BUTTONS_PER_CONTROLLER;

struct ControllerSlot {
  JoystickIdentity identity;
  JoystickLayout layout;
  int handle = -1;        // the device layer's handle; -1 while the controller is away
  int firstAxis = 0;      // its first axis entry
  int axisCount = 0;      // axis entries it holds (its axes X, Y, Z, Rx, Ry, Rz, sliders in that order)
  int hatCount = 0;       // 0..4
  int firstButton = 0;    // 48 x the slot
  bool lost = false;      // pulled out: its numbers stay its own until the controllers start again
};

struct AxisEntry {
  int16_t kind = 0;     // the axis of its device: 0 X .. 5 Z rotation, 6 and 7 the sliders
  int16_t value = 0;    // the last raw value, -1000..1000
  int16_t lowest = 0;   // the lowest and highest raw values seen
  int16_t highest = 0;
};

extern ControllerSlot ControllerSlots[CONTROLLER_SLOTS];
extern int ControllerCount;  // slots in use
extern AxisEntry AxisEntries[AXIS_ENTRY_COUNT];
extern int AxisEntryCount;   // entries given out
// Non-zero while pressed, by button number.
extern uint8_t ControllerButtons[CONTROLLER_BUTTON_COUNT];
// When set the learned ranges are frozen; kept in the calibration file.
extern int32_t CalibrationLocked;
// Set while the controllers are started (also when none is attached).
extern int ControllersStarted;

// Start-up and window activation: tries head tracking once, then (in the
// run modes with graphics) starts the controllers.
void InitControllers();
// Window deactivation and shutdown: releases the controllers.
void CloseControllers();
// Starts the controllers (releasing them first when they run): fills the
// slots, loads the calibration, polls once and sets up force feedback.
// Returns 0, or 1 when the controller subsystem could not start.
int InitDirectInput();
void ReleaseDirectInput();
void ClearControllerTables();
// Every axis entry to "nothing seen yet" (lowest 1000, highest -1000), so
// that the first value seen sets the range.
void ResetAxisCalibration();
// Once per frame: takes in or drops controllers plugged in or pulled out,
// reads each controller's axes, buttons and hat switches.
void PollControllers();

// -1..1 over the axis's learned range; index -3 and -2 are the mouse's x
// and y about the display centre. 0 for an axis with no range yet.
float GetAxisCentred(int index);
// 0..1 over the learned range; -3 and -2 the mouse over the display.
float GetAxisPositive(int index);
// True for the mouse axes and the axis entries of a controller that is
// attached: an axis of a controller pulled out reads as unbound.
bool IsAxisLive(int index);
// The slot of an axis entry, -1 for none.
int SlotOfAxis(int index);

// data\misc\cfg.clb. A missing, short or newer file leaves the ranges as
// they are.
void LoadCalibration();
void SaveCalibration();
// The file's bytes for the ranges held now, and the ranges from a file's
// bytes (false, and nothing changed, when they are refused). A range
// outside -1000..1000 is held to it; a range whose lowest lies above its
// highest reads as one not seen yet.
std::vector<uint8_t> CalibrationFileBytes();
bool ReadCalibrationImage(const uint8_t* data, size_t size);
// SaveCalibration writes only ranges that are the user's: once they were
// loaded in this run, or changed on the controls screen (its lock and its
// recalibration call this). Until then a run without controllers leaves
// the file alone.
void NoteCalibrationChanged();
bool CalibrationLoaded();
// As at program start (tests).
void ForgetLoadedCalibration();

// The controllers' order: by GUID, then name, then the system's order, so
// that axis and button numbers stay with their controller from one start
// to the next.
std::vector<JoystickIdentity> SortControllers(std::vector<JoystickIdentity> list);

}  // namespace qov
