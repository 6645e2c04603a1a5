#include "controls/controls_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/control_functions.h"
#include "controls/controls_links.h"
#include "core/config.h"
#include "core/display.h"
#include "core/player_profile.h"
#include "core/sample_numbers.h"
#include "graphics/gfx_services.h"
#include "platform/events.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/interface_sound.h"
#include "ui/popups.h"
#include "ui/text_table.h"

namespace qov {

namespace {

constexpr int KEY_ESCAPE = 27;
// Pedal bars drawn over the race are smaller.
constexpr float IN_RACE_BAR_SCALE = 0.75f;
// The gauges stand low on the page, below its lists: the pedal bars in the
// lower right corner, the steering arc's top 0.86 down (the race's arc
// lies 1.076 higher).
constexpr float PEDAL_BARS_RIGHT = 0.95f;
constexpr float GAUGES_BOTTOM = 0.95f;
constexpr float GAUGE_HEIGHT = 1.076f;

// The in-game keys that cannot be bound, with the text each shows.
struct ReservedKey {
  int code;
  const char* const* text;
};
const ReservedKey RESERVED_KEYS[] = {
    {'1', &TX_3a_rswtch_r}, {'2', &TX_3a_rssave_r},  {VK_OEM_COMMA, &TX_3a_rsless_f}, {VK_OEM_PERIOD, &TX_3a_rsmore_f},
    {VK_TAB, &TX_3a_rstab_ne}, {VK_HOME, &TX_3a_rshome_o}, {'T', &TX_3a_rstalk_t}, {'P', &TX_3a_rspausep},
    {'H', &TX_3a_rshistor}, {'V', &TX_3a_rsview_v},  {'F', &TX_3a_rsforces},      {'N', &TX_3a_rsnamesn},
    {'I', &TX_3g_rsigniti},
};

bool WaitingForKeyOrButton(const ControlsScreen* s) { return s->keyFunction >= 0 || s->buttonFunction >= 0; }
bool Waiting(const ControlsScreen* s) { return WaitingForKeyOrButton(s) || s->axisFunction >= 0; }

void EndWaits(ControlsScreen* s) { s->keyFunction = s->buttonFunction = s->axisFunction = -1; }

}  // namespace

const char* ControlFunctionName(int function) {
  static const char* const* const NAMES[CONTROL_FUNCTION_COUNT] = {
      &TX_3a_kasteerl, &TX_3a_kasteerr, &TX_3e_kasteerl, &TX_3e_kasteerr, &TX_3a_kaaccelk, &TX_3a_kabrakek,
      &TX_3a_kashiftu, &TX_3a_kashiftd, &TX_3a_kaclutch, &TX_3a_kahandbr, &TX_3a_kaleftvw, &TX_3a_karghtvw,
      &TX_3a_karearvw, &TX_3a_kahornkk, &TX_3a_kaflashk, &TX_3a_karesetk, &TX_3g_kapitspd, &TX_3a_kazoom_i,
      &TX_3a_kazoom_o, &TX_3a_karevers, &TX_3a_kafirstk, &TX_3a_kasecond, &TX_3a_kathirdk, &TX_3a_kafourth,
      &TX_3a_kafifthk, &TX_3a_kasixthk, &TX_3a_kasevent, &TX_3a_kactrf09, &TX_3a_kactrf10, &TX_3a_kactrf11,
      &TX_3a_kactrf12,
  };
  return function >= 0 && function < CONTROL_FUNCTION_COUNT ? *NAMES[function] : "";
}

const char* AxisFunctionName(int axis) {
  static const char* const* const NAMES[AXIS_COUNT] = {
      &TX_3a_aasteera, &TX_3a_aacombin, &TX_3a_aathrott, &TX_3a_aabrakea, &TX_3a_aalookhe, &TX_3a_aalookpi,
      &TX_3a_aalookro, &TX_3a_aaclutch, &TX_3a_aahandbr, &TX_3g_aashiftx, &TX_3g_aashifty,
  };
  return axis >= 0 && axis < AXIS_COUNT ? *NAMES[axis] : "";
}

namespace {

// A key or button bound to one function is taken from every other.
void BindKey(int function, int code) {
  for (int f = 0; f < CONTROL_FUNCTION_COUNT; f++) {
    if (ControlKey[f] == code) ControlKey[f] = -1;
  }
  ControlKey[function] = code;
}

void BindButton(int function, int button) {
  for (int f = 0; f < CONTROL_FUNCTION_COUNT; f++) {
    if (ControlButton[f] == button) ControlButton[f] = -1;
  }
  ControlButton[function] = button;
  // A button just bound to a message function must not send its message
  // while it is still held.
  HoldMessageButtons();
}

// The next entry from `from` on that went down since the snapshot, or -1;
// entries let go on the way are noted, so that only a press made during
// the wait counts, not the release of one held when it began.
int NextPress(const uint8_t* now, uint8_t* snapshot, int count, int from) {
  for (int i = from; i < count; i++) {
    uint8_t down = now[i] ? 1 : 0;
    if (down == snapshot[i]) continue;
    snapshot[i] = down;
    if (down) return i;
  }
  return -1;
}

// In a key wait, the first key pressed since the wait began decides; one that can
// neither be bound nor is reserved is passed over.
void ReadKeyWait(ControlsScreen* s) {
  for (int code = NextPress(KeyDown, s->keySnapshot, KEY_CODE_COUNT, 0); code >= 0 && s->keyFunction >= 0;
       code = NextPress(KeyDown, s->keySnapshot, KEY_CODE_COUNT, code + 1)) {
    if (const char* reserved = ReservedKeyText(code)) {
      s->keyFunction = -1;
      ShowMessageBox(&s->screen, reserved);
    } else if (IsAssignableKey(code)) {
      BindKey(s->keyFunction, code);
      s->keyFunction = -1;
    }
  }
}

// In a button wait, the first controller button pressed since the wait began.
void ReadButtonWait(ControlsScreen* s) {
  int button = NextPress(ControllerButtons, s->buttonSnapshot, CONTROLLER_BUTTON_COUNT, 0);
  if (button < 0) return;
  BindButton(s->buttonFunction, button);
  s->buttonFunction = -1;
}

// Delete during a wait: the function loses what the wait would have bound.
void RemoveWaitingBinding(ControlsScreen* s) {
  if (s->keyFunction >= 0) ControlKey[s->keyFunction] = -1;
  if (s->buttonFunction >= 0) ControlButton[s->buttonFunction] = -1;
  if (s->axisFunction >= 0) AxisBinding[s->axisFunction] = -1;
  EndWaits(s);
}

// The steering as the gauge shows it: the angle the car would take from
// it, positive to the left, as the race's gauge shows the car's own. The
// mouse's offset from the middle is to the right, so it is turned round:
// the needle goes the way the mouse and the wheel go.
float GaugeValue() {
  if (ControlType != 0) return -ControllerInputs.steer;
  if (DisplayWidth <= 0) return 0;
  float half = static_cast<float>(DisplayWidth) * 0.5f;
  float v = (static_cast<float>(Mouse.x) - half) / half;
  float k = MouseNonLinear;
  return -(k != 0 ? k * v * v * v + (1 - k) * v : v);
}

void AddWaitText(ControlsScreen* s) {
  if (s->axisFunction >= 0) {
    snprintf(s->message, sizeof s->message, TX_3a_selaxfrx, AxisFunctionName(s->axisFunction));
  } else {
    bool key = s->keyFunction >= 0;
    snprintf(s->message, sizeof s->message, TX_3a_prsxforx, key ? TX_3a_smallkey : TX_3a_smallbut,
             ControlFunctionName(key ? s->keyFunction : s->buttonFunction));
  }
  // Under the page, right of the OK button that the options screen puts
  // at the bottom left.
  AddControl(nullptr, -0.72f, 0.86f, 0.85f, 0.93f, 0, s->message, 0, 0, ControlStyle::Label,
             &InterfaceColours.textSelected, nullptr);
}

// The pedals as the car would get them.
void AddPedalBars(ControlsScreen* s) {
  const ControllerInputValues& in = ControllerInputs;
  float throttle = DualAxis == 2 ? static_cast<float>(IsControlDown(KAC_ACCEL, 1)) : in.throttle;
  float brake = DualAxis == 2 ? static_cast<float>(IsControlDown(KAC_BRAKE, 1)) : in.brake;
  float clutch = ButtonClutch ? static_cast<float>(IsControlDown(KAC_CLUTCH, 1)) : in.clutch;
  float handbrake = ButtonHandbrake ? static_cast<float>(IsControlDown(KAC_HANDBRAKE, 1)) : in.handbrake;
  DrawPedalBars(handbrake, clutch, brake, throttle, PEDAL_BARS_RIGHT, GAUGES_BOTTOM,
                s->openedInRace ? IN_RACE_BAR_SCALE : 1.0f);
}

Screen* CloseControlsScreen(ControlsScreen* s) {
  if (s->playerChanged && ControlsAbove.sendLocalPlayerInfo) ControlsAbove.sendLocalPlayerInfo();
  if (!s->openedInRace) {
    if (ControlsAbove.saveAllSettings) ControlsAbove.saveAllSettings();
    SaveCalibration();
  }
  delete s;
  return nullptr;
}

Screen* UpdateControlsScreen(Screen* screen) {
  auto* s = reinterpret_cast<ControlsScreen*>(screen);
  if (!screen->alive) return CloseControlsScreen(s);
  Screen::RunChild(screen);
  s->gauge.inputAngle = s->gauge.wheelAngle = GaugeValue() * s->gauge.maximumAngle;
  if (!Waiting(s)) {
    if (TopBackgroundMode() == 0) DrawSteeringGauge(s->gauge, GAUGE_HEIGHT);
  } else {
    AddWaitText(s);
  }
  AddControlsOptions(s);
  AddControlsPageTabs(s);
  AddControlsPage(s);
  if (s->keyFunction >= 0) ReadKeyWait(s);
  if (s->buttonFunction >= 0) ReadButtonWait(s);
  if (ControlType != 0 && TopBackgroundMode() == 0) AddPedalBars(s);
  return screen;
}

int ControlsScreenEvent(Screen* screen, int type, void* data) {
  auto* s = reinterpret_cast<ControlsScreen*>(screen);
  if (type == SCREEN_EVENT_KEY) {
    int code = *static_cast<int*>(data);
    if (Waiting(s)) {
      // Other keys are read by the frame from the key table.
      if (code == KEY_ESCAPE) EndWaits(s);
      if (code == KEY_NAV_DELETE) RemoveWaitingBinding(s);
      return 0;
    }
    if (!s->openedInRace) Screen::DefaultEvent(screen, type, data);
    return 0;
  }
  if (type == SCREEN_EVENT_MOUSE && !WaitingForKeyOrButton(s)) HandleControlMouse(screen, static_cast<MouseEvent*>(data));
  return 0;
}

}  // namespace

Screen* OpenControlsScreen(Screen* parent, int openedInRace) {
  auto* s = new ControlsScreen();
  Screen::Init(&s->screen, parent, UpdateControlsScreen, ControlsScreenEvent, nullptr, 1);
  s->openedInRace = openedInRace;
  SetFocusScreen(&s->screen);
  return &s->screen;
}

int IsAssignableKey(int code) {
  if (code >= 0 && code <= 5) return 1;
  if (code == ' ' || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return 1;
  return code >= KEY_NAV_UP && code <= KEY_NAV_PAGE_DOWN ? 1 : 0;
}

const char* ReservedKeyText(int code) {
  for (const ReservedKey& r : RESERVED_KEYS) {
    if (r.code == code) return *r.text;
  }
  return nullptr;
}

const char* KeyName(int code, char* buffer) {
  switch (code) {
    case -1: return TX_3a_oht_none;
    case 0: return TX_3a_ass_zero;
    case 1: return TX_3a_ass_mlft;
    case 2: return TX_3a_ass_mrgt;
    case 3: return TX_3a_ass_mmid;
    case 4: return TX_3a_ass_whup;
    case 5: return TX_3a_ass_whdn;
    case ' ': return TX_3a_ass_spac;
    case KEY_NAV_UP: return TX_3a_ass_upar;
    case KEY_NAV_DOWN: return TX_3a_ass_dnar;
    case KEY_NAV_RIGHT: return TX_3a_ass_rtar;
    case KEY_NAV_LEFT: return TX_3a_ass_ltar;
    case KEY_NAV_PAGE_UP: return TX_3a_ass_pgup;
    case KEY_NAV_PAGE_DOWN: return TX_3a_ass_pgdn;
    default: break;
  }
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) {
    buffer[0] = static_cast<char>(code);
    buffer[1] = 0;
  } else {
    // A code cfg.txt holds that no key of this screen binds.
    snprintf(buffer, 16, "%d", code);
  }
  return buffer;
}

void StartKeyWait(ControlsScreen* s, int function) {
  EndWaits(s);
  s->keyFunction = function;
  for (int c = 0; c < KEY_CODE_COUNT; c++) s->keySnapshot[c] = KeyDown[c] ? 1 : 0;
  PlayInterfaceSound(SAMPLE_SYS_MESSAGE, 0.5f, 0.5f);
}

void StartButtonWait(ControlsScreen* s, int function) {
  EndWaits(s);
  s->buttonFunction = function;
  for (int b = 0; b < CONTROLLER_BUTTON_COUNT; b++) s->buttonSnapshot[b] = ControllerButtons[b] ? 1 : 0;
  PlayInterfaceSound(SAMPLE_SYS_MESSAGE, 0.5f, 0.5f);
}

void StartAxisWait(ControlsScreen* s, int axisFunction) {
  EndWaits(s);
  s->axisFunction = axisFunction;
  PlayInterfaceSound(SAMPLE_SYS_MESSAGE, 0.5f, 0.5f);
}

void BindWaitingAxis(ControlsScreen* s, int axis) {
  if (s->axisFunction < 0) return;
  for (int a = 0; a < AXIS_COUNT; a++) {
    if (AxisBinding[a] == axis) AxisBinding[a] = -1;
  }
  AxisBinding[s->axisFunction] = axis;
  s->axisFunction = -1;
}

void CentreAxisRange(int index) {
  if (index < 0 || index >= AxisEntryCount) return;
  AxisEntry& e = AxisEntries[index];
  if (e.highest < e.lowest) return;
  int half = std::min(e.value - e.lowest, e.highest - e.value);
  if (half < 0) return;
  e.lowest = static_cast<int16_t>(e.value - half);
  e.highest = static_cast<int16_t>(e.value + half);
  NoteCalibrationChanged();
}

void RestartControllers() {
  ReleaseDirectInput();
  InitDirectInput();
}

}  // namespace qov
