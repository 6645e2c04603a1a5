// The controls screen drawn by the OpenGL device (SDL's offscreen driver on
// Mesa's software renderer) with the sample data's font and box pictures,
// a scripted wheel attached, compared with committed pictures. Run with
// QOV_UPDATE_PICTURES=1 to write them anew, and look at them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/control_functions.h"
#include "controls/controllers.h"
#include "controls/controls_screen.h"
#include "core/config.h"
#include "core/player_profile.h"
#include "graphics/gfx_services.h"
#include "platform/joysticks.h"
#include "tests/support/interface_picture.h"
#include "tests/support/parent_screen.h"
#include "ui/screen.h"

namespace qov {
namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

class ControlsScreenPictureTest : public testing::InterfacePictureTest {
 protected:
  void SetUp() override {
    StartPictures(WIDTH, HEIGHT);
    if (IsSkipped() || HasFatalFailure()) return;
    std::filesystem::create_directories("data/misc");
    LoadConfig();
    SetDefaultControlBindings();
    ClearBackgroundStack();
    SetJoystickBackend(&fake);
    ResetAxisCalibration();
    PlayerProfile.shiftType = 2;
  }
  void TearDown() override {
    if (parent.child) {
      parent.child->alive = 0;
      Screen::Frame(&parent);
    }
    ReleaseDirectInput();
    SetJoystickBackend(nullptr);
    PlayerProfile.shiftType = 0;
    InterfacePictureTest::TearDown();
  }

  testing::ColourImage Draw(int page) {
    reinterpret_cast<ControlsScreen*>(parent.child)->page = page;
    return DrawnFrame(
        0xFF182028, [](void* p) { Screen::Frame(static_cast<Screen*>(p)); }, &parent);
  }

  FakeJoysticks fake;
  Screen parent{};
};

// Wheel control with a wheel of three axes: its pedals half down and the
// wheel a little to the left.
TEST_F(ControlsScreenPictureTest, TheButtonsAndTheAxesPagesWithAWheel) {
  FakeJoysticks::Device& wheel = fake.Plug("01", "Wheel", 3, 1, 16);
  ControlType = 1;
  DualAxis = 1;
  AxisBinding[AXIS_STEER] = 0;
  AxisBinding[AXIS_THROTTLE] = 1;
  AxisBinding[AXIS_BRAKE] = 2;
  ASSERT_EQ(InitDirectInput(), 0);
  for (int raw : {-1000, 1000}) {
    for (int16_t& a : wheel.state.axes) a = static_cast<int16_t>(raw);
    PollControllers();
  }
  wheel.state.axes[0] = -300;
  wheel.state.axes[1] = 0;
  wheel.state.axes[2] = -600;
  ReadGameControllers();
  Screen::Init(&parent, nullptr, testing::RunChildFrame, Screen::DefaultEvent, nullptr, 0);
  Screen::SetChild(&parent, OpenControlsScreen(&parent, 0));

  testing::ColourImage buttons = Draw(CONTROLS_PAGE_BUTTONS_1);
  ASSERT_EQ(buttons.width, WIDTH);
  EXPECT_TRUE(testing::MatchesPicture(buttons, QOV_SOURCE_DIR "/tests/controls/controls_screen_buttons.png", 6, 64));
  testing::ColourImage axes = Draw(CONTROLS_PAGE_AXES);
  EXPECT_TRUE(testing::MatchesPicture(axes, QOV_SOURCE_DIR "/tests/controls/controls_screen_axes.png", 6, 64));
}

}  // namespace
}  // namespace qov
