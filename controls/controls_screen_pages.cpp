// What the controls screen shows: the control type, the option rows, the
// page tabs and the pages (the bindings of the control functions, the axes
// with force feedback and calibration), and the keys that cannot be bound.
#include <cstdio>

#include "controls/control_functions.h"
#include "controls/controls_links.h"
#include "controls/controls_screen.h"
#include "controls/force_feedback.h"
#include "core/config.h"
#include "core/player_profile.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/option_rows.h"
#include "ui/text_table.h"

namespace qov {

namespace {

// The left half holds the tabs and the page, the right half the options
// and the help panel (on "Axes / FF" the axis functions instead). The
// left half starts right of the options screen's tab column; its places
// are given as on a half from -0.97 and squeezed into it (X).
constexpr float LEFT_X1 = -0.72f, LEFT_X2 = 0.05f;
constexpr float DESIGN_X1 = -0.97f;
// Scales by 0.77 / 1.02, about 0.755: -0.97 lands on -0.72, 0.05 stays where it is, and the key
// column's -0.48 becomes about -0.35. LEFT_X1 is already a place on the real half and must not go
// through X.
constexpr float X(float x) { return LEFT_X1 + (x - DESIGN_X1) * ((LEFT_X2 - LEFT_X1) / (LEFT_X2 - DESIGN_X1)); }
constexpr float RIGHT_X1 = 0.1f, RIGHT_X2 = 0.97f;
constexpr float TAB_Y1 = -0.8f, TAB_Y2 = -0.72f;
constexpr float PAGE_Y = -0.68f;
constexpr float ROW = 0.065f, ROW_HEIGHT = 0.058f;
constexpr float OPTION_Y = -0.8f, OPTION_ROW = 0.075f;
constexpr float HELP_Y = -0.12f, HELP_LINE = 0.045f;
// Also fixes what lies below the list: the mouse axes take the row after these nine, and the force
// feedback rows start one row further down.
constexpr int AXES_SHOWN = 9;
// Compared with PlayerProfile.shiftType, as SHIFTER is; both are positions in the SHIFTS names of
// AddWheelOptions, so the three must change together.
constexpr int FORCE_FEEDBACK_SHIFTER = 3;
constexpr int SHIFTER = 2;

// The option rows of the right half: label, value, no help buttons.
const RowLayout OPTION_LAYOUT = {RIGHT_X1, 0.52f, 0.53f, RIGHT_X2, RIGHT_X2, RIGHT_X2, 0.065f};

// The cast relies on `screen` being the first member of ControlsScreen, so it must stay first, and
// these callbacks may only be given to controls whose owner is that screen.
ControlsScreen* Of(Screen* owner) { return reinterpret_cast<ControlsScreen*>(owner); }
bool Wheel() { return ControlType != 0; }

void Label(float x1, float y, float x2, const char* text, Colour* colour) {
  AddControl(nullptr, x1, y, x2, y + ROW_HEIGHT, 0, text, 0, 0, ControlStyle::Label, colour, nullptr);
}

void Button(Screen* owner, float x1, float y, float x2, const char* text, int id, ControlCallback callback,
            Colour* colour) {
  AddControl(owner, x1, y, x2, y + ROW_HEIGHT, 0, text, id, 0, ControlStyle::Button, colour, callback);
}

// ---- The control type and the options ------------------------------------

void ChooseControlType(Screen* owner, ControlWord type, ControlWord) {
  ControlsScreen* s = Of(owner);
  // Choosing the type already in force must not restart the controllers or stop a replay
  // recording.
  if (ControlType == type.Int()) return;
  ControlType = type.Int();
  // Released for either choice, then started only for type 1, so mouse control runs without the
  // controllers.
  ReleaseDirectInput();
  if (ControlType == 1) InitDirectInput();
  if (ControlsAbove.stopReplayRecording) ControlsAbove.stopReplayRecording();
  // Only noted here; the other players are told once, when the screen closes, however often the
  // type was switched.
  s->playerChanged = 1;
  // The two types have different tabs, so the page shown may not exist under the new one.
  s->page = CONTROLS_PAGE_BUTTONS_1;
}

// The pedal axes changed: the controllers start again, and axes for the
// pedals take the pedal functions' buttons away.
void PedalChoiceChanged(Screen*, ControlWord, ControlWord) {
  RestartControllers();
  // The clutch and handbrake rows call this too, so any of the three choices clears both buttons
  // while DualAxis is 0 or 1. The keys bound to the two functions stay.
  if (DualAxis != 2) ControlButton[KAC_ACCEL] = ControlButton[KAC_BRAKE] = -1;
}

void ShiftTypeChanged(Screen* owner, ControlWord, ControlWord) {
  ControlsScreen* s = Of(owner);
  // The row edits the screen's int copy, while the profile holds a byte. AddControlsOptions
  // refills the copy from the profile each frame, so a choice not written back here would be lost.
  PlayerProfile.shiftType = static_cast<uint8_t>(s->shiftType);
  RestartControllers();
  s->playerChanged = 1;
}

void AutoGearChanged(Screen* owner, ControlWord, ControlWord) {
  PlayerProfile.autoGearShift = static_cast<uint8_t>(Of(owner)->autoGearShift);
}

void AddControlTypeChoice(ControlsScreen* s) {
  const char* names[2] = {TX_3a_mouse_kb, TX_3a_wheel_js};
  for (int i = 0; i < 2; i++) {
    float x1 = -0.4f + 0.32f * static_cast<float>(i);
    // Any non-zero ControlType counts as the second choice, as in Wheel(), so exactly one of the
    // two buttons is highlighted.
    bool current = (ControlType != 0 ? 1 : 0) == i;
    AddControl(&s->screen, x1, -0.97f, x1 + 0.3f, -0.87f, 0, names[i], i, 0, ControlStyle::Button,
               current ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected, ChooseControlType);
  }
}

// Each row adds OPTION_ROW to y before it is placed, so the eight rows run from -0.8 to -0.275 and
// end above the help panel at -0.12. A further row would leave only a hair's breadth there.
void AddWheelOptions(ControlsScreen* s) {
  // The order is the meaning of DualAxis: 0 one combined axis, 1 separate axes, 2 buttons.
  // AxisFunctionShown and PedalChoiceChanged test the same numbers.
  static const char** const PEDALS[3] = {&TX_3a_dc_combi, &TX_3a_dc_separ, &TX_3a_dc_butts};
  static const char** const SHIFTS[4] = {&TX_3a_shftauto, &TX_3a_shftsequ, &TX_3a_shftshft, &TX_3g_shftffjo};
  static const char** const AXIS_OR_BUTTON[2] = {&TX_3a_axb_axis, &TX_3a_axb_butt};
  Screen* o = &s->screen;
  float y = OPTION_Y;
  AddFloatRow(o, TX_3g_whe_turn, y, &WheelTurn, 180, 900, nullptr, nullptr);
  AddFloatRow(o, TX_3g_whe_comp, y += OPTION_ROW, &TurnCompensation, 0, 1, nullptr, nullptr);
  AddFloatRow(o, TX_3a_force_st, y += OPTION_ROW, &FfStrength, 0, 200, nullptr, nullptr);
  AddChoiceRow(o, TX_3a_thrbrkax, y += OPTION_ROW, &DualAxis, 3, PEDALS, PedalChoiceChanged, nullptr, 0);
  AddCycleRow(o, TX_3a_shifttyp, y += OPTION_ROW, &s->shiftType, 4, SHIFTS, ShiftTypeChanged, nullptr, 0);
  AddChoiceRow(o, TX_3a_clutchop, y += OPTION_ROW, &ButtonClutch, 2, AXIS_OR_BUTTON, PedalChoiceChanged, nullptr, 0);
  AddChoiceRow(o, TX_3a_handbrko, y += OPTION_ROW, &ButtonHandbrake, 2, AXIS_OR_BUTTON, PedalChoiceChanged, nullptr,
               0);
  AddFloatRow(o, TX_3a_thrbrkrv, y += OPTION_ROW, &CombinedNonLinear, 0, 1, nullptr, nullptr);
}

// The rows after the first three depend on SteerKb: 0 offers the mouse curve alone, 1 adds four
// keyboard rates, and 2 adds a limit multiplier as well, which makes eight rows, as many as the
// wheel options have.
void AddMouseOptions(ControlsScreen* s) {
  static const char** const STEERING[3] = {&TX_3e_kbt_mous, &TX_3e_kbt_nohe, &TX_3e_kbt_stab};
  Screen* o = &s->screen;
  float y = OPTION_Y;
  AddFloatRow(o, TX_3a_btnratev, y, &ThrBrkRate, 2, 6, nullptr, nullptr);
  AddCycleRow(o, TX_3a_kbsteero, y += OPTION_ROW, &SteerKb, 3, STEERING, nullptr, nullptr, 0);
  AddChoiceRow(o, TX_3a_autogear, y += OPTION_ROW, &s->autoGearShift, 2, NoYesNames, AutoGearChanged, nullptr, 0);
  if (SteerKb != 0) {
    AddFloatRow(o, TX_3a_strratev, y += OPTION_ROW, &KbSteerRate, 0, 1, nullptr, nullptr);
    AddFloatRow(o, TX_3e_retratev, y += OPTION_ROW, &KbReturnRate, 0, 1, nullptr, nullptr);
    AddFloatRow(o, TX_3e_strfastv, y += OPTION_ROW, &KbFastMul, 1, 3, nullptr, nullptr);
    AddFloatRow(o, TX_3e_strslowv, y += OPTION_ROW, &KbSlowMul, 0, 1, nullptr, nullptr);
    if (SteerKb == 2) AddFloatRow(o, TX_3a_lmtmultv, y += OPTION_ROW, &KbLimitMul, 0.4f, 1.2f, nullptr, nullptr);
  } else {
    AddFloatRow(o, TX_3a_crrdcval, y += OPTION_ROW, &MouseNonLinear, 0, 1, nullptr, nullptr);
  }
}

// ---- The pages of bindings -----------------------------------------------

void KeyCellClicked(Screen* owner, ControlWord function, ControlWord) { StartKeyWait(Of(owner), function.Int()); }
void ButtonCellClicked(Screen* owner, ControlWord function, ControlWord) {
  StartButtonWait(Of(owner), function.Int());
}

// The key and button names shown this frame: texts must live until the
// frame is drawn.
char keyTexts[CONTROL_FUNCTION_COUNT][16];
char buttonTexts[CONTROL_FUNCTION_COUNT][16];

// A negative number means no button is bound. Numbers run across all controllers, 48 to a slot, so
// 50 is the third button of slot 1 (48 + 2).
const char* ButtonName(int button, char* buffer) {
  if (button < 0) return TX_3a_oht_none;
  snprintf(buffer, 16, TX_3a_butt_num, button);
  return buffer;
}

// The function number travels as the control's id and comes back as the first word of the click
// callback, which starts the wait for that function. The cell being waited on is drawn in the
// selected colour.
void AddFunctionRow(ControlsScreen* s, int f, float y) {
  Screen* o = &s->screen;
  Label(LEFT_X1, y, X(-0.5f), ControlFunctionName(f), &InterfaceColours.textUnselected);
  Colour* key = s->keyFunction == f ? &InterfaceColours.textSelected : &InterfaceColours.bigText;
  Button(o, X(-0.48f), y, X(-0.2f), KeyName(ControlKey[f], keyTexts[f]), f, KeyCellClicked, key);
  // Mouse and keyboard control has no button column; a binding held in ControlButton is kept but
  // not shown.
  if (!Wheel()) return;
  Colour* button = s->buttonFunction == f ? &InterfaceColours.textSelected : &InterfaceColours.bigText;
  Button(o, X(-0.18f), y, LEFT_X2, ButtonName(ControlButton[f], buttonTexts[f]), f, ButtonCellClicked, button);
}

// Both ends are included. y is left one row below the last function, so a second call on the same
// page carries on without a gap.
void AddFunctionRows(ControlsScreen* s, int first, int last, float* y) {
  for (int f = first; f <= last; f++, *y += ROW) AddFunctionRow(s, f, *y);
}

void AddBindingsPage(ControlsScreen* s) {
  Label(X(-0.48f), PAGE_Y, X(-0.2f), TX_3a_heyb_hdr, &InterfaceColours.titleGrey);
  if (Wheel()) Label(X(-0.18f), PAGE_Y, LEFT_X2, TX_3a_whbt_hdr, &InterfaceColours.titleGrey);
  float y = PAGE_Y + ROW;
  // The ranges walk consecutive function numbers, so the order of the KAC values decides what each
  // page lists: a value inserted inside a range appears on that page by itself, one added outside
  // them appears nowhere.
  switch (s->page) {
    case CONTROLS_PAGE_BUTTONS_1:
      // The keyboard steering functions serve keyboard steering alone.
      if (!Wheel() && SteerKb != 0) AddFunctionRows(s, KAC_KBS_L, KAC_KBS_SLOW, &y);
      AddFunctionRows(s, KAC_ACCEL, KAC_RIGHT, &y);
      break;
    case CONTROLS_PAGE_BUTTONS_2:
      AddFunctionRows(s, KAC_REAR, KAC_ZOOM_OUT, &y);
      if (Wheel()) AddFunctionRows(s, KAC_CTRL_F9, KAC_CTRL_F12, &y);
      break;
    // Only the shifter page gets here, since AddControlsPage handles the axes page itself.
    default: AddFunctionRows(s, KAC_REVERSE, KAC_G7, &y); break;
  }
}

// The keys that cannot be bound, and the Shift shortcuts.
void AddHelpPanel() {
  // The same texts in the same order as RESERVED_KEYS in controls_screen.cpp. This list only shows
  // them; that table is what refuses the keys, so a change to one needs the same change in the
  // other.
  static const char** const RESERVED[] = {
      &TX_3a_rswtch_r, &TX_3a_rssave_r, &TX_3a_rsless_f, &TX_3a_rsmore_f, &TX_3a_rstab_ne, &TX_3a_rshome_o, &TX_3a_rstalk_t,
      &TX_3a_rspausep, &TX_3a_rshistor, &TX_3a_rsview_v, &TX_3a_rsforces, &TX_3a_rsnamesn, &TX_3g_rsigniti,
  };
  static const char** const SHIFTED[] = {
      &TX_3a_shchhorn, &TX_3a_shrescon, &TX_3a_shressnd, &TX_3a_shsoundo, &TX_3a_shmirmod, &TX_3a_shuservw,
      &TX_3a_shskiptn, &TX_3b_shdriver, &TX_3b_shslowrp, &TX_3b_shfastrp, &TX_3a_shwindow,
  };
  // Stacks a heading and its lines at HELP_LINE steps. Thirteen reserved keys below a heading at
  // -0.12 put the last line at 0.465. The controls have no owner or callback, so they are text
  // only.
  auto column = [](float x1, float x2, const char* heading, const char** const* texts, int count) {
    float y = HELP_Y;
    AddControl(nullptr, x1, y, x2, y + HELP_LINE, 0, heading, 0, 0, ControlStyle::Label, &InterfaceColours.titleGrey,
               nullptr);
    for (int i = 0; i < count; i++) {
      y += HELP_LINE;
      AddControl(nullptr, x1, y, x2, y + HELP_LINE, 0, *texts[i], 0, 0, ControlStyle::Label,
                 &InterfaceColours.textUnselected, nullptr);
    }
  };
  column(RIGHT_X1, 0.5f, TX_3a_reskeysh, RESERVED, sizeof RESERVED / sizeof RESERVED[0]);
  column(0.52f, RIGHT_X2, TX_3a_shftplus, SHIFTED, sizeof SHIFTED / sizeof SHIFTED[0]);
}

// ---- "Axes / FF" ---------------------------------------------------------

char axisNumbers[AXIS_ENTRY_COUNT][16];
// One buffer for each axis function, since all shown bindings are on the screen at once and their
// texts are read when the frame is drawn.
char bindingTexts[AXIS_COUNT][16];
char forceDeviceText[2][16];

// Indexed by AxisEntry::kind, so the names must keep the device layer's axis order: three axes,
// their three rotations, two sliders. A kind outside the table shows as empty text.
const char* AxisKindName(int kind) {
  static const char** const KINDS[JOYSTICK_AXES] = {&TX_3d_aa_xaxis, &TX_3d_aa_yaxis, &TX_3d_aa_zaxis,
                                                   &TX_3d_aarxaxis, &TX_3d_aaryaxis, &TX_3d_aarzaxis,
                                                   &TX_3d_aaslidr1, &TX_3d_aaslidr2};
  return kind >= 0 && kind < JOYSTICK_AXES ? *KINDS[kind] : "";
}

const char* AxisBindingName(int axis, char* buffer) {
  // The mouse axes are negative too, so they must be tested before the general "none" case below.
  if (axis == -3) return TX_3d_aamousex;
  if (axis == -2) return TX_3d_aamousey;
  if (axis < 0) return TX_3a_smalnone;
  snprintf(buffer, 16, TX_3a_axis_num, axis);
  return buffer;
}

// Does nothing unless an axis wait is running, because BindWaitingAxis returns at once without
// one. The click gets through during such a wait since the screen holds the mouse back only in key
// and button waits.
void AxisClicked(Screen* owner, ControlWord axis, ControlWord) { BindWaitingAxis(Of(owner), axis.Int()); }
void CentreClicked(Screen*, ControlWord axis, ControlWord) { CentreAxisRange(axis.Int()); }
void AxisFunctionClicked(Screen* owner, ControlWord axis, ControlWord) { StartAxisWait(Of(owner), axis.Int()); }
// Flips between 0 and 1, the two states the button's text distinguishes.
void InvertClicked(Screen*, ControlWord axis, ControlWord) { AxisInvert[axis.Int()] ^= 1; }

// One controller axis: its number (a click binds it during an axis wait),
// its kind, the centring button and a bar of its raw value.
void AddAxisRow(ControlsScreen* s, int index, float y) {
  Screen* o = &s->screen;
  const AxisEntry& e = AxisEntries[index];
  // During an axis wait every axis number lights up, to show that a click on any of them will bind
  // it.
  Colour* colour = s->axisFunction >= 0 ? &InterfaceColours.textSelected : &InterfaceColours.bigText;
  snprintf(axisNumbers[index], sizeof axisNumbers[index], TX_3a_axis_num, index);
  Button(o, LEFT_X1, y, X(-0.74f), axisNumbers[index], index, AxisClicked, colour);
  Label(X(-0.73f), y, X(-0.49f), AxisKindName(e.kind), &InterfaceColours.textUnselected);
  AddControlRaw(o, X(-0.48f), y, X(-0.42f), y + ROW_HEIGHT, 0, "C", index, 0, ControlStyle::Button,
                &InterfaceColours.bigText, CentreClicked);
  float x1 = X(-0.4f), x2 = LEFT_X2 - 0.06f, mid = (x1 + x2) / 2;
  AddControl(nullptr, x1, y + 0.01f, x2, y + ROW_HEIGHT - 0.01f, 0xC0303030u, 0, 0, 0, ControlStyle::FlatRect,
             nullptr, nullptr);
  // The bar grows from the middle: zero gives mid, half the range to the right gives a point
  // halfway between mid and x2, and a negative value goes left. It shows the raw value, not one
  // scaled to the learned range.
  float x = mid + (x2 - x1) / 2 * static_cast<float>(e.value) / JOYSTICK_AXIS_RANGE;
  // Puts the ends in left-to-right order for the rectangle; the 0.004 added to the right end below
  // keeps a thin mark visible when the value is 0.
  float a = x < mid ? x : mid, b = x < mid ? mid : x;
  // An axis of a controller that was pulled out keeps its entry and its row, and its bar is greyed
  // instead.
  bool live = IsAxisLive(index);
  AddControl(nullptr, a, y + 0.01f, b + 0.004f, y + ROW_HEIGHT - 0.01f, live ? 0xFFE0E0E0u : 0xFF606060u, 0, 0, 0,
             ControlStyle::FlatRect, nullptr, nullptr);
}

void AddAxisList(ControlsScreen* s) {
  Label(LEFT_X1, PAGE_Y, X(-0.4f), TX_3a_availaxs, &InterfaceColours.titleGrey);
  // The furthest scroll that still fills the list: 12 axes give 3, showing entries 3 to 11, and
  // nine or fewer give 0. The position is clamped every frame because a restart of the controllers
  // can leave fewer entries.
  int last = AxisEntryCount - AXES_SHOWN > 0 ? AxisEntryCount - AXES_SHOWN : 0;
  if (s->axisScroll > last) s->axisScroll = last;
  if (s->axisScroll < 0) s->axisScroll = 0;
  float y = PAGE_Y + ROW;
  for (int i = s->axisScroll; i < AxisEntryCount && i < s->axisScroll + AXES_SHOWN; i++, y += ROW) AddAxisRow(s, i, y);
  if (AxisEntryCount > AXES_SHOWN) {
    AddScrollBar(&s->screen, LEFT_X1, LEFT_X2 - 0.04f, PAGE_Y + ROW, LEFT_X2, PAGE_Y + ROW * (AXES_SHOWN + 1),
                 &s->axisScroll, AXES_SHOWN, AxisEntryCount);
  }
  // Back to a fixed place below the nine rows, so the mouse axes do not move with the number of
  // controller axes.
  y = PAGE_Y + ROW * (AXES_SHOWN + 1);
  Colour* colour = s->axisFunction >= 0 ? &InterfaceColours.textSelected : &InterfaceColours.bigText;
  Button(&s->screen, LEFT_X1, y, X(-0.6f), TX_3d_aamousex, -3, AxisClicked, colour);
  Button(&s->screen, X(-0.58f), y, X(-0.21f), TX_3d_aamousey, -2, AxisClicked, colour);
}

// The axis functions the pedal and shift settings use.
bool AxisFunctionShown(int axis) {
  switch (axis) {
    case AXIS_COMBINED: return DualAxis == 0;
    case AXIS_THROTTLE:
    case AXIS_BRAKE: return DualAxis == 1;
    case AXIS_SHIFT_X:
    case AXIS_SHIFT_Y: return PlayerProfile.shiftType == FORCE_FEEDBACK_SHIFTER;
    default: return true;
  }
}

void AddAxisFunctions(ControlsScreen* s) {
  Screen* o = &s->screen;
  // Starts where the help panel would, which this page does not show.
  float y = HELP_Y;
  for (int a = 0; a < AXIS_COUNT; a++) {
    if (!AxisFunctionShown(a)) continue;
    Colour* colour = s->axisFunction == a ? &InterfaceColours.textSelected : &InterfaceColours.bigText;
    Button(o, RIGHT_X1, y, 0.46f, AxisFunctionName(a), a, AxisFunctionClicked, colour);
    Label(0.48f, y, 0.72f, AxisBindingName(AxisBinding[a], bindingTexts[a]), &InterfaceColours.textUnselected);
    Button(o, 0.74f, y, RIGHT_X2, AxisInvert[a] ? TX_3a_invert_1 : TX_3a_invert_0, a, InvertClicked,
           &InterfaceColours.textUnselected);
    // Reached only for functions that are shown, so hidden ones leave no empty row.
    y += ROW;
  }
}

void ForceFeedbackChanged(Screen*, ControlWord, ControlWord) { SetUpForceFeedback(); }

// The next force-feedback device, round the devices found.
void NextForceDevice(Screen*, ControlWord which, ControlWord) {
  // The id given to the button picks the setting: 0 for the main device, 1 for the shifter's.
  int& setting = which.Int() == 0 ? FfDevice : FfShiftDevice;
  // At least 1, so that the remainder below never divides by zero. With three devices 2 steps
  // round to 0; with none the setting comes to 0.
  int count = ForceDeviceCount > 0 ? ForceDeviceCount : 1;
  setting = (setting + 1) % count;
  SetUpForceFeedback();
}

void LockChanged(Screen* owner, ControlWord, ControlWord) {
  CalibrationLocked = Of(owner)->calibrationLocked;
  // Must come before the save: SaveCalibration leaves the file alone until ranges were loaded or a
  // change was noted.
  NoteCalibrationChanged();
  SaveCalibration();
}

void Recalibrate(Screen*, ControlWord, ControlWord) {
  // The lock has to go first, as it would freeze the emptied ranges and the axes could not learn
  // new ones. Nothing is saved here; the file is written when the screen closes, unless it was
  // opened in a race.
  CalibrationLocked = 0;
  ResetAxisCalibration();
  NoteCalibrationChanged();
}

void DeadZoneChanged(Screen*, ControlWord, ControlWord) { RestartControllers(); }

void AddForceAndCalibration(ControlsScreen* s) {
  Screen* o = &s->screen;
  // Refilled each frame and brought to 0 or 1, because the row uses it as an index into two names.
  // LockChanged writes the choice back.
  s->calibrationLocked = CalibrationLocked ? 1 : 0;
  // Replaces the shared layout that AddControlsOptions set for the right half, so these rows fall
  // in the left one. It is not put back: any option row added after this in the same frame would
  // land here, and the next frame sets it anew.
  CurrentRowLayout = RowLayout{LEFT_X1, X(-0.45f), X(-0.44f), LEFT_X2, LEFT_X2, LEFT_X2, ROW_HEIGHT};
  float y = PAGE_Y + ROW * (AXES_SHOWN + 2) + 0.02f;
  AddChoiceRow(o, TX_3a_frcfdbak, y, &UseFf, 2, NoYesNames, ForceFeedbackChanged, nullptr, 0);
  y += ROW;
  Label(LEFT_X1, y, X(-0.45f), TX_3a_ffdevice, &InterfaceColours.textUnselected);
  snprintf(forceDeviceText[0], sizeof forceDeviceText[0], "%d", FfDevice);
  AddControlRaw(o, X(-0.44f), y, LEFT_X2, y + ROW_HEIGHT, 0, forceDeviceText[0], 0, 0, ControlStyle::Button,
                &InterfaceColours.bigText, NextForceDevice);
  // The second device row appears only with the force feedback shifter and pushes the calibration
  // rows down by one.
  if (PlayerProfile.shiftType == FORCE_FEEDBACK_SHIFTER) {
    y += ROW;
    Label(LEFT_X1, y, X(-0.45f), TX_3g_ffshiftd, &InterfaceColours.textUnselected);
    snprintf(forceDeviceText[1], sizeof forceDeviceText[1], "%d", FfShiftDevice);
    AddControlRaw(o, X(-0.44f), y, LEFT_X2, y + ROW_HEIGHT, 0, forceDeviceText[1], 1, 0, ControlStyle::Button,
                  &InterfaceColours.bigText, NextForceDevice);
  }
  y += ROW;
  AddChoiceRow(o, TX_3a_caliblok, y, &s->calibrationLocked, 2, NoYesNames, LockChanged, nullptr, 0);
  y += ROW;
  Button(o, LEFT_X1, y, X(-0.45f), TX_3a_recaliba, 0, Recalibrate, &InterfaceColours.bigText);
  y += ROW;
  AddChoiceRow(o, TX_3a_removedz, y, &DeadZoneOff, 2, NoYesNames, DeadZoneChanged, nullptr, 0);
}

void TabClicked(Screen* owner, ControlWord page, ControlWord) { Of(owner)->page = page.Int(); }

}  // namespace

// Comes first in the frame's three steps: it sets the row layout and refills the copies of the
// profile's bytes that the rows edit, so a profile changed elsewhere shows at once.
void AddControlsOptions(ControlsScreen* s) {
  SetScreenTitle(TX_3a_tit_cont, -1, -0.45f, 0);
  AddControlTypeChoice(s);
  s->shiftType = PlayerProfile.shiftType;
  s->autoGearShift = PlayerProfile.autoGearShift;
  CurrentRowLayout = OPTION_LAYOUT;
  if (Wheel()) {
    AddWheelOptions(s);
  } else {
    AddMouseOptions(s);
  }
}

void AddControlsPageTabs(ControlsScreen* s) {
  static const char** const NAMES[4] = {&TX_3a_msbutt_1, &TX_3a_mdbutt_2, &TX_3a_mdaxesff, &TX_3a_mdshiftr};
  // Mouse control has the two button pages, a wheel adds the axes, and the shifter page appears
  // only for shift type SHIFTER. The tabs are numbered as the ControlsPage values, so pages can
  // only be left off at the end.
  int pages = !Wheel() ? 2 : PlayerProfile.shiftType == SHIFTER ? 4 : 3;
  // Must run before AddControlsPage. With the shifter page (3) open, a change to another shift
  // type leaves three pages, and the screen falls back to page 0 instead of showing a page without
  // a tab.
  if (s->page >= pages) s->page = CONTROLS_PAGE_BUTTONS_1;
  for (int p = 0; p < pages; p++) {
    float x1 = X(DESIGN_X1 + 0.255f * static_cast<float>(p));
    AddControl(&s->screen, x1, TAB_Y1, X(DESIGN_X1 + 0.255f * static_cast<float>(p) + 0.245f), TAB_Y2, 0, *NAMES[p], p, 0, ControlStyle::Button,
               p == s->page ? &InterfaceColours.textSelected : &InterfaceColours.bigText, TabClicked);
  }
}

void AddControlsPage(ControlsScreen* s) {
  // This page uses the right half's lower part for the axis functions, so the help panel is left
  // out. The force and calibration rows come after the list, whose height they count on.
  if (s->page == CONTROLS_PAGE_AXES) {
    AddAxisList(s);
    AddForceAndCalibration(s);
    AddAxisFunctions(s);
    return;
  }
  AddBindingsPage(s);
  AddHelpPanel();
}

}  // namespace qov
