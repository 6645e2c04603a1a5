// The driver's control functions and the analogue inputs. Each of the 31
// functions can be bound to one controller button and one key or mouse
// button (the binding tables ControlButton and ControlKey live with the
// settings in core/config.h, as cfg.txt stores them); the analogue
// controls come from controller axes chosen by number (AxisBinding,
// AxisInvert). ReadGameControllers turns the polled controller state into
// ControllerInputs once per frame.
#pragma once

namespace qov {

// The control functions, in the order of their configuration keys.
enum ControlFunction {
  KAC_KBS_L = 0,      // keyboard steering left
  KAC_KBS_R = 1,      // keyboard steering right
  KAC_KBS_FAST = 2,
  KAC_KBS_SLOW = 3,
  KAC_ACCEL = 4,
  KAC_BRAKE = 5,
  KAC_CH_UP = 6,
  KAC_CH_DOWN = 7,
  KAC_CLUTCH = 8,
  KAC_HANDBRAKE = 9,
  KAC_LEFT = 10,      // look left
  KAC_RIGHT = 11,     // look right
  KAC_REAR = 12,      // look back
  KAC_HORN = 13,
  KAC_FLASH = 14,
  KAC_RESET = 15,
  KAC_PITSPEED = 16,  // pit speed limiter
  KAC_ZOOM_IN = 17,
  KAC_ZOOM_OUT = 18,
  KAC_REVERSE = 19,
  KAC_G1 = 20,        // the shifter's gates, first to seventh
  KAC_G2 = 21,
  KAC_G3 = 22,
  KAC_G4 = 23,
  KAC_G5 = 24,
  KAC_G6 = 25,
  KAC_G7 = 26,
  KAC_CTRL_F9 = 27,   // buttons that send stored chat messages 16..19
  KAC_CTRL_F10 = 28,
  KAC_CTRL_F11 = 29,
  KAC_CTRL_F12 = 30,
};

// The analogue control values of this frame. An unbound axis gives 0.
struct ControllerInputValues {
  float steer = 0;      // -1..1
  float throttle = 0;   // 0..1
  float brake = 0;      // 0..1
  float look = 0;       // -1..1
  float lookPitch = 0;  // -1..1
  float lookRoll = 0;   // -1..1
  float clutch = 0;     // 0..1
  float handbrake = 0;  // 0..1
  float shiftX = 0;     // -1..1
  float shiftY = 0;     // -1..1
};
extern ControllerInputValues ControllerInputs;

// 1 when the controller button bound to the function is down, or, with
// `keyboardAllowed`, the key bound to it is down in KeyDown; else 0.
int IsControlDown(int function, int keyboardAllowed);

// Once per frame: polls the controllers and fills ControllerInputs from
// the bound axes. While the controller layer is not running the inputs
// keep their values. Buttons bound to the Ctrl+F9 .. Ctrl+F12 functions
// send their stored chat messages once per press.
void ReadGameControllers();

// The keyboard's own handling of a key press (the main window's, above the
// controls), to which those buttons hand their function key; installed at
// start-up. Without one the buttons send nothing.
using FunctionKeyHandler = void (*)(int virtualKey);
void SetFunctionKeyHandler(FunctionKeyHandler handler);

// The buttons bound to Ctrl+F9 .. Ctrl+F12 count as held, so that one just
// bound sends nothing until it is released and pressed again.
void HoldMessageButtons();

// The pedal curve of "Combined Non Linear " k: k t^3 + (1 - k) t.
void ApplyPedalNonLinear();

}  // namespace qov
