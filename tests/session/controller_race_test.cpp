// A race driven by a game controller through the whole path: SDL's virtual
// joystick, the controller layer's slots and calibration, the analogue
// inputs, the player's control words and the car. Pulled out mid-race, the
// wheel leaves no pedal pressed.
#include <gtest/gtest.h>

#include "car/car.h"
#include "controls/controllers.h"
#include "core/config.h"
#include "core/player_profile.h"
#include "platform/joysticks.h"
#include "session/game_session.h"
#include "tests/session/session_fixture.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {
namespace {

constexpr int FRAME_MS = 10;
const char WHEEL_NAME[] = "QOV test wheel";
constexpr int STEER = 0, THROTTLE = 1, BRAKE = 2;  // the virtual wheel's axes

class ControllerRaceTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    if (HasFatalFailure()) return;
    wheel = AttachVirtualJoystick(WHEEL_NAME, 3, 8, 1);
    if (wheel < 0) GTEST_SKIP() << "no virtual joysticks in this SDL";
    SetJoystickBackend(nullptr);
    ResetAxisCalibration();
    ForgetLoadedCalibration();
    CalibrationLocked = 0;
    ControlType = 1;
    DualAxis = 1;
    CombinedNonLinear = 0;
    SteerSmooth = 0;
    SpeedSteerReductionWm = 0;
    TurnCompensation = 0;
    PlayerProfile.shiftType = 0;
    ASSERT_EQ(InitDirectInput(), 0);
    // Other controllers of this machine may be attached too: the wheel is
    // found by its name.
    int slot = -1;
    for (int i = 0; i < ControllerCount; i++) {
      if (ControllerSlots[i].identity.name == WHEEL_NAME) slot = i;
    }
    ASSERT_GE(slot, 0);
    int first = ControllerSlots[slot].firstAxis;
    AxisBinding[AXIS_STEER] = first + STEER;
    AxisBinding[AXIS_THROTTLE] = first + THROTTLE;
    AxisBinding[AXIS_BRAKE] = first + BRAKE;
    AxisInvert[AXIS_THROTTLE] = AxisInvert[AXIS_BRAKE] = AxisInvert[AXIS_STEER] = 0;
    // Every axis over its whole travel once, as a driver does: the
    // calibration learns the ranges.
    for (int value : {-32768, 32767}) {
      for (int axis : {STEER, THROTTLE, BRAKE}) SetVirtualJoystickAxis(wheel, axis, value);
      PollControllers();
    }
    Set(0, -32768, -32768);
  }
  void TearDown() override {
    ReleaseDirectInput();
    if (wheel >= 0) DetachVirtualJoystick(wheel);
    ControlType = 0;
    SessionTest::TearDown();
  }
  void Set(int steer, int throttle, int brake) {
    SetVirtualJoystickAxis(wheel, STEER, steer);
    SetVirtualJoystickAxis(wheel, THROTTLE, throttle);
    SetVirtualJoystickAxis(wheel, BRAKE, brake);
  }
  void Run(int frames) {
    for (int i = 0; i < frames && CurrentSession; i++) Frame(FRAME_MS);
  }

  int32_t wheel = -1;
};

TEST_F(ControllerRaceTest, TheWheelDrivesTheCarAndPulledOutLeavesNoPedalPressed) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_NE(Create(), nullptr);
  Car* car = session->ownCar;
  ASSERT_NE(car, nullptr);
  // The cars are held until the start lights go green.
  for (int i = 0; i < 2000 && CurrentWorld && CurrentWorld->startLightState != START_LIGHTS_GREEN; i++) Run(1);
  ASSERT_EQ(CurrentWorld->startLightState, START_LIGHTS_GREEN);

  // Full throttle and a quarter turn to the right: the words the car gets.
  Set(8192, 32767, -32768);
  Run(300);
  EXPECT_EQ(session->controls[CTL_THROTTLE], 65535);
  EXPECT_EQ(session->controls[CTL_BRAKE], 0);
  // steer 0.25 of full: round(0.25 x 32767) + 0x8000
  EXPECT_NEAR(session->controls[CTL_STEER], 0x8000 + 8192, 2);
  EXPECT_EQ(car->controls[CTL_THROTTLE], 65535);
  EXPECT_EQ(car->controls[CTL_STEER], session->controls[CTL_STEER]);
  EXPECT_NE(car->steerAngle, 0.0f);
  float driving = car->speed;
  EXPECT_GT(driving, 5.0f);

  // The brake pedal slows it.
  Set(0, -32768, 32767);
  Run(100);
  EXPECT_EQ(session->controls[CTL_BRAKE], 65535);
  EXPECT_EQ(session->controls[CTL_THROTTLE], 0);
  EXPECT_LT(car->speed, driving);

  // Throttle down again, and the wheel pulled out mid-race.
  Set(0, 32767, -32768);
  Run(50);
  ASSERT_EQ(session->controls[CTL_THROTTLE], 65535);
  ASSERT_TRUE(DetachVirtualJoystick(wheel));
  wheel = -1;
  Run(1);
  EXPECT_EQ(session->controls[CTL_THROTTLE], 0);
  EXPECT_EQ(session->controls[CTL_BRAKE], 0);
  EXPECT_EQ(session->controls[CTL_STEER], 0x8000);
  Run(1);
  EXPECT_EQ(car->controls[CTL_THROTTLE], 0);
}

}  // namespace
}  // namespace qov::testing
