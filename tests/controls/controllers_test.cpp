// The game controllers through a scripted device layer: the slots and their
// order, axis ranges learned and locked, hat switches and the button
// numbers, force feedback's magnitudes and devices, and controllers that
// fail, are pulled out or are plugged in while the program runs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "controls/control_functions.h"
#include "controls/controllers.h"
#include "controls/force_feedback.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "core/player_profile.h"
#include "platform/joysticks.h"
#include "tests/support/temp_dir.h"

namespace qov::testing {
namespace {

// Scripts joystick devices behind the device layer and checks what the controller code makes of
// them. A test plugs devices into the fake, starts with InitDirectInput, changes the devices'
// state, polls, and then reads the global slots, axis entries, buttons and forces. Bindings,
// calibration and settings are globals that outlive a test, so SetUp puts them to known values
// first. Changes to a device show only after a poll, made by PollControllers or
// ReadGameControllers.
class ControllersTest : public InTempDir {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::create_directories("data/misc"));
    SetJoystickBackend(&fake);
    SetDefaultControlBindings();
    ResetAxisCalibration();
    ForgetLoadedCalibration();
    CalibrationLocked = 0;
    UseFf = 0;
    FfDevice = FfShiftDevice = 0;
    PlayerProfile.shiftType = 0;
    DualAxis = 1;
    CombinedNonLinear = 0;
    ControllerInputs = {};
  }
  void TearDown() override {
    // Released while the fake is still the backend. The fake is a member and dies with the
    // fixture, so the global pointer to it has to be cleared before then.
    ReleaseDirectInput();
    SetJoystickBackend(nullptr);
    ForgetLoadedCalibration();
    UseFf = 0;
    PlayerProfile.shiftType = 0;
  }
  // Sets the device's axis and polls once.
  void Move(FakeJoysticks::Device& d, int axis, int value) {
    // While CalibrationLocked is 0 the poll also widens the learned range, so a move to a new
    // extreme changes how later values read.
    d.state.axes[axis] = static_cast<int16_t>(value);
    PollControllers();
  }

  FakeJoysticks fake;
};

TEST_F(ControllersTest, SlotsFollowGuidThenNameWhateverOrderTheSystemGives) {
  fake.Plug("030000006d040000c2", "Wheel B", 3, 0, 12);
  fake.Plug("0300000044ff000000", "Pedals", 3, 0, 0);
  fake.Plug("030000006d040000c2", "Wheel A", 2, 1, 24);
  ASSERT_EQ(InitDirectInput(), 0);
  ASSERT_EQ(ControllerCount, 3);
  // The GUID with 44ff sorts before the one with 6d04, so Pedals comes first though plugged in
  // second. The wheels share a GUID, and the name decides between them.
  EXPECT_EQ(ControllerSlots[0].identity.name, "Pedals");
  EXPECT_EQ(ControllerSlots[1].identity.name, "Wheel A");
  EXPECT_EQ(ControllerSlots[2].identity.name, "Wheel B");
  // The axes are numbered in slot order.
  EXPECT_EQ(ControllerSlots[1].firstAxis, 3);
  // Pedals takes axes 0 to 2 and Wheel A takes 3 and 4, so Wheel B starts at 5 and the total is 3
  // + 2 + 3 = 8.
  EXPECT_EQ(ControllerSlots[2].firstAxis, 5);
  EXPECT_EQ(AxisEntryCount, 8);
  EXPECT_EQ(AxisEntries[4].kind, 1);  // Wheel A's Y axis
}

TEST_F(ControllersTest, AnAxisMovedOverItsTravelReadsMinusOneToOne) {
  FakeJoysticks::Device& wheel = fake.Plug("01", "Wheel", 1, 0, 0);
  // A freshly reset axis whose first value is 200 has no range yet: it
  // reads 0.
  wheel.state.axes[0] = 200;
  ASSERT_EQ(InitDirectInput(), 0);
  Move(wheel, 0, 200);
  // One value gives a range of no width, which leaves nothing to scale by; both readings are then
  // expected to be 0.
  EXPECT_EQ(AxisEntries[0].lowest, 200);
  EXPECT_EQ(AxisEntries[0].highest, 200);
  EXPECT_EQ(GetAxisCentred(0), 0.0f);
  EXPECT_EQ(GetAxisPositive(0), 0.0f);
  struct Reading {
    int raw;
    float centred, positive;
  };
  // After a sweep from -1000 to 1000 the range is learned.
  for (int raw = -1000; raw <= 1000; raw += 250) Move(wheel, 0, raw);
  // Over -1000..1000 the centred reading is the distance from the middle over half the width, and
  // the positive one the distance from the low end over the whole width. Raw -250 gives -250 /
  // 1000 = -0.25 and 750 / 2000 = 0.375.
  const Reading readings[] = {{-1000, -1, 0}, {1000, 1, 1}, {0, 0, 0.5f}, {500, 0.5f, 0.75f}, {-250, -0.25f, 0.375f}};
  for (const Reading& r : readings) {
    Move(wheel, 0, r.raw);
    EXPECT_FLOAT_EQ(GetAxisCentred(0), r.centred) << r.raw;
    EXPECT_FLOAT_EQ(GetAxisPositive(0), r.positive) << r.raw;
  }
}

TEST_F(ControllersTest, ALockedCalibrationClampsToTheLearnedRange) {
  FakeJoysticks::Device& pedal = fake.Plug("01", "Pedal", 1, 0, 0);
  ASSERT_EQ(InitDirectInput(), 0);
  Move(pedal, 0, -500);
  Move(pedal, 0, 500);
  CalibrationLocked = 1;
  // Beyond the learned ends: held there, and the range stays.
  Move(pedal, 0, 800);
  // The stored value itself is held to the range, not just the readings made from it.
  EXPECT_EQ(AxisEntries[0].value, 500);
  EXPECT_FLOAT_EQ(GetAxisCentred(0), 1);
  Move(pedal, 0, -900);
  EXPECT_FLOAT_EQ(GetAxisCentred(0), -1);
  EXPECT_EQ(AxisEntries[0].lowest, -500);
  EXPECT_EQ(AxisEntries[0].highest, 500);
  // Unlocked again, the range widens.
  CalibrationLocked = 0;
  Move(pedal, 0, 800);
  EXPECT_EQ(AxisEntries[0].highest, 800);
}

TEST_F(ControllersTest, ButtonNumbersAre48PerSlotAndHatsPressOnlyStraightDirections) {
  FakeJoysticks::Device& a = fake.Plug("01", "Stick", 2, 2, 32);
  FakeJoysticks::Device& b = fake.Plug("02", "Box", 0, 1, 16);
  ASSERT_EQ(InitDirectInput(), 0);
  ASSERT_EQ(ControllerCount, 2);
  // A slot's 48 numbers are 32 buttons followed by four directions for each of four hats.
  EXPECT_EQ(ControllerSlots[1].firstButton, 48);
  struct Case {
    FakeJoysticks::Device* device;
    int button;           // -1: a hat
    int hat;
    uint32_t direction;   // hundredths of degrees
    int number;           // the button number pressed, -1 none
  };
  // A button's number is 48 * slot + button; a hat's is 48 * slot + 32 + 4 * hat + direction /
  // 9000. Hat 1 of the Stick at 27000 gives 32 + 4 + 3 = 39, and hat 0 of the Box at 27000 gives
  // 48 + 32 + 3 = 83. Diagonals such as 4500 press neither neighbour.
  const Case cases[] = {
      {&a, 0, 0, 0, 0},            {&a, 31, 0, 0, 31},          {&b, 0, 0, 0, 48},
      {&b, 15, 0, 0, 63},          {&a, -1, 0, 0, 32},          {&a, -1, 0, 9000, 33},
      {&a, -1, 0, 18000, 34},      {&a, -1, 1, 27000, 39},      {&b, -1, 0, 0, 80},
      {&b, -1, 0, 27000, 83},      {&a, -1, 0, 4500, -1},       {&a, -1, 1, 31500, -1},
      {&a, -1, 0, HAT_CENTRED, -1},
  };
  for (const Case& c : cases) {
    c.device->state = JoystickState();
    if (c.button >= 0) c.device->state.buttons[c.button] = 1;
    if (c.button < 0) c.device->state.hats[c.hat] = c.direction;
    PollControllers();
    int pressed = 0;
    // Counting over all the numbers also catches a press that lands on a wrong number besides the
    // right one.
    for (int n = 0; n < CONTROLLER_BUTTON_COUNT; n++) pressed += ControllerButtons[n];
    if (c.number < 0) {
      EXPECT_EQ(pressed, 0) << "hat " << c.hat << " at " << c.direction;
    } else {
      EXPECT_EQ(pressed, 1);
      EXPECT_EQ(ControllerButtons[c.number], 1) << c.number;
    }
    // The next case may use the other device, and the reset at the top of the loop touches only
    // its own. Without this one, button 31 of the Stick would still be down when the Box's button
    // 0 is counted.
    c.device->state = JoystickState();
  }
}

TEST_F(ControllersTest, NoMoreThanEightControllersAndSixtyFourAxes) {
  for (int i = 0; i < 9; i++) {
    char guid[8];
    snprintf(guid, sizeof guid, "%02d", i);
    // Each reports more axes than a controller can have read.
    fake.Plug(guid, "Many axes", 12, 4, 32);
  }
  ASSERT_EQ(InitDirectInput(), 0);
  EXPECT_EQ(ControllerCount, 8);
  // Twelve reported axes are cut to 8 per controller, so eight slots fill the table exactly. The
  // last slot starts at axis 7 * 8 = 56 and button 7 * 48 = 336.
  EXPECT_EQ(AxisEntryCount, AXIS_ENTRY_COUNT);
  EXPECT_EQ(ControllerSlots[7].firstAxis, 56);
  EXPECT_EQ(ControllerSlots[7].axisCount, 8);
  EXPECT_EQ(ControllerSlots[7].firstButton, 336);
  EXPECT_EQ(fake.opened, 8);
  PollControllers();
}

TEST_F(ControllersTest, ALostControllerStarvesNoOther) {
  FakeJoysticks::Device& first = fake.Plug("01", "First", 1, 0, 4);
  FakeJoysticks::Device& second = fake.Plug("02", "Second", 1, 0, 4);
  ASSERT_EQ(InitDirectInput(), 0);
  first.state.buttons[0] = 1;
  PollControllers();
  ASSERT_EQ(ControllerButtons[0], 1);
  // The device stays plugged in and its scripted button 0 stays down, so the release expected
  // below can only come from handling the failed read.
  first.failRead = true;
  second.state.buttons[2] = 1;
  Move(second, 0, 700);
  EXPECT_EQ(ControllerButtons[48 + 2], 1);
  EXPECT_EQ(AxisEntries[1].value, 700);
  // The one that failed lets go of what it held.
  EXPECT_EQ(ControllerButtons[0], 0);
  EXPECT_FALSE(IsAxisLive(0));
  EXPECT_TRUE(IsAxisLive(1));
}

// The pedals of a controller pulled out mid-race read 0 however they are
// bound, and its buttons let go; the controller plugged in again takes its
// old slot and numbers back.
TEST_F(ControllersTest, APulledControllerLeavesNoPedalPressed) {
  FakeJoysticks::Device& wheel = fake.Plug("01", "Wheel", 1, 0, 8);
  // Pull works by id, and a controller plugged in again is a new device, so both the id and the
  // pointer are renewed at the end of each round.
  int32_t pedalsId = fake.Plug("02", "Pedals", 2, 0, 0).identity.id;
  ASSERT_EQ(InitDirectInput(), 0);
  FakeJoysticks::Device* pedals = fake.Find(pedalsId);
  // Both ends are visited so that the range is learned before full throttle is asked for.
  for (int raw : {-1000, 1000}) {
    pedals->state.axes[0] = pedals->state.axes[1] = static_cast<int16_t>(raw);
    PollControllers();
  }
  struct Binding {
    int dualAxis;
    int throttleInvert;
  };
  // Separate axes, separate axes with the throttle inverted, and one combined axis. They differ in
  // which raw value means a released pedal.
  for (const Binding& b : {Binding{1, 0}, Binding{1, 1}, Binding{0, 0}}) {
    DualAxis = b.dualAxis;
    AxisBinding[AXIS_COMBINED] = 1;
    AxisBinding[AXIS_THROTTLE] = 1;
    AxisBinding[AXIS_BRAKE] = 2;
    AxisInvert[AXIS_THROTTLE] = b.throttleInvert;
    ControlButton[KAC_ACCEL] = 0;
    // Inverted, the low end of the travel is full throttle.
    pedals->state.axes[0] = static_cast<int16_t>(b.throttleInvert ? -1000 : 1000);
    pedals->state.axes[1] = 1000;
    wheel.state.buttons[0] = 1;
    ReadGameControllers();
    ASSERT_GT(ControllerInputs.throttle, 0.99f);
    fake.Pull(pedalsId);
    ReadGameControllers();
    // Checked after binding and inversion, because a lost axis that read 0 before inversion would
    // come out as full throttle. The wheel's Accelerate button is still down here and must not
    // feed the throttle either.
    EXPECT_EQ(ControllerInputs.throttle, 0.0f);
    EXPECT_EQ(ControllerInputs.brake, 0.0f);
    // The wheel still reads.
    EXPECT_EQ(IsControlDown(KAC_ACCEL, 0), 1);
    pedals = &fake.Plug("02", "Pedals", 2, 0, 0);
    pedalsId = pedals->identity.id;
    ReadGameControllers();
    EXPECT_EQ(ControllerCount, 2);
    // The new handle sits in the old slot: the count stays 2 and the first axis stays 1, so the
    // bindings to axes 1 and 2 still hold.
    EXPECT_EQ(ControllerSlots[1].handle, pedals->openHandle);
    EXPECT_EQ(ControllerSlots[1].firstAxis, 1);
  }
  fake.Pull(wheel.identity.id);
  ReadGameControllers();
  EXPECT_EQ(IsControlDown(KAC_ACCEL, 0), 0);
}

TEST_F(ControllersTest, AControllerPluggedInWhileRunningIsTakenInAtTheNextPoll) {
  ASSERT_EQ(InitDirectInput(), 0);
  EXPECT_EQ(ControllerCount, 0);
  FakeJoysticks::Device& stick = fake.Plug("01", "Stick", 2, 1, 8);
  stick.state.hats[0] = 9000;
  PollControllers();
  ASSERT_EQ(ControllerCount, 1);
  EXPECT_EQ(ControllerButtons[33], 1);
  // This GUID sorts before the Stick's, so a sorted insertion would show as a changed slot 0.
  FakeJoysticks::Device& other = fake.Plug("00", "Other", 1, 0, 2);
  other.state.buttons[1] = 1;
  PollControllers();
  // Appended: the first one keeps its numbers until the controllers start
  // again, when the order is the sorted one.
  ASSERT_EQ(ControllerCount, 2);
  EXPECT_EQ(ControllerSlots[1].identity.name, "Other");
  EXPECT_EQ(ControllerButtons[49], 1);
  ASSERT_EQ(InitDirectInput(), 0);
  EXPECT_EQ(ControllerSlots[0].identity.name, "Other");
}

struct ForceCase {
  const char* what;
  int axes;
  float x, y;
  bool shifter;
  // The last value is the magnitude, with 10000 as full force. On one axis it carries the sign and
  // the directions stay 0. On two axes the direction carries the sign and the magnitude is the
  // length: 10000 and 10000 give 14142. A force of 3.0 is held to 1 first, and a one-axis shifter
  // drops y.
  ConstantForce expected;
};

class ForceFeedbackTest : public ControllersTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceFeedbackTest, MagnitudesAndDirections) {
  const ForceCase& c = GetParam();
  FakeJoysticks::Device& device = fake.Plug("01", "Force", 2, 0, 8, c.axes);
  // Only one of the two force users is switched on, so exactly one start and one force are
  // expected. The shifter's force works with UseFf at 0.
  UseFf = c.shifter ? 0 : 1;
  PlayerProfile.shiftType = c.shifter ? 3 : 0;
  ASSERT_EQ(InitDirectInput(), 0);
  EXPECT_EQ(device.started, 1);
  if (c.shifter) {
    SetShiftForce(c.x, c.y);
  } else {
    SetSteerForce(c.x);
  }
  ASSERT_EQ(device.forces.size(), 1u);
  const ConstantForce& f = device.forces[0];
  EXPECT_EQ(f.magnitude, c.expected.magnitude) << c.what;
  EXPECT_EQ(f.directionX, c.expected.directionX) << c.what;
  EXPECT_EQ(f.directionY, c.expected.directionY) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Forces, ForceFeedbackTest,
    ::testing::Values(ForceCase{"one-axis wheel", 1, 0.5f, 0, false, {0, 0, 5000}},
                      ForceCase{"one-axis wheel left", 1, -0.25f, 0, false, {0, 0, -2500}},
                      ForceCase{"two-axis wheel", 2, 0.5f, 0, false, {5000, 0, 5000}},
                      ForceCase{"two-axis wheel left", 2, -0.5f, 0, false, {-5000, 0, 5000}},
                      ForceCase{"beyond full force", 2, 3.0f, 0, false, {10000, 0, 10000}},
                      ForceCase{"two-axis shifter", 2, 1, 1, true, {10000, 10000, 14142}},
                      ForceCase{"one-axis shifter", 1, -0.3f, 1, true, {0, 0, -3000}}));

TEST_F(ControllersTest, AForceDeviceNumberBeyondThoseFoundGoesBackAloneAndDeviceZeroIsUsedAtOnce) {
  FakeJoysticks::Device& first = fake.Plug("01", "Wheel", 1, 0, 8, 1);
  FakeJoysticks::Device& second = fake.Plug("02", "Shifter", 2, 0, 8, 2);
  UseFf = 1;
  PlayerProfile.shiftType = 3;
  FfDevice = 1;       // the shifter's device, valid
  FfShiftDevice = 5;  // beyond the two found
  ASSERT_EQ(InitDirectInput(), 0);
  EXPECT_EQ(ForceDeviceCount, 2);
  EXPECT_EQ(FfDevice, 1);
  EXPECT_EQ(FfShiftDevice, 0);
  SetSteerForce(0.5f);
  SetShiftForce(0.5f, 0);
  // Steering goes to device 1, the Shifter, and the shift force to device 0, the Wheel. Both
  // numbers count force devices in slot order.
  EXPECT_EQ(second.forces.size(), 1u);
  ASSERT_EQ(first.forces.size(), 1u);
  EXPECT_EQ(first.forces[0].magnitude, 5000);

  // With one device, "FF Device " 3 is put back to 0 and the wheel is used
  // in the same start.
  fake.Pull(second.identity.id);
  PlayerProfile.shiftType = 0;
  FfDevice = 3;
  ASSERT_EQ(InitDirectInput(), 0);
  EXPECT_EQ(FfDevice, 0);
  SetSteerForce(-1);
  // The shift force sent earlier is still in the list, so the steering force is the second entry.
  ASSERT_EQ(first.forces.size(), 2u);
  EXPECT_EQ(first.forces[1].magnitude, -10000);
}

TEST_F(ControllersTest, AForceDeviceThatFailsIsSaidAndNothingIsSent) {
  FakeJoysticks::Device& wheel = fake.Plug("01", "Wheel", 1, 0, 8, 1);
  // A failed effect does not fail the start: InitDirectInput still returns 0, and the steering
  // force is dropped.
  wheel.failEffect = true;
  UseFf = 1;
  ASSERT_EQ(InitDirectInput(), 0);
  SetSteerForce(0.5f);
  EXPECT_TRUE(wheel.forces.empty());
  // Pulled out, the wheel takes no more force.
  wheel.failEffect = false;
  // Started again so that the wheel has a working effect to lose when it is pulled out.
  ASSERT_EQ(InitDirectInput(), 0);
  fake.Pull(wheel.identity.id);
  // The poll notices the loss; after it the effect is -1, meaning there is none.
  PollControllers();
  SetSteerForce(0.5f);
  EXPECT_EQ(SteerForceDevice.effect, -1);
}

TEST_F(ControllersTest, NoControllerIsSaidInTheLog) {
  // Emptied first so that the line found was written by this start.
  ClearDebugLog();
  ASSERT_EQ(InitDirectInput(), 0);
  EXPECT_NE(ReadFileText("deb.log").find("game controllers : none found"), std::string::npos);
  fake.failStart = true;
  ASSERT_EQ(InitDirectInput(), 1);
  EXPECT_EQ(ControllerCount, 0);
  // Reading after a failed start has to be harmless, since the caller may go on without
  // controllers.
  ReadGameControllers();
}

}  // namespace
}  // namespace qov::testing
