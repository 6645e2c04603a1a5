// The controls screen driven by scripted mouse clicks and keys: bindings
// moved from one function to another, reserved keys, Delete and Escape
// during the waits, waits that take presses only, axes bound and centred,
// pedal axis functions hidden, and closing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "controls/control_functions.h"
#include "controls/controllers.h"
#include "controls/controls_screen.h"
#include "core/config.h"
#include "core/display.h"
#include "core/input_state.h"
#include "core/player_profile.h"
#include "core/program/main_window.h"
#include "core/start_options.h"
#include "platform/events.h"
#include "platform/joysticks.h"
#include "tests/support/parent_screen.h"
#include "tests/support/temp_dir.h"
#include "ui/controls.h"
#include "ui/popups.h"
#include "ui/screen.h"

namespace qov::testing {
namespace {

class ControlsScreenTest : public InTempDir {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("data/misc");
    savedRunMode = RunMode;
    RunMode = RUN_GAME;
    DisplayWidth = 800;
    DisplayHeight = 600;
    LoadConfig();
    SetDefaultControlBindings();
    ResetInputState();
    ResetControlState();
    ResetPopups();
    SetJoystickBackend(&fake);
    ResetAxisCalibration();
    ControlType = 0;
    SteerKb = 0;
    DualAxis = 1;
    PlayerProfile.shiftType = 0;
    Screen::Init(&parent, nullptr, testing::RunChildFrame, Screen::DefaultEvent, nullptr, 0);
    screen = reinterpret_cast<ControlsScreen*>(Screen::SetChild(&parent, OpenControlsScreen(&parent, 0)));
    Frame();
  }
  void TearDown() override {
    if (parent.child) {
      parent.child->alive = 0;
      Frame();
    }
    ResetPopups();
    ResetControlState();
    ReleaseDirectInput();
    SetJoystickBackend(nullptr);
    ResetInputState();
    FocusScreen = nullptr;
    DisplayWidth = DisplayHeight = 0;
    RunMode = savedRunMode;
    PlayerProfile.shiftType = 0;
  }

  // A wheel with three axes and 16 buttons, and wheel control.
  FakeJoysticks::Device& UseWheel() {
    FakeJoysticks::Device& wheel = fake.Plug("01", "Wheel", 3, 1, 16);
    ControlType = 1;
    EXPECT_EQ(InitDirectInput(), 0);
    Frame();
    return wheel;
  }
  void Frame() {
    ClearControls();
    Screen::Frame(&parent);
  }
  // The text a button or label shows, or null for other controls.
  static const char* Shown(const InterfaceControl& c) {
    switch (c.style) {
      case ControlStyle::Button:
      case ControlStyle::Label: return c.text.Text();
      case ControlStyle::ChoiceButton: return *c.text.Ptr<const char*>();  // a text variable
      default: return nullptr;
    }
  }
  // The nth control with this text that takes clicks, or null.
  const InterfaceControl* Find(const char* text, int nth = 0) {
    for (int i = 0; i < Controls.count; i++) {
      const InterfaceControl& c = Controls.controls[i];
      const char* shown = Shown(c);
      if (c.owner && shown && strcmp(shown, text) == 0 && nth-- == 0) return &c;
    }
    return nullptr;
  }
  // The clickable control on the row of the label `row`, `column` along it.
  const InterfaceControl* OnRow(const char* row, int column = 0) {
    const InterfaceControl* label = nullptr;
    for (int i = 0; i < Controls.count; i++) {
      const InterfaceControl& c = Controls.controls[i];
      if (!c.owner && c.style == ControlStyle::Label && Shown(c) && strcmp(Shown(c), row) == 0) label = &c;
    }
    if (!label) return nullptr;
    for (int i = 0; i < Controls.count; i++) {
      const InterfaceControl& c = Controls.controls[i];
      if (c.owner && c.y1 == label->y1 && c.x1 > label->x1 && column-- == 0) return &c;
    }
    return nullptr;
  }
  // A left click in the middle of the control.
  void Click(const InterfaceControl* c) {
    ASSERT_NE(c, nullptr);
    MouseEvent e{};
    e.x = static_cast<int>(((c->x1 + c->x2) / 2 + 1) / 2 * DisplayWidth);
    e.y = static_cast<int>(((c->y1 + c->y2) / 2 + 1) / 2 * DisplayHeight);
    e.press = 1;
    Screen::Event(FocusScreen, SCREEN_EVENT_MOUSE, &e);
    e.press = 0;
    e.release = 1;
    Screen::Event(FocusScreen, SCREEN_EVENT_MOUSE, &e);
  }
  void ClickText(const char* text) {
    Click(Find(text));
    Frame();
  }
  void Key(int code) { Screen::Event(FocusScreen, SCREEN_EVENT_KEY, &code); }

  int savedRunMode = 0;
  FakeJoysticks fake;
  Screen parent{};
  ControlsScreen* screen = nullptr;
};

TEST_F(ControlsScreenTest, AKeyBoundToOneFunctionIsTakenFromTheOther) {
  ASSERT_EQ(ControlKey[KAC_HORN], 'B');
  Click(OnRow("Accelerate"));
  EXPECT_EQ(screen->keyFunction, KAC_ACCEL);
  Frame();
  EXPECT_STREQ(screen->message, "Press key for : Accelerate (ESC - cancel)");
  KeyDown[int{'B'}] = 1;
  Frame();
  EXPECT_EQ(screen->keyFunction, -1);
  EXPECT_EQ(ControlKey[KAC_ACCEL], 'B');
  EXPECT_EQ(ControlKey[KAC_HORN], -1);
  ClickText("Buttons 2");
  const InterfaceControl* horn = OnRow("Horn");
  ASSERT_NE(horn, nullptr);
  EXPECT_STREQ(horn->text.Text(), "[none]");
}

TEST_F(ControlsScreenTest, TabInAKeyWaitShowsItsReservedTextAndBindsNothing) {
  Click(OnRow("Accelerate"));
  KeyDown[VK_TAB] = 1;
  Frame();
  EXPECT_EQ(screen->keyFunction, -1);
  EXPECT_EQ(ControlKey[KAC_ACCEL], 1);
  ASSERT_EQ(screen->screen.child, &MessageBoxPopup.screen);
  EXPECT_STREQ(MessageBoxPopup.text, "TAB - next car");
}

// A key held when the wait began binds nothing when it is let go: only a
// press made during the wait counts.
TEST_F(ControlsScreenTest, TheKeyWaitTakesPressesOnly) {
  KeyDown[int{'J'}] = 1;
  Click(OnRow("Brake"));
  Frame();
  EXPECT_EQ(screen->keyFunction, KAC_BRAKE);
  KeyDown[int{'J'}] = 0;
  Frame();
  EXPECT_EQ(screen->keyFunction, KAC_BRAKE);
  EXPECT_EQ(ControlKey[KAC_BRAKE], 2);
  // A key that is not bindable (F5) is passed over; the next letter binds.
  KeyDown[VK_F5] = 1;
  Frame();
  KeyDown[int{'K'}] = 1;
  Frame();
  EXPECT_EQ(ControlKey[KAC_BRAKE], 'K');
  EXPECT_EQ(screen->keyFunction, -1);
}

TEST_F(ControlsScreenTest, DeleteInAButtonWaitRemovesTheButtonAndEscapeKeepsIt) {
  FakeJoysticks::Device& wheel = UseWheel();
  ASSERT_EQ(ControlButton[KAC_ACCEL], 0);
  Click(OnRow("Accelerate", 1));
  ASSERT_EQ(screen->buttonFunction, KAC_ACCEL);
  Key(KEY_NAV_DELETE);
  EXPECT_EQ(screen->buttonFunction, -1);
  EXPECT_EQ(ControlButton[KAC_ACCEL], -1);
  EXPECT_EQ(ControlKey[KAC_ACCEL], 1);

  // A button held when the wait began binds only once pressed again;
  // another function's button moves.
  Frame();
  Click(OnRow("Shift Up", 1));
  ASSERT_EQ(screen->buttonFunction, KAC_CH_UP);
  Key(27);
  EXPECT_EQ(screen->buttonFunction, -1);
  EXPECT_EQ(ControlButton[KAC_CH_UP], 2);
  wheel.state.buttons[9] = 1;  // the Horn's button
  PollControllers();
  Frame();
  Click(OnRow("Shift Up", 1));
  Frame();
  EXPECT_EQ(screen->buttonFunction, KAC_CH_UP);
  wheel.state.buttons[9] = 0;
  PollControllers();
  Frame();
  wheel.state.buttons[9] = 1;
  PollControllers();
  Frame();
  EXPECT_EQ(ControlButton[KAC_CH_UP], 9);
  EXPECT_EQ(ControlButton[KAC_HORN], -1);
}

TEST_F(ControlsScreenTest, AnAxisIsBoundByClickingItAndCentredOnItsValue) {
  FakeJoysticks::Device& wheel = UseWheel();
  for (int raw : {-900, 1000, 100}) {
    wheel.state.axes[1] = static_cast<int16_t>(raw);
    PollControllers();
  }
  ClickText("Axes / FF");
  ASSERT_EQ(AxisEntries[1].lowest, -900);
  // The centring button shrinks the wider side: 900 either side of 100.
  Click(Find("C", 1));
  EXPECT_EQ(AxisEntries[1].lowest, -800);
  EXPECT_EQ(AxisEntries[1].highest, 1000);
  EXPECT_EQ(AxisEntries[1].value, 100);

  AxisBinding[AXIS_STEER] = 0;
  AxisBinding[AXIS_CLUTCH] = 2;
  ClickText("Steer");
  EXPECT_EQ(screen->axisFunction, AXIS_STEER);
  ClickText("axis 2");
  EXPECT_EQ(screen->axisFunction, -1);
  EXPECT_EQ(AxisBinding[AXIS_STEER], 2);
  EXPECT_EQ(AxisBinding[AXIS_CLUTCH], -1);
  // Delete in an axis wait unbinds; the mouse axes bind too.
  ClickText("Clutch");
  ClickText("Mouse X");
  EXPECT_EQ(AxisBinding[AXIS_CLUTCH], -3);
  ClickText("Steer");
  Key(KEY_NAV_DELETE);
  EXPECT_EQ(AxisBinding[AXIS_STEER], -1);
}

TEST_F(ControlsScreenTest, ButtonsForThePedalsHideThePedalAxisFunctions) {
  UseWheel();
  ClickText("Axes / FF");
  EXPECT_NE(Find("Throttle"), nullptr);
  EXPECT_NE(Find("Brake"), nullptr);
  EXPECT_EQ(Find("Thr / Brk Combined"), nullptr);
  ClickText("buttons");
  EXPECT_EQ(DualAxis, 2);
  for (const char* hidden : {"Throttle", "Brake", "Thr / Brk Combined"}) EXPECT_EQ(Find(hidden), nullptr) << hidden;
  // Axes again for the pedals take their buttons away.
  ControlButton[KAC_ACCEL] = 4;
  ClickText("combined");
  EXPECT_NE(Find("Thr / Brk Combined"), nullptr);
  EXPECT_EQ(ControlButton[KAC_ACCEL], -1);
}

TEST_F(ControlsScreenTest, ClosingSavesTheSettingsAndTheCalibration) {
  FakeJoysticks::Device& wheel = UseWheel();
  wheel.state.axes[0] = 400;
  PollControllers();
  Key(27);
  Frame();
  EXPECT_EQ(parent.child, nullptr);
  EXPECT_TRUE(std::filesystem::exists("cfg.txt"));
  EXPECT_TRUE(std::filesystem::exists("data/misc/cfg.clb"));
}

}  // namespace
}  // namespace qov::testing
