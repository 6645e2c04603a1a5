// The controls screen: mouse and keyboard or wheel and joystick control,
// the steering and pedal options, the keys and controller buttons of the
// 31 control functions, the controller axes of the analogue functions,
// force feedback and axis calibration. A child screen with raw keys, opened
// from the options and from the race; it reads the controllers live to
// show what each input does.
//
// Binding a key or a button: a click on the function's cell starts a wait,
// and the next key or button pressed is bound to it (and taken from any
// other function that had it). Escape ends a wait; Delete removes the
// binding and ends it.
#pragma once
#include <cstdint>

#include "controls/controllers.h"
#include "core/input_state.h"
#include "ui/input_gauges.h"
#include "ui/screen.h"

namespace qov {

enum ControlsPage {
  CONTROLS_PAGE_BUTTONS_1 = 0,
  CONTROLS_PAGE_BUTTONS_2 = 1,
  CONTROLS_PAGE_AXES = 2,  // "Axes / FF"
  CONTROLS_PAGE_SHIFTER = 3,
};

struct ControlsScreen {
  Screen screen;
  int openedInRace = 0;  // opened during a race: no default keys, nothing saved on closing
  int page = CONTROLS_PAGE_BUTTONS_1;
  // The function waiting for a key, a controller button or an axis; -1 none.
  int keyFunction = -1;
  int buttonFunction = -1;
  int axisFunction = -1;
  // The keys and buttons down when the wait began, kept up to date as
  // they are released: only a press made during the wait binds.
  uint8_t keySnapshot[KEY_CODE_COUNT] = {};
  uint8_t buttonSnapshot[CONTROLLER_BUTTON_COUNT] = {};
  int playerChanged = 0;  // the control type changed: the others are told on closing
  SteeringGaugeValues gauge;  // both needles the input; the lock pi / 4
  int axisScroll = 0;     // first controller axis listed on "Axes / FF"
  // The profile's bytes as the choice rows edit them.
  int shiftType = 0;
  int autoGearShift = 0;
  int calibrationLocked = 0;  // CalibrationLocked, an int32
  char message[128] = {};
};

// Creates the screen (raw keys, no background picture), no waits, page 0,
// and gives it the focus. The caller makes it its child.
Screen* OpenControlsScreen(Screen* parent, int openedInRace);

// 1 for the codes a function can be bound to: 0..5 (the mouse buttons and
// wheel), Space, the digits, the letters and 256..261 (the arrows, Page Up
// and Page Down).
int IsAssignableKey(int code);
// The text a reserved key shows when it is pressed in a key wait (the
// in-game keys that cannot be bound), or null.
const char* ReservedKeyText(int code);
// The key column's name of a key code ("[none]" for -1); `buffer` holds
// at least 16 characters.
const char* KeyName(int code, char* buffer);

// The names shown of a control function and of an axis function.
const char* ControlFunctionName(int function);
const char* AxisFunctionName(int axis);

// The parts of the screen, each a step of its frame.
void AddControlsOptions(ControlsScreen* s);
void AddControlsPageTabs(ControlsScreen* s);
void AddControlsPage(ControlsScreen* s);
// The starts of the waits, as the page's cells call them.
void StartKeyWait(ControlsScreen* s, int function);
void StartButtonWait(ControlsScreen* s, int function);
void StartAxisWait(ControlsScreen* s, int axisFunction);
// Binds the controller axis (or -2 / -3 the mouse's) to the waiting axis
// function and takes it from the others.
void BindWaitingAxis(ControlsScreen* s, int axis);
// Makes an axis entry's range symmetric about its current value by
// shrinking the wider side.
void CentreAxisRange(int index);
// Releases and starts the controllers again after a setting they depend on
// changed.
void RestartControllers();

}  // namespace qov
