/*
 * Opens up to two controllers for constant forces, one for steering and one for the shifter, and
 * turns values of -1..1 into device units for them. SetUpForceFeedback fills the two shared device
 * records, and the setters only update a force that set-up has created. Records hold a controller
 * slot rather than a handle, so each call looks the handle up afresh in the controller table.
 */
#include "controls/force_feedback.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "controls/controllers.h"
#include "core/config.h"
#include "core/player_profile.h"
#include "core/rounding.h"
#include "graphics/colours.h"
#include "ui/message_lines.h"

namespace qov {

ForceDevice SteerForceDevice;
ForceDevice ShiftForceDevice;
int ForceDeviceCount = 0;

namespace {

constexpr int FORCE_FEEDBACK_SHIFTER = 3;  // the profile's shift type of a force-feedback shifter

void SayFailure(const char* text) { ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1); }

// Gives -1 for a slot outside the current controller table, so a record left from a longer table
// reaches no device.
int HandleOf(const ForceDevice& d) {
  if (d.slot < 0 || d.slot >= ControllerCount) return -1;
  return ControllerSlots[d.slot].handle;
}

// Opens the force feedback of the controller in `slot` and gives it a
// constant force of magnitude 0.
bool CreateForceEffect(int slot, ForceDevice* device) {
  int handle = ControllerSlots[slot].handle;
  int axes = Joysticks().OpenForce(handle);
  if (axes <= 0) {
    SayFailure("CreateDevice failed");
    return false;
  }
  if (axes > 2) axes = 2;
  int effect = Joysticks().CreateConstantForce(handle, axes);
  if (effect < 0) {
    char text[48];
    snprintf(text, sizeof text, "CreateEffect failed (%d axes)", axes);
    SayFailure(text);
    return false;
  }
  *device = ForceDevice{slot, axes, effect};
  return true;
}

// -1..1 as -10000..10000; anything else (a NaN too) held to the range.
int ForceUnits(float value) {
  // A NaN fails both comparisons of the clamp below and would reach the rounding, so it becomes 0
  // here.
  if (value != value) return 0;
  value = value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
  return Rounded(static_cast<double>(value) * FORCE_RANGE);
}

void Send(const ForceDevice& d, const ConstantForce& force) {
  int handle = HandleOf(d);
  if (handle < 0 || d.effect < 0) return;
  Joysticks().SetConstantForce(handle, d.effect, force);
}

}  // namespace

void ClearForceDevices() {
  SteerForceDevice = ForceDevice();
  ShiftForceDevice = ForceDevice();
  ForceDeviceCount = 0;
}

void ReleaseForceFeedback() {
  int steer = HandleOf(SteerForceDevice), shift = HandleOf(ShiftForceDevice);
  if (steer >= 0) Joysticks().CloseForce(steer);
  // Steering and shifter may share one controller, which is then closed only once.
  if (shift >= 0 && shift != steer) Joysticks().CloseForce(shift);
  ClearForceDevices();
}

void ForgetForceDevice(int slot) {
  if (slot < 0) return;
  if (SteerForceDevice.slot == slot) SteerForceDevice = ForceDevice();
  if (ShiftForceDevice.slot == slot) ShiftForceDevice = ForceDevice();
}

void SetUpForceFeedback() {
  // Runs before the settings are tested, so turning both uses off also closes what was open.
  ReleaseForceFeedback();
  bool steer = UseFf == 1, shift = PlayerProfile.shiftType == FORCE_FEEDBACK_SHIFTER;
  if (!steer && !shift) return;
  std::vector<int> devices;
  for (int i = 0; i < ControllerCount; i++) {
    const ControllerSlot& s = ControllerSlots[i];
    // Maps device numbers to slots: with force feedback in slots 1 and 2 only, device 1 is slot 2.
    if (s.handle >= 0 && s.layout.forceFeedback) devices.push_back(i);
  }
  ForceDeviceCount = static_cast<int>(devices.size());
  if (devices.empty()) return;
  // Only a setting that names a device not found goes back to the first
  // one; the other keeps its choice.
  if (FfDevice < 0 || FfDevice >= ForceDeviceCount) FfDevice = 0;
  if (FfShiftDevice < 0 || FfShiftDevice >= ForceDeviceCount) FfShiftDevice = 0;
  if (steer && !CreateForceEffect(devices[FfDevice], &SteerForceDevice)) {
    ShowMessage("Could not set up FF steer device", &NamedColours[COLOUR_LIGHT_GREY], -1);
  }
  if (shift && !CreateForceEffect(devices[FfShiftDevice], &ShiftForceDevice)) {
    ShowMessage("Could not set up FF shift device", &NamedColours[COLOUR_LIGHT_GREY], -1);
  }
  // A device whose creation failed still has effect -1 and is passed over, so the other one starts
  // alone.
  StartForceEffects();
}

void StartForceEffects() {
  for (const ForceDevice* d : {&SteerForceDevice, &ShiftForceDevice}) {
    int handle = HandleOf(*d);
    if (handle >= 0 && d->effect >= 0) Joysticks().StartForce(handle, d->effect);
  }
}

void SetSteerForce(float value) {
  const ForceDevice& d = SteerForceDevice;
  if (d.effect < 0) return;
  int v = ForceUnits(value);
  // One axis carries the sign in the magnitude, two axes in the direction: -0.5 gives {0, 0,
  // -5000} or {-5000, 0, 5000}.
  Send(d, d.axes == 1 ? ConstantForce{0, 0, v} : ConstantForce{v, 0, v < 0 ? -v : v});
}

void SetShiftForce(float x, float y) {
  const ForceDevice& d = ShiftForceDevice;
  if (d.effect < 0) return;
  int fx = ForceUnits(x), fy = ForceUnits(y);
  if (d.axes == 1) {
    Send(d, ConstantForce{0, 0, fx});
    return;
  }
  // For x 0.6 and y 0.8 the direction is (6000, 8000) and the length 10000.
  double length = std::sqrt(static_cast<double>(fx) * fx + static_cast<double>(fy) * fy);
  Send(d, ConstantForce{fx, fy, Rounded(length)});
}

}  // namespace qov
