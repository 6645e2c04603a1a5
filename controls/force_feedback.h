// Force feedback: a constant force on the steering wheel (from the car's
// aligning torque, sent by the session) and on a force-feedback shifter.
// The devices are the controllers that offer force feedback, counted from 0
// in slot order: "FF Device " names the steering one, "FF Shift Device "
// the shifter.
#pragma once

#include "platform/joysticks.h"

namespace qov {

struct ForceDevice {
  int slot = -1;    // the controller's slot, -1 for none
  int axes = 0;     // actuator axes used, 1 or 2
  int effect = -1;  // the constant force, -1 for none
};
extern ForceDevice SteerForceDevice;
extern ForceDevice ShiftForceDevice;
// Controllers with force feedback found at the last set-up.
extern int ForceDeviceCount;

// With "Use FF " 1 or a force-feedback shifter (shift type 3) chosen, opens
// the devices those settings name and starts their forces. A setting that
// names a device beyond those found goes back to 0 (the other stays as it
// is) and device 0 is used at once.
void SetUpForceFeedback();
void ReleaseForceFeedback();
// Forgets the devices without releasing them (the tables are cleared).
void ClearForceDevices();
// The controller in `slot` was pulled out: its forces are gone.
void ForgetForceDevice(int slot);
void StartForceEffects();

// value -1..1 of full force: magnitude value x 10000 on a one-axis wheel;
// direction (value, 0) and the magnitude's size on a two-axis one.
void SetSteerForce(float value);
// x and y -1..1: one axis takes x; two axes the direction (x, y) and the
// length sqrt(x^2 + y^2) (up to 14142).
void SetShiftForce(float x, float y);

}  // namespace qov
