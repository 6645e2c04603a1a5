// Display mode changes on the recording device: the device is reset to the
// new size, the three-screen mode follows the shape of a full-screen
// display, and a loaded world builds its graphics again.
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/display.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "tests/support/recording_device.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {
namespace {

// Members initialise in declaration order, so the recording device already exists when the
// desktop, display and window settings are saved. TearDown puts those settings back, since the
// tests overwrite the globals.
class DisplayModesTest : public ::testing::Test {
 protected:
  testing::ScopedRecordingDevice device{true, [](RecordingGfxApi& api) {
                                          // The 3072 x 768 mode must be in the adapter's list,
                                          // because a full-screen mode is chosen by its index
                                          // there and not by its size.
                                          api.adapters[0].modes.push_back({3072, 768, 60, FMT_X8R8G8B8});
                                          api.adapters[0].desktop = {1280, 1024, 60, FMT_X8R8G8B8};
                                        }};
  RecordingGfxApi& api = device.api();
  TrackWorld world;
  int savedDesktop[2] = {DesktopWidth, DesktopHeight}, savedDisplay[2] = {DisplayWidth, DisplayHeight};
  int savedWindowed = StartWindowed;

  void SetUp() override {
    ASSERT_EQ(device.createResult, 0);
    CurrentWorld = &world;
  }
  void TearDown() override {
    // The world is a member of the fixture and is destroyed after TearDown, so the global pointer
    // to it is cleared first.
    CurrentWorld = nullptr;
    DesktopWidth = savedDesktop[0], DesktopHeight = savedDesktop[1];
    DisplayWidth = savedDisplay[0], DisplayHeight = savedDisplay[1];
    StartWindowed = savedWindowed;
    GfxTripleScreen = 0;
  }
  // Returns the index of the first mode of this size, whatever its refresh rate or format, or -1
  // when the adapter lists none.
  int ModeOf(int width, int height) {
    const GfxAdapter& a = CurrentGfxAdapter();
    for (int i = 0; i < a.modeCount; ++i) {
      if (a.modes[static_cast<size_t>(i)].width == width && a.modes[static_cast<size_t>(i)].height == height) return i;
    }
    return -1;
  }
};

TEST_F(DisplayModesTest, AFullScreenModeResetsTheDeviceAndRebuildsTheWorld) {
  const int mode = ModeOf(1024, 768);
  ASSERT_GE(mode, 0);
  EXPECT_EQ(SetFullScreenMode(mode), 1);
  EXPECT_EQ(api.resets, 1);
  EXPECT_EQ(api.present.backBufferWidth, 1024);
  EXPECT_EQ(api.present.windowed, 0);
  EXPECT_EQ(world.loadStage, 17);  // back to its graphics stage
  EXPECT_EQ(GfxSceneOpen, 1);      // the render textures reset, the scene begun again
  EXPECT_EQ(GfxTripleScreen, 0);
  // The same mode again changes nothing.
  world.loadStage = 0;
  // With loadStage put back to 0, a needless rebuild would show as a changed stage and a needless
  // reset as a second one in api.resets.
  SetFullScreenMode(mode);
  EXPECT_EQ(api.resets, 1);
  EXPECT_EQ(world.loadStage, 0);
}

// 3072 x 768 is 4:1, the shape of three 1024 x 768 screens side by side. Leaving full screen must
// clear the flag again.
TEST_F(DisplayModesTest, ThreeScreensAreOneFullScreenShapeAndNotAWindow) {
  const int wide = ModeOf(3072, 768);
  ASSERT_GE(wide, 0);
  SetFullScreenMode(wide);
  EXPECT_EQ(DisplayWidth, 3072);
  EXPECT_TRUE(IsTripleScreenMode());
  EXPECT_EQ(GfxTripleScreen, 1);
  DesktopWidth = 1280;
  DesktopHeight = 1024;
  EXPECT_EQ(SetWindowedMode(), 1);
  EXPECT_EQ(GfxTripleScreen, 0);
  EXPECT_EQ(api.present.windowed, 1);
}

TEST_F(DisplayModesTest, AWindowFitsOnTheDesktopWithItsFrame) {
  SetFullScreenMode(ModeOf(1024, 768));
  DesktopWidth = 1280;
  DesktopHeight = 1024;
  // The wanted size equals the desktop, which leaves no room for a frame. The result is 1152 x
  // 928, 128 narrower and 96 lower.
  DisplayWidth = 1280;
  DisplayHeight = 1024;
  world.loadStage = 0;
  EXPECT_EQ(SetWindowedMode(), 1);
  EXPECT_EQ(DisplayWidth, 1152);
  EXPECT_EQ(DisplayHeight, 928);
  EXPECT_EQ(api.present.backBufferWidth, 1152);
  EXPECT_EQ(api.present.backBufferHeight, 928);
  EXPECT_EQ(world.loadStage, 17);
}

TEST_F(DisplayModesTest, AWorldStillLoadingIsLeftToFinish) {
  // Stage 5 comes before the graphics stage 17, so the mode change must not move the world forward
  // to it.
  world.loadStage = 5;
  SetFullScreenMode(ModeOf(1024, 768));
  EXPECT_EQ(world.loadStage, 5);
}

}  // namespace
}  // namespace qov
