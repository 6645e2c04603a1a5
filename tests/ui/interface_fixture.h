// What the control list, popup and option row tests share: an 800 x 600
// display with graphics, an empty control list, closed popups, a screen that
// owns the controls, mouse events at screen-unit positions, and records of
// the callbacks and sounds.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/device_caps.h"
#include "core/display.h"
#include "core/input_state.h"
#include "core/start_options.h"
#include "platform/clock.h"
#include "sound/sound_services.h"
#include "tests/support/temp_dir.h"
#include "ui/controls.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/screen.h"

namespace qov::testing {

struct CallbackCall {
  Screen* owner;
  ControlWord a, b;
};
inline std::vector<CallbackCall> Calls;
inline void RecordCall(Screen* owner, ControlWord a, ControlWord b) { Calls.push_back({owner, a, b}); }
inline std::vector<CallbackCall> AfterCalls;
inline void RecordAfter(Screen* owner, ControlWord a, ControlWord b) { AfterCalls.push_back({owner, a, b}); }

struct PlayedSound {
  int sample;
  float left, right;
};
inline std::vector<PlayedSound> Sounds;
inline void RecordSound(int sample, float left, float right) {
  Sounds.push_back({sample, left, right});
  StartEffectVoice(sample, left, right);
}

inline Screen* KeepFrame(Screen* s) { return s->alive ? s : nullptr; }

// Mouse events go to the controls.
inline int ControlsEvent(Screen* s, int type, void* data) {
  if (type == SCREEN_EVENT_MOUSE) HandleControlMouse(s, static_cast<MouseEvent*>(data));
  return 0;
}

class InterfaceTest : public InTempDir {
 protected:
  void SetUp() override {
    RunMode = RUN_GAME;
    DisplayWidth = 800;
    DisplayHeight = 600;
    GfxTripleScreen = 0;
    memset(KeyDown, 0, sizeof KeyDown);
    CtrlHeld = 0;
    PendingStoredMessage = 0;
    FocusScreen = nullptr;
    ResetControlState();
    ResetPopups();
    ResetMessageLines();
    InitTextColours();
    Calls.clear();
    AfterCalls.clear();
    Sounds.clear();
    UseEffectPlayer(RecordSound);
    // Far from 0, so that the first repeat-guarded action is allowed.
    FakeClock::Install(100000);
    Screen::Init(&owner, nullptr, KeepFrame, ControlsEvent, nullptr, 0);
  }
  void TearDown() override {
    UseEffectPlayer(StartEffectVoice);
    FakeClock::Uninstall();
    ResetPopups();
    ResetControlState();
    FocusScreen = nullptr;
    DisplayWidth = DisplayHeight = 0;
  }

  // Between the rows of a table: no dialog, no controls, no calls.
  void Fresh() {
    ResetPopups();
    owner.child = nullptr;
    FocusScreen = &owner;
    ClearControls();
    Calls.clear();
    AfterCalls.clear();
  }

  // Pixels of a screen-unit position on the 800 x 600 display.
  static int PixelX(float x) { return static_cast<int>(std::lround((x + 1.0f) * 400.0f)); }
  static int PixelY(float y) { return static_cast<int>(std::lround((y + 1.0f) * 300.0f)); }
  static MouseEvent At(float x, float y, int press = 0, int release = 0, int wheel = 0) {
    MouseEvent e{};
    e.x = PixelX(x);
    e.y = PixelY(y);
    e.press = press;
    e.release = release;
    e.wheel = wheel;
    return e;
  }
  int Mouse(Screen* screen, MouseEvent e) {
    ControlMouseX = e.x;
    ControlMouseY = e.y;
    return HandleControlMouse(screen, &e);
  }
  // A left (or right, button 2) click at a point: press, then release.
  void Click(Screen* screen, float x, float y, int button = 1) {
    Mouse(screen, At(x, y, button, 0));
    Mouse(screen, At(x, y, 0, button));
  }
  // The focus screen's event function, as the main window calls it.
  static void SendKey(int code) {
    if (FocusScreen) Screen::Event(FocusScreen, SCREEN_EVENT_KEY, &code);
  }
  static void SendMouse(MouseEvent e) {
    ControlMouseX = e.x;
    ControlMouseY = e.y;
    if (FocusScreen) Screen::Event(FocusScreen, SCREEN_EVENT_MOUSE, &e);
  }
  // A frame of the given top screen: the list is emptied and refilled.
  static void Frame(Screen* top) {
    ClearControls();
    Screen::Frame(top);
  }

  Screen owner{};
};

}  // namespace qov::testing
