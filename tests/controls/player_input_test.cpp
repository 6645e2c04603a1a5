// The local player's control words: each source of a word, its bounds and
// the latches that make one press one command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "car/car.h"
#include "car/car_definition.h"
#include "controls/control_functions.h"
#include "controls/controllers.h"
#include "controls/player_input.h"
#include "core/config.h"
#include "core/device_caps.h"
#include "core/display.h"
#include "core/fixed.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "core/player_profile.h"
#include "core/program/main_window.h"
#include "graphics/colours.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "tests/support/net_watch.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"
#include "ui/message_lines.h"
#include "ui/screen.h"

namespace qov::testing {
namespace {

constexpr float PI = 3.14159265f;

std::vector<std::vector<uint8_t>> queued;
void Watch(bool toHost, const uint8_t* data, size_t length) {
  if (!toHost) queued.emplace_back(data, data + length);
}

class PlayerInputTest : public InTempDir {
 protected:
  void SetUp() override {
    BuildSineTables();
    InitTextColours();
    ResetMessageLines();
    std::string error;
    ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
    LoadConfig();
    SetDefaultControlBindings();
    ResetInputState();
    ControllerInputs = {};
    ControllersStarted = 0;
    memset(ControllerButtons, 0, sizeof ControllerButtons);
    DisplayWidth = 800;
    DisplayHeight = 600;
    FrameGameMs = 100;
    NetworkGame = 0;
    ViewMode = 3;
    car = std::make_unique<Car>();
    CarLoadRequest request;
    request.car = "VZA";
    request.setupIndex = 0;
    request.colourIndex = 0;
    ASSERT_TRUE(CarDefinition::Load(*car, request));
    session = std::make_unique<GameSession>();
    Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
    session->owner = &owner;
    session->controls.Clear();
    session->pendingCommands.Clear();
    session->ownCar = session->viewedCar = car.get();
    session->keyboardDriving = 1;
    queued.clear();
    testing::WatchGamePackets(Watch);
  }
  void TearDown() override {
    testing::WatchGamePackets(nullptr);
    ResetInputState();
    ControllersStarted = 0;
    DisplayWidth = DisplayHeight = 0;
    car.reset();
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
  }
  uint16_t Word(int index) {
    ReadPlayerControls(*session);
    return session->controls[index];
  }
  // A steering axis read straight, without smoothing, speed reduction or
  // wheel-turn compensation.
  void PlainAxisSteering() {
    ControlType = 1;
    SteerSmooth = 0;
    SpeedSteerReductionWm = 0;
    TurnCompensation = 0;
  }

  Screen owner{};
  std::unique_ptr<Car> car;
  std::unique_ptr<GameSession> session;
};

TEST_F(PlayerInputTest, SteeringWordsStayWithinOneAnd65535) {
  PlainAxisSteering();
  // round(value x 32767) + 0x8000, exact halves to even.
  struct Row {
    float steer;
    uint16_t word;
  } rows[] = {{0, 32768}, {1, 65535}, {-1, 1}, {0.5f, 49152}, {-0.5f, 16384}, {3, 65535}, {-3, 1}};
  for (const Row& r : rows) {
    ControllerInputs.steer = r.steer;
    EXPECT_EQ(Word(CTL_STEER), r.word) << r.steer;
  }
  // The mouse at the left edge steers fully left; the right edge is the
  // last pixel, one short of full right.
  ControlType = 0;
  SteerKb = 0;
  MouseNonLinear = 0;
  Mouse.x = -50;
  EXPECT_EQ(Word(CTL_STEER), 1);
  Mouse.x = 900;
  EXPECT_EQ(Word(CTL_STEER), 32768 + 32685);  // (2 / 800) x 399 = 0.9975
}

TEST_F(PlayerInputTest, CentredSteeringAndNoPedalsUnderTheStartCover) {
  PlainAxisSteering();
  DualAxis = 1;
  ControllerInputs.steer = 1;
  ControllerInputs.throttle = ControllerInputs.brake = 1;
  session->startCover = 1;
  ReadPlayerControls(*session);
  EXPECT_EQ(session->controls[CTL_STEER], STEER_CENTRE);
  EXPECT_EQ(session->controls[CTL_THROTTLE], 0);
  EXPECT_EQ(session->controls[CTL_BRAKE], 0);
  session->startCover = 0;
  session->ownCar = nullptr;
  ReadPlayerControls(*session);
  EXPECT_EQ(session->controls[CTL_STEER], STEER_CENTRE);
  EXPECT_EQ(session->controls[CTL_THROTTLE], 0);
}

TEST_F(PlayerInputTest, KeysRampThePedalsAndTheClutchJumps) {
  ControlType = 0;
  ThrBrkRate = 4;  // pedal travels per second; 0.1 s frames
  KeyDown[ControlKey[KAC_ACCEL]] = 1;
  KeyDown[ControlKey[KAC_CLUTCH]] = 1;
  // 0.4, 0.8, then held at 1; x 65535, rounded.
  EXPECT_EQ(Word(CTL_THROTTLE), 26214);
  EXPECT_EQ(session->controls[CTL_CLUTCH], 65535);
  EXPECT_EQ(Word(CTL_THROTTLE), 52428);
  EXPECT_EQ(Word(CTL_THROTTLE), 65535);
  KeyDown[ControlKey[KAC_ACCEL]] = 0;
  KeyDown[ControlKey[KAC_CLUTCH]] = 0;
  EXPECT_EQ(Word(CTL_THROTTLE), 39321);  // 0.6
  EXPECT_EQ(session->controls[CTL_CLUTCH], 39321);
  // An open child screen takes the keys away: the pedal ramps down.
  Screen child{};
  owner.child = &child;
  KeyDown[ControlKey[KAC_ACCEL]] = 1;
  EXPECT_EQ(Word(CTL_THROTTLE), 13107);  // 0.2
  owner.child = nullptr;
}

TEST_F(PlayerInputTest, PedalAxesHaveADeadBandAtEachEnd) {
  ControlType = 1;
  DualAxis = 1;
  ButtonHandbrake = 0;
  // (input - 0.05) / 0.9, clamped, x 65535.
  struct Row {
    float input;
    uint16_t word;
  } rows[] = {{0, 0}, {0.05f, 0}, {0.5f, 32768}, {0.95f, 65535}, {1, 65535}};
  for (const Row& r : rows) {
    ControllerInputs.throttle = r.input;
    ControllerInputs.handbrake = r.input;
    EXPECT_EQ(Word(CTL_THROTTLE), r.word) << r.input;
    EXPECT_EQ(session->controls[CTL_HANDBRAKE], r.word) << r.input;
  }
  // With "Dual Axis " 2 the pedals are keys even on a wheel.
  DualAxis = 2;
  ControllerInputs.throttle = 1;
  session->pedalThrottle = 0;
  EXPECT_EQ(Word(CTL_THROTTLE), 0);
}

TEST_F(PlayerInputTest, OneResetRequestPerPressAndOnlyWhenNearlyStopped) {
  int key = ControlKey[KAC_RESET];
  car->speed = 0;
  KeyDown[key] = 1;
  EXPECT_EQ(Word(CTL_RESET), 1);
  EXPECT_EQ(Word(CTL_RESET), 0);  // still held
  KeyDown[key] = 0;
  EXPECT_EQ(Word(CTL_RESET), 0);
  // Pressed while the car moves: no request, and none when it then stops
  // under the held key.
  car->speed = 5;
  KeyDown[key] = 1;
  EXPECT_EQ(Word(CTL_RESET), 0);
  car->speed = 0;
  EXPECT_EQ(Word(CTL_RESET), 0);
  // A key held through the race start (which sets the latch) acts only
  // after it was released.
  KeyDown[key] = 0;
  Word(CTL_RESET);
  session->resetLatch = session->pitLimiterLatch = 1;
  KeyDown[key] = 1;
  KeyDown[ControlKey[KAC_PITSPEED]] = 1;
  EXPECT_EQ(Word(CTL_RESET), 0);
  EXPECT_EQ(session->controls[CTL_PIT_LIMITER], 0);
  KeyDown[key] = KeyDown[ControlKey[KAC_PITSPEED]] = 0;
  Word(CTL_RESET);
  KeyDown[key] = KeyDown[ControlKey[KAC_PITSPEED]] = 1;
  EXPECT_EQ(Word(CTL_RESET), 1);
  EXPECT_EQ(session->controls[CTL_PIT_LIMITER], 1);
}

// Keyboard steering with slide help on a car sliding 0.1 rad to the left
// of its heading, the front wheels gripping at 1.0: the window is
// atan(1) x 0.8 = 0.6283 rad wide either side of the slide, centred on
// half of it, and pulled toward the plain lock below 9 m/s forward.
TEST_F(PlayerInputTest, SlideHelpWidensTheKeyboardWindowWithSpeed) {
  ControlType = 0;
  SteerKb = 2;
  KbLimitMul = 0.8f;
  KbSteerRate = 1;
  SpeedSteerReductionKb = 0;
  FrameGameMs = 1000;  // one step reaches the target, and the 1.6 rad lead covers it
  car->setup->steerLock = 45;
  float lock = 45 * PI / 180;
  car->orientation = IdentityMatrix3();
  for (Wheel& w : car->wheels) {
    w.groundContact = 1;
    w.ground.grip = 1.0f;
  }
  struct Row {
    float forwardSpeed;
    float angle;  // centre + target: the upper edge of the window
  } rows[] = {
      {0.0f, lock},      // no slide: the plain lock
      {5.0f, 0.75685f},  // g = 0.5: (0.72832 - lock) x 0.5 + lock
      {9.0f, 0.72832f},  // 0.1 + 0.62832
  };
  KeyDown[ControlKey[KAC_KBS_L]] = 1;
  for (const Row& r : rows) {
    float speed = r.forwardSpeed / std::cos(0.1f);
    car->velocity = {-speed * std::sin(0.1f), r.forwardSpeed, 0};
    car->speed = speed;
    car->steerAngle = 0;
    session->keyboardSteerAngle = 0;
    uint16_t word = Word(CTL_STEER);
    float value = -(r.angle / lock);
    EXPECT_NEAR(word, std::round(value * 32767) + 32768, 2) << r.forwardSpeed;
  }
  // Both keys keep the angle as it is.
  KeyDown[ControlKey[KAC_KBS_R]] = 1;
  float kept = session->keyboardSteerAngle;
  Word(CTL_STEER);
  EXPECT_EQ(session->keyboardSteerAngle, kept);
}

// The slide is the centre of mass's: a car turning at 0.5 rad/s with its
// centre of mass 1.2 m ahead of the body origin, the centre going straight
// ahead at 20 m/s, does not slide, though its origin moves at 0.6 m/s
// sideways (0.5 x 1.2). The window is then the plain 0.62832 either side;
// read from the origin it would lean 0.03 rad (0.6 / 20) and give
// 0.6283 + 0.015 to the left.
TEST_F(PlayerInputTest, SlideHelpReadsTheSlideAtTheCentreOfMass) {
  ControlType = 0;
  SteerKb = 2;
  KbLimitMul = 0.8f;
  KbSteerRate = 1;
  SpeedSteerReductionKb = 0;
  FrameGameMs = 1000;
  car->setup->steerLock = 45;
  const float lock = 45 * PI / 180;
  car->orientation = IdentityMatrix3();
  for (Wheel& w : car->wheels) {
    w.groundContact = 1;
    w.ground.grip = 1.0f;
  }
  car->centreOfMass = {0, 1.2f, 0};
  car->angularVelocity = {0, 0, 0.5f};
  car->velocity = {0.6f, 20.0f, 0};
  car->speed = std::sqrt(0.36f + 400.0f);
  car->steerAngle = 0;
  session->keyboardSteerAngle = 0;
  KeyDown[ControlKey[KAC_KBS_L]] = 1;
  const float angle = std::atan(1.0f) * 0.8f;
  EXPECT_NEAR(Word(CTL_STEER), std::round(-(angle / lock) * 32767) + 32768, 2);
}

TEST_F(PlayerInputTest, KeyboardSteeringLeadsTheWheelByALimitedAngle) {
  ControlType = 0;
  SteerKb = 1;
  KbSteerRate = 1;
  SpeedSteerReductionKb = 0;
  car->setup->steerLock = 45;
  car->steerAngle = 0;
  KeyDown[ControlKey[KAC_KBS_L]] = 1;
  // The kept angle moves 0.1 rad in the 0.1 s frame, the word 0.16 rad
  // ahead of the wheel at most: here the kept angle decides.
  uint16_t word = Word(CTL_STEER);
  EXPECT_NEAR(session->keyboardSteerAngle, 0.1f, 1e-6);
  EXPECT_EQ(word, static_cast<uint16_t>(std::lround(-0.1 / (PI / 4) * 32767) + 32768));
  // With a kept angle far ahead of the wheel, the lead limit holds it.
  session->keyboardSteerAngle = 0.7f;
  word = Word(CTL_STEER);
  EXPECT_EQ(word, static_cast<uint16_t>(std::lround(-0.16 / (PI / 4) * 32767) + 32768));
}

// A player's own set-up whose steering lock reads 0 (from a packet or a
// replay) is clamped to the smallest lock before the car uses it, so the
// steering never divides by zero.
TEST_F(PlayerInputTest, AZeroSteeringLockIsClampedBeforeItIsUsed) {
  CarSetup own = car->setups[0].setup;
  own.steerLock = 0;
  auto ownCar = std::make_unique<Car>();
  CarLoadRequest request;
  request.car = "VZA";
  request.setup = &own;
  request.colourIndex = 0;
  ASSERT_TRUE(CarDefinition::Load(*ownCar, request));
  EXPECT_GE(own.steerLock, 9);
  session->ownCar = session->viewedCar = ownCar.get();
  ControlType = 0;
  SteerKb = 1;
  KeyDown[ControlKey[KAC_KBS_L]] = 1;
  uint16_t word = Word(CTL_STEER);
  EXPECT_GE(word, 1);
  EXPECT_LT(word, STEER_CENTRE);
  session->ownCar = session->viewedCar = car.get();
}

TEST_F(PlayerInputTest, TheLowestGearControlDownChoosesTheGear) {
  ControlType = 1;
  PlayerProfile.shiftType = 2;
  int top = car->gearCount - 1;
  auto press = [&](std::initializer_list<int> functions) {
    memset(ControllerButtons, 0, sizeof ControllerButtons);
    for (int f : functions) ControllerButtons[ControlButton[f]] = 1;
    return Word(CTL_GEAR);
  };
  EXPECT_EQ(press({}), 1);  // neutral
  EXPECT_EQ(press({KAC_REVERSE, KAC_G1}), 0);
  EXPECT_EQ(press({KAC_G1, KAC_G3}), 2);
  EXPECT_EQ(press({KAC_G3}), 4);
  EXPECT_EQ(press({KAC_G7}), std::min(8, top));
  // Without a shifter there is no gear lever.
  PlayerProfile.shiftType = 0;
  EXPECT_EQ(press({KAC_G3}), NO_GEAR_LEVER);
  PlayerProfile.shiftType = 2;
  ControlType = 0;
  EXPECT_EQ(press({KAC_G3}), NO_GEAR_LEVER);
}

TEST_F(PlayerInputTest, LookAnglesFallIntoFiveSectors) {
  SteerLook = 1;  // the look angle itself
  struct Row {
    float angle;
    uint16_t word;
  } rows[] = {{0, 0},          {PI / 4, 0},     {0.8f, 4},  {3 * PI / 4, 4}, {2.4f, 5},
              {-PI / 4, 0},    {-0.8f, 6},      {-3 * PI / 4, 6},         {-2.4f, 7}};
  for (const Row& r : rows) {
    session->lookAngle = r.angle;
    EXPECT_EQ(Word(CTL_LOOK), r.word) << r.angle;
  }
  // Only the own car's driver looks about.
  Car other;
  session->viewedCar = &other;
  session->lookAngle = 2.4f;
  EXPECT_EQ(Word(CTL_LOOK), 0);
}

TEST_F(PlayerInputTest, ZoomStopsAt40And120Degrees) {
  GfxTripleScreen = 0;
  DriverFov = 45;
  KeyDown[ControlKey[KAC_ZOOM_IN]] = 1;
  Word(CTL_STEER);  // 40 degrees per second for 0.1 s
  EXPECT_FLOAT_EQ(DriverFov, 41);
  Word(CTL_STEER);
  EXPECT_FLOAT_EQ(DriverFov, 40);
  KeyDown[ControlKey[KAC_ZOOM_IN]] = 0;
  KeyDown[ControlKey[KAC_ZOOM_OUT]] = 1;
  DriverFov = 118;
  Word(CTL_STEER);
  EXPECT_FLOAT_EQ(DriverFov, 120);
  Word(CTL_STEER);
  EXPECT_FLOAT_EQ(DriverFov, 120);
  EXPECT_FLOAT_EQ(ViewScaleFactor, 2 * std::tan(120 * PI / 360));
}

TEST_F(PlayerInputTest, PendingCommandsActForOneFrame) {
  session->pendingCommands[CTL_IGNITION] = 1;
  session->pendingCommands[CTL_INDICATORS] = 3;
  ReadPlayerControls(*session);
  EXPECT_EQ(session->controls[CTL_IGNITION], 1);
  EXPECT_EQ(session->controls[CTL_INDICATORS], 3);
  EXPECT_EQ(session->pendingCommands[CTL_IGNITION], 0);
  EXPECT_EQ(session->pendingCommands[CTL_STEER], STEER_CENTRE);
  EXPECT_EQ(session->pendingCommands[CTL_GEAR], NO_GEAR_LEVER);
  ReadPlayerControls(*session);
  EXPECT_EQ(session->controls[CTL_IGNITION], 0);
  EXPECT_EQ(session->controls[CTL_INDICATORS], 0);
}

TEST_F(PlayerInputTest, HornAndFlashChangesGoToTheOtherPlayers) {
  PlayerProfile.hornNumber = 2;
  KeyDown[ControlKey[KAC_HORN]] = 1;
  ReadPlayerControls(*session);
  EXPECT_EQ(session->controls[CTL_HORN], 3);
  EXPECT_TRUE(queued.empty());  // single player: nobody to tell
  NetworkGame = 1;
  ReadPlayerControls(*session);
  ReadPlayerControls(*session);
  KeyDown[ControlKey[KAC_HORN]] = 0;
  KeyDown[ControlKey[KAC_FLASH]] = 1;
  ReadPlayerControls(*session);
  std::vector<std::vector<uint8_t>> expected = {{30, 3, 0, 0}, {30, 0, 0, 0}, {31, 1, 0, 0}};
  EXPECT_EQ(queued, expected);
  EXPECT_EQ(session->hornChanged, 1);
  // Shift held: the horn key goes to the in-game keys, not the horn.
  queued.clear();
  KeyDown[ControlKey[KAC_FLASH]] = 0;
  KeyDown[ControlKey[KAC_HORN]] = 1;
  ShiftHeld = 1;
  ReadPlayerControls(*session);
  EXPECT_EQ(session->controls[CTL_HORN], 0);
  NetworkGame = 0;
}

}  // namespace
}  // namespace qov::testing
