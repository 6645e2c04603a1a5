// SDL's side of the game controllers: the scaling of raw axis values and
// force levels, and a virtual joystick read through the SDL backend with
// its hat directions, buttons and pulling out.
#include <gtest/gtest.h>

#include "platform/joysticks.h"

namespace qov {
namespace {

TEST(JoystickScaleTest, RawAxesAndForcesInTheLayersUnits) {
  struct Case {
    int raw, scaled;
  };
  // raw x 1000 / 32767, rounded; -32768 reads as -32767.
  for (const Case& c : {Case{0, 0}, Case{32767, 1000}, Case{-32768, -1000}, Case{-32767, -1000}, Case{16384, 500},
                        Case{-16384, -500}, Case{16, 0}, Case{17, 1}, Case{3277, 100}}) {
    EXPECT_EQ(ScaleJoystickAxis(c.raw), c.scaled) << c.raw;
  }
  // magnitude x 32767 / 10000, rounded, halves away from 0.
  for (const Case& c : {Case{0, 0}, Case{10000, 32767}, Case{-10000, -32767}, Case{5000, 16384}, Case{20000, 32767},
                        Case{14142, 32767}, Case{1, 3}}) {
    EXPECT_EQ(ForceLevel(c.raw), c.scaled) << c.raw;
  }
}

class VirtualJoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    id = AttachVirtualJoystick("QOV platform stick", 9, 40, 2);
    if (id < 0) GTEST_SKIP() << "no virtual joysticks in this SDL";
    ASSERT_TRUE(SdlJoysticks().Start());
  }
  void TearDown() override {
    SdlJoysticks().Stop();
    if (id >= 0) DetachVirtualJoystick(id);
  }
  int32_t id = -1;
};

TEST_F(VirtualJoystickTest, ItsAxesHatsAndButtonsReadInTheLayersShape) {
  JoystickBackend& sdl = SdlJoysticks();
  sdl.Update();
  bool listed = false;
  for (const JoystickIdentity& j : sdl.List()) listed |= j.id == id && j.name == "QOV platform stick";
  ASSERT_TRUE(listed);
  EXPECT_FALSE(sdl.ListChanged());
  JoystickLayout layout;
  int handle = sdl.Open(id, &layout);
  ASSERT_GE(handle, 0);
  // At most 8 axes and 32 buttons are read.
  EXPECT_EQ(layout.axes, 8);
  EXPECT_EQ(layout.hats, 2);
  EXPECT_EQ(layout.buttons, 32);
  EXPECT_FALSE(layout.forceFeedback);

  ASSERT_TRUE(SetVirtualJoystickAxis(id, 0, -32768));
  ASSERT_TRUE(SetVirtualJoystickAxis(id, 7, 16384));
  ASSERT_TRUE(SetVirtualJoystickHat(id, 0, 2 | 1));  // right and up
  ASSERT_TRUE(SetVirtualJoystickHat(id, 1, 8));      // left
  ASSERT_TRUE(SetVirtualJoystickButton(id, 31, true));
  sdl.Update();
  JoystickState state;
  ASSERT_TRUE(sdl.Read(handle, &state));
  EXPECT_EQ(state.axes[0], -1000);
  EXPECT_EQ(state.axes[7], 500);
  EXPECT_EQ(state.hats[0], 4500u);
  EXPECT_EQ(state.hats[1], 27000u);
  EXPECT_EQ(state.hats[2], HAT_CENTRED);
  EXPECT_EQ(state.buttons[31], 1);
  EXPECT_EQ(state.buttons[0], 0);

  // Pulled out: it reads no more, and the list says it changed.
  ASSERT_TRUE(DetachVirtualJoystick(id));
  id = -1;
  sdl.Update();
  EXPECT_FALSE(sdl.Read(handle, &state));
  EXPECT_TRUE(sdl.ListChanged());
  sdl.Close(handle);
}

}  // namespace
}  // namespace qov
