#include "controls/control_functions.h"

#include "controls/controllers.h"
#include "core/config.h"
#include "core/input_state.h"
#include "platform/events.h"

namespace qov {

ControllerInputValues ControllerInputs;

namespace {

// The state of the buttons bound to Ctrl+F9 .. Ctrl+F12 at the last
// reading: a message is sent when one goes down, not while it is held.
int lastMessageButtons[4];

FunctionKeyHandler functionKeyHandler = nullptr;

// An axis of a controller that was pulled out reads as an unbound one, so
// a pedal it held is let go.
float Centred(int axis) {
  int index = AxisBinding[axis];
  if (index == -1 || !IsAxisLive(index)) return 0;
  float value = GetAxisCentred(index);
  return AxisInvert[axis] ? -value : value;
}

float Positive(int axis) {
  int index = AxisBinding[axis];
  if (index == -1 || !IsAxisLive(index)) return 0;
  float value = GetAxisPositive(index);
  return AxisInvert[axis] ? 1 - value : value;
}

// A button that acts as Ctrl+F9 .. Ctrl+F12 sends its stored message through
// the keyboard's own handling, with Ctrl held and Shift not for that call.
void SendMessageButtons() {
  for (int i = 0; i < 4; i++) {
    int function = KAC_CTRL_F9 + i;
    int button = ControlButton[function];
    int down = button >= 0 && button <= CONTROL_BUTTON_MAX && ControllerButtons[button] ? 1 : 0;
    if (down != lastMessageButtons[i] && down) {
      int ctrl = CtrlHeld, shift = ShiftHeld;
      CtrlHeld = 1;
      ShiftHeld = 0;
      if (functionKeyHandler) functionKeyHandler(VK_F9 + i);
      CtrlHeld = ctrl;
      ShiftHeld = shift;
    }
    lastMessageButtons[i] = down;
  }
}

}  // namespace

void SetFunctionKeyHandler(FunctionKeyHandler handler) { functionKeyHandler = handler; }

void HoldMessageButtons() {
  for (int& held : lastMessageButtons) held = 1;
}

int IsControlDown(int function, int keyboardAllowed) {
  if (function < 0 || function >= CONTROL_FUNCTION_COUNT) return 0;
  int button = ControlButton[function];
  if (button >= 0 && button <= CONTROL_BUTTON_MAX && ControllerButtons[button]) return 1;
  if (!keyboardAllowed) return 0;
  int key = ControlKey[function];
  return key >= 0 && key <= CONTROL_KEY_MAX && KeyDown[key] ? 1 : 0;
}

void ReadGameControllers() {
  PollControllers();
  if (!ControllersStarted) return;
  SendMessageButtons();
  ControllerInputValues& in = ControllerInputs;
  in.steer = Centred(AXIS_STEER);
  in.look = Centred(AXIS_LOOK);
  in.lookPitch = Centred(AXIS_LOOK_PITCH);
  in.lookRoll = Centred(AXIS_LOOK_ROLL);
  in.clutch = Positive(AXIS_CLUTCH);
  in.handbrake = Positive(AXIS_HANDBRAKE);
  // The shifter axes are centred (-1..1): inverting one turns it round its
  // centre.
  in.shiftX = Centred(AXIS_SHIFT_X);
  in.shiftY = Centred(AXIS_SHIFT_Y);
  switch (DualAxis) {
    case 0:
      if (AxisBinding[AXIS_COMBINED] == -1 || !IsAxisLive(AxisBinding[AXIS_COMBINED])) {
        in.throttle = in.brake = 0;
        return;
      } else {
        float value = Centred(AXIS_COMBINED);
        in.throttle = value >= 0 ? value : 0;
        in.brake = value >= 0 ? 0 : -value;
      }
      break;
    case 1:
      in.throttle = Positive(AXIS_THROTTLE);
      in.brake = Positive(AXIS_BRAKE);
      break;
    default:
      return;
  }
  if (CombinedNonLinear != 0) ApplyPedalNonLinear();
}

void ApplyPedalNonLinear() {
  float k = CombinedNonLinear;
  float t = ControllerInputs.throttle, b = ControllerInputs.brake;
  ControllerInputs.throttle = k * t * t * t + (1 - k) * t;
  ControllerInputs.brake = k * b * b * b + (1 - k) * b;
}

}  // namespace qov
