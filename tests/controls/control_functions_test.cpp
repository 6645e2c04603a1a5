// The control functions' bindings and the analogue inputs read from the
// bound axes; the mouse axes (-3 across, -2 down) serve as the axes here
// (tests/controls/controllers_test.cpp reads controllers' own).
#include <gtest/gtest.h>

#include <cstring>

#include "controls/control_functions.h"
#include "controls/controllers.h"
#include "core/config.h"
#include "core/display.h"
#include "core/input_state.h"
#include "core/program/main_window.h"

namespace qov::testing {
namespace {

class ControlFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultControlBindings();
    ResetInputState();
    memset(ControllerButtons, 0, sizeof ControllerButtons);
    ControllerInputs = {};
    ControllersStarted = 1;
    DisplayWidth = 800;
    DisplayHeight = 600;
    DualAxis = 0;
    CombinedNonLinear = 0;
  }
  void TearDown() override {
    ControllersStarted = 0;
    DisplayWidth = DisplayHeight = 0;
    ResetInputState();
  }
  // The mouse at x across the 800 pixels reads (x - 400) / 400.
  void MouseAt(int x) { Mouse.x = x; }
};

TEST_F(ControlFunctionsTest, ButtonsAlwaysCountKeysOnlyWhenAllowed) {
  KeyDown[ControlKey[KAC_ACCEL]] = 1;  // the left mouse button
  EXPECT_EQ(IsControlDown(KAC_ACCEL, 1), 1);
  EXPECT_EQ(IsControlDown(KAC_ACCEL, 0), 0);
  ControllerButtons[ControlButton[KAC_ACCEL]] = 1;
  EXPECT_EQ(IsControlDown(KAC_ACCEL, 0), 1);
  // Unbound functions and numbers outside the table are never down.
  EXPECT_EQ(IsControlDown(KAC_KBS_FAST, 1), 0);
  EXPECT_EQ(IsControlDown(-1, 1), 0);
  EXPECT_EQ(IsControlDown(31, 1), 0);
  ControlKey[KAC_BRAKE] = 999;
  ControlButton[KAC_BRAKE] = 5000;
  EXPECT_EQ(IsControlDown(KAC_BRAKE, 1), 0);
}

TEST_F(ControlFunctionsTest, ACombinedAxisGivesThrottleOrBrake) {
  AxisBinding[AXIS_COMBINED] = -3;
  MouseAt(240);  // -0.4
  ReadGameControllers();
  EXPECT_FLOAT_EQ(ControllerInputs.brake, 0.4f);
  EXPECT_FLOAT_EQ(ControllerInputs.throttle, 0);
  MouseAt(600);  // 0.5
  ReadGameControllers();
  EXPECT_FLOAT_EQ(ControllerInputs.throttle, 0.5f);
  EXPECT_FLOAT_EQ(ControllerInputs.brake, 0);
  // Inverted, the same place brakes.
  AxisInvert[AXIS_COMBINED] = 1;
  ReadGameControllers();
  EXPECT_FLOAT_EQ(ControllerInputs.brake, 0.5f);
  // Unbound: both pedals 0.
  AxisBinding[AXIS_COMBINED] = -1;
  ReadGameControllers();
  EXPECT_FLOAT_EQ(ControllerInputs.throttle, 0);
  EXPECT_FLOAT_EQ(ControllerInputs.brake, 0);
}

TEST_F(ControlFunctionsTest, InvertedAxesTurnAboutTheirRange) {
  AxisBinding[AXIS_CLUTCH] = -3;
  AxisInvert[AXIS_CLUTCH] = 1;
  AxisBinding[AXIS_SHIFT_X] = -3;
  AxisInvert[AXIS_SHIFT_X] = 1;
  AxisBinding[AXIS_STEER] = -3;
  AxisInvert[AXIS_STEER] = 1;
  MouseAt(0);  // the clutch pedal at rest; the shifter fully left
  ReadGameControllers();
  EXPECT_FLOAT_EQ(ControllerInputs.clutch, 1);
  // A centred axis turns about its centre: fully left reads fully right,
  // never past it.
  EXPECT_FLOAT_EQ(ControllerInputs.shiftX, 1);
  EXPECT_FLOAT_EQ(ControllerInputs.steer, 1);
  MouseAt(600);
  ReadGameControllers();
  EXPECT_FLOAT_EQ(ControllerInputs.shiftX, -0.5f);
  EXPECT_FLOAT_EQ(ControllerInputs.clutch, 0.25f);
}

TEST_F(ControlFunctionsTest, SeparatePedalAxesAndTheNonLinearCurve) {
  DualAxis = 1;
  AxisBinding[AXIS_THROTTLE] = -3;
  AxisBinding[AXIS_BRAKE] = -2;
  MouseAt(400);  // throttle 0.5
  Mouse.y = 150;  // brake 0.25
  CombinedNonLinear = 0.5f;
  ReadGameControllers();
  // 0.5 x 0.125 + 0.5 x 0.5 and 0.5 x 0.015625 + 0.5 x 0.25.
  EXPECT_FLOAT_EQ(ControllerInputs.throttle, 0.3125f);
  EXPECT_FLOAT_EQ(ControllerInputs.brake, 0.1328125f);
  // "Dual Axis " 2: the pedals are not read at all.
  DualAxis = 2;
  ControllerInputs.throttle = 0.75f;
  ReadGameControllers();
  EXPECT_FLOAT_EQ(ControllerInputs.throttle, 0.75f);
}

TEST_F(ControlFunctionsTest, NothingChangesWhileTheControllersAreReleased) {
  AxisBinding[AXIS_STEER] = -3;
  MouseAt(800);
  ControllersStarted = 0;
  ControllerInputs.steer = -0.25f;
  ReadGameControllers();
  EXPECT_FLOAT_EQ(ControllerInputs.steer, -0.25f);
  // The keyboard still answers.
  KeyDown[ControlKey[KAC_BRAKE]] = 1;
  EXPECT_EQ(IsControlDown(KAC_BRAKE, 1), 1);
}

TEST_F(ControlFunctionsTest, AMessageButtonSendsItsMessageOncePerPress) {
  // With a text entry open, a stored message chosen by a function key
  // waits for the entry: that shows which one was sent.
  TextEntryOpen = 1;
  int button = ControlButton[KAC_CTRL_F9 + 1];
  ControllerButtons[button] = 1;
  ReadGameControllers();
  EXPECT_EQ(PendingStoredMessage, 18);  // message 17, plus one
  EXPECT_EQ(CtrlHeld, 0);
  PendingStoredMessage = 0;
  ReadGameControllers();
  EXPECT_EQ(PendingStoredMessage, 0);  // still held
  ControllerButtons[button] = 0;
  ReadGameControllers();
  ControllerButtons[button] = 1;
  ReadGameControllers();
  EXPECT_EQ(PendingStoredMessage, 18);
  ControllerButtons[button] = 0;
  ReadGameControllers();
}

}  // namespace
}  // namespace qov::testing
