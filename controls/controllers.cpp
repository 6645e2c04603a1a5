#include "controls/controllers.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "controls/controls_links.h"
#include "controls/force_feedback.h"
#include "controls/head_tracking.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "core/display.h"
#include "core/input_state.h"
#include "core/start_options.h"

namespace qov {

ControlsAboveLinks ControlsAbove;

static_assert(CONTROLLER_BUTTON_COUNT == CONTROL_BUTTON_MAX + 1, "cfg.txt's button numbers are the controllers'");

ControllerSlot ControllerSlots[CONTROLLER_SLOTS];
int ControllerCount = 0;
AxisEntry AxisEntries[AXIS_ENTRY_COUNT];
int AxisEntryCount = 0;
uint8_t ControllerButtons[CONTROLLER_BUTTON_COUNT];
int32_t CalibrationLocked = 0;
int ControllersStarted = 0;

namespace {

// Set while the device layer runs for the controllers.
bool deviceLayerStarted = false;

float Clamped(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

// Both ends held to the raw range, so that a file's calibration cannot
// give readings outside -1..1.
int16_t RawRange(int v) { return static_cast<int16_t>(std::clamp(v, -JOYSTICK_AXIS_RANGE, JOYSTICK_AXIS_RANGE)); }

std::string Describe(const ControllerSlot& s) {
  char line[200];
  snprintf(line, sizeof line, "%.120s (%d axes, %d hat switches, %d buttons%s)", s.identity.name.c_str(), s.axisCount,
           s.hatCount, s.layout.buttons, s.layout.forceFeedback ? ", force feedback" : "");
  return line;
}

void LogControllersFound() {
  if (ControllerCount == 0) {
    WriteDebugLog("game controllers : none found");
    return;
  }
  for (int i = 0; i < ControllerCount; i++) {
    WriteDebugLogf("game controller %d : %s", i, Describe(ControllerSlots[i]).c_str());
  }
}

// A device's axes take the next axis entries; the table has room for 64,
// and an axis past them is not read.
void GiveAxisEntries(ControllerSlot& s) {
  s.firstAxis = AxisEntryCount;
  s.axisCount = 0;
  int axes = std::clamp(s.layout.axes, 0, JOYSTICK_AXES);
  for (int k = 0; k < axes && AxisEntryCount < AXIS_ENTRY_COUNT; k++) {
    AxisEntries[AxisEntryCount++].kind = static_cast<int16_t>(k);
    s.axisCount++;
  }
}

// Opens a listed controller into the next slot. False when it does not open
// or the slots are full (a ninth controller is not used).
bool FillSlot(const JoystickIdentity& identity) {
  if (ControllerCount >= CONTROLLER_SLOTS) return false;
  JoystickLayout layout;
  int handle = Joysticks().Open(identity.id, &layout);
  if (handle < 0) return false;
  ControllerSlot& s = ControllerSlots[ControllerCount];
  s = ControllerSlot();
  s.identity = identity;
  s.layout = layout;
  s.handle = handle;
  s.hatCount = std::clamp(layout.hats, 0, JOYSTICK_HATS);
  s.firstButton = ControllerCount * BUTTONS_PER_CONTROLLER;
  GiveAxisEntries(s);
  ControllerCount++;
  return true;
}

void ClearButtons(const ControllerSlot& s) {
  std::fill(ControllerButtons + s.firstButton, ControllerButtons + s.firstButton + BUTTONS_PER_CONTROLLER, 0);
}

// A controller pulled out (or one that can no longer be read): its buttons
// let go and its axes read as unbound, so nothing it held stays pressed.
void DropController(ControllerSlot& s) {
  if (s.handle < 0) return;
  int slot = static_cast<int>(&s - ControllerSlots);
  ForgetForceDevice(slot);
  Joysticks().Close(s.handle);
  s.handle = -1;
  s.lost = true;
  ClearButtons(s);
  WriteDebugLogf("game controller %d lost : %.120s", slot, s.identity.name.c_str());
}

bool Holds(const JoystickIdentity& identity) {
  for (int i = 0; i < ControllerCount; i++) {
    if (ControllerSlots[i].handle >= 0 && ControllerSlots[i].identity.id == identity.id) return true;
  }
  return false;
}

// A controller plugged in again takes back the slot it left, with its axis
// and button numbers and its learned ranges, when it offers the same axes.
bool RefillLostSlot(const JoystickIdentity& identity) {
  for (int i = 0; i < ControllerCount; i++) {
    ControllerSlot& s = ControllerSlots[i];
    if (!s.lost || s.identity.guid != identity.guid || s.identity.name != identity.name) continue;
    JoystickLayout layout;
    int handle = Joysticks().Open(identity.id, &layout);
    if (handle < 0) return false;
    if (std::min(layout.axes, JOYSTICK_AXES) != s.axisCount) {
      Joysticks().Close(handle);
      continue;
    }
    s.identity = identity;
    s.layout = layout;
    s.handle = handle;
    s.hatCount = std::clamp(layout.hats, 0, JOYSTICK_HATS);
    s.lost = false;
    WriteDebugLogf("game controller %d found again : %s", i, Describe(s).c_str());
    return true;
  }
  return false;
}

// Controllers plugged in or pulled out since the last poll. The slots of
// the others stay as they are, so their numbers and bindings hold.
void TakeInChangedControllers() {
  std::vector<JoystickIdentity> list = SortControllers(Joysticks().List());
  for (int i = 0; i < ControllerCount; i++) {
    ControllerSlot& s = ControllerSlots[i];
    if (s.handle < 0) continue;
    bool listed = std::any_of(list.begin(), list.end(), [&](const JoystickIdentity& j) { return j.id == s.identity.id; });
    if (!listed) DropController(s);
  }
  bool added = false;
  for (const JoystickIdentity& identity : list) {
    if (Holds(identity)) continue;
    if (RefillLostSlot(identity)) {
      added = true;
    } else if (FillSlot(identity)) {
      added = true;
      WriteDebugLogf("game controller %d found : %s", ControllerCount - 1,
                     Describe(ControllerSlots[ControllerCount - 1]).c_str());
    }
  }
  if (!added) return;
  // The first controller of a start that had none brings its ranges.
  if (!CalibrationLoaded()) LoadCalibration();
  SetUpForceFeedback();
}

void PassAxisValue(AxisEntry& e, int raw) {
  int16_t v = RawRange(raw);
  if (CalibrationLocked) {
    if (e.lowest <= e.highest) v = std::clamp(v, e.lowest, e.highest);
    e.value = v;
    return;
  }
  e.value = v;
  if (v < e.lowest) e.lowest = v;
  if (v > e.highest) e.highest = v;
}

// Each hat switch presses one of its four direction buttons only when it
// points exactly that way; a diagonal presses none.
void PassHats(const ControllerSlot& s, const JoystickState& state) {
  static const uint32_t DIRECTIONS[4] = {0, 9000, 18000, 27000};  // up, right, down, left
  for (int h = 0; h < s.hatCount; h++) {
    uint8_t* b = ControllerButtons + s.firstButton + JOYSTICK_BUTTONS + 4 * h;
    for (int d = 0; d < 4; d++) b[d] = state.hats[h] == DIRECTIONS[d] ? 1 : 0;
  }
}

void ReadController(ControllerSlot& s) {
  JoystickState state;
  if (!Joysticks().Read(s.handle, &state)) {
    // The other controllers are read on: one that fails starves none.
    DropController(s);
    return;
  }
  for (int k = 0; k < s.axisCount; k++) PassAxisValue(AxisEntries[s.firstAxis + k], state.axes[k]);
  for (int b = 0; b < JOYSTICK_BUTTONS; b++) ControllerButtons[s.firstButton + b] = state.buttons[b] ? 1 : 0;
  PassHats(s, state);
}

}  // namespace

std::vector<JoystickIdentity> SortControllers(std::vector<JoystickIdentity> list) {
  std::stable_sort(list.begin(), list.end(), [](const JoystickIdentity& a, const JoystickIdentity& b) {
    if (a.guid != b.guid) return a.guid < b.guid;
    return a.name < b.name;
  });
  return list;
}

void ClearControllerTables() {
  for (ControllerSlot& s : ControllerSlots) s = ControllerSlot();
  ControllerCount = 0;
  AxisEntryCount = 0;
  std::fill(std::begin(ControllerButtons), std::end(ControllerButtons), 0);
  ClearForceDevices();
}

void ResetAxisCalibration() {
  for (AxisEntry& e : AxisEntries) {
    e.kind = 0;
    e.value = 0;
    e.lowest = JOYSTICK_AXIS_RANGE;
    e.highest = -JOYSTICK_AXIS_RANGE;
  }
}

void InitControllers() {
  if (TrackIrState == TRACKIR_NOT_TRIED) {
    int result = LoadTrackIRClient();
    if (result == 0) {
      TrackIrState = TRACKIR_RUNNING;
      WriteDebugLog("TrackIR initialised");
      if (ControlsAbove.startHeadTracking) ControlsAbove.startHeadTracking();
    } else {
      // Tried once: a client that refused is not asked again at every
      // activation.
      TrackIrState = TRACKIR_OFF;
      if (result == 2) WriteDebugLog("TrackIR not initialised");
    }
  }
  if (RunMode < RUN_NOGFX) InitDirectInput();
}

void CloseControllers() {
  if (RunMode < RUN_NOGFX) ReleaseDirectInput();
}

int InitDirectInput() {
  if (ControllersStarted) ReleaseDirectInput();
  ClearControllerTables();
  ControllersStarted = 1;
  JoystickBackend& devices = Joysticks();
  if (!devices.Start()) {
    WriteDebugLog("game controllers : the controller subsystem could not start");
    return 1;
  }
  deviceLayerStarted = true;
  // "Dead Zone Off " has nothing to remove: SDL reads every axis without a
  // dead zone of its own.
  for (const JoystickIdentity& identity : SortControllers(devices.List())) FillSlot(identity);
  LogControllersFound();
  if (ControllerCount == 0) return 0;
  LoadCalibration();
  PollControllers();
  SetUpForceFeedback();
  return 0;
}

void ReleaseDirectInput() {
  ReleaseForceFeedback();
  if (deviceLayerStarted) {
    for (int i = 0; i < ControllerCount; i++) {
      if (ControllerSlots[i].handle >= 0) Joysticks().Close(ControllerSlots[i].handle);
    }
    Joysticks().Stop();
    deviceLayerStarted = false;
  }
  ClearControllerTables();
  ControllersStarted = 0;
}

void PollControllers() {
  if (!ControllersStarted || !deviceLayerStarted) return;
  JoystickBackend& devices = Joysticks();
  devices.Update();
  if (devices.ListChanged()) TakeInChangedControllers();
  for (int i = 0; i < ControllerCount; i++) {
    if (ControllerSlots[i].handle >= 0) ReadController(ControllerSlots[i]);
  }
}

int SlotOfAxis(int index) {
  if (index < 0 || index >= AxisEntryCount) return -1;
  for (int i = 0; i < ControllerCount; i++) {
    const ControllerSlot& s = ControllerSlots[i];
    if (index >= s.firstAxis && index < s.firstAxis + s.axisCount) return i;
  }
  return -1;
}

bool IsAxisLive(int index) {
  if (index == -2 || index == -3) return true;
  int slot = SlotOfAxis(index);
  return slot >= 0 && ControllerSlots[slot].handle >= 0;
}

float GetAxisCentred(int index) {
  if (index == -3) return DisplayWidth > 0 ? Clamped((Mouse.x - DisplayWidth / 2.0f) * 2 / DisplayWidth, -1, 1) : 0;
  if (index == -2) return DisplayHeight > 0 ? Clamped((Mouse.y - DisplayHeight / 2.0f) * 2 / DisplayHeight, -1, 1) : 0;
  if (index < 0 || index >= AxisEntryCount) return 0;
  const AxisEntry& e = AxisEntries[index];
  if (e.highest <= e.lowest) return 0;
  return (static_cast<float>(e.value - e.lowest) / static_cast<float>(e.highest - e.lowest) - 0.5f) * 2;
}

float GetAxisPositive(int index) {
  if (index == -3) return DisplayWidth > 0 ? Clamped(static_cast<float>(Mouse.x) / DisplayWidth, 0, 1) : 0;
  if (index == -2) return DisplayHeight > 0 ? Clamped(static_cast<float>(Mouse.y) / DisplayHeight, 0, 1) : 0;
  if (index < 0 || index >= AxisEntryCount) return 0;
  const AxisEntry& e = AxisEntries[index];
  if (e.highest <= e.lowest) return 0;
  return static_cast<float>(e.value - e.lowest) / static_cast<float>(e.highest - e.lowest);
}

}  // namespace qov
