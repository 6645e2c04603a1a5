// "Window while connecting" on the recording device: a full-screen display
// becomes a window while a connecting screen runs and full screen again
// after it, in the mode it had; nothing changes with the option off or in
// a window already.
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/core.h"
#include "core/display.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "screens/connect_window.h"
#include "tests/support/recording_device.h"

namespace qov {
namespace {

TEST(ConnectWindowTest, FullScreenGivesWayToAWindowAndComesBack) {
  struct Row {
    const char* what;
    int option;
    bool fullScreen;
    // Expected state between the two calls, not whether a switch happened: the last row starts in
    // a window, so it is true there although nothing changes.
    bool windowedWhileConnecting;
  };
  const Row rows[] = {
      {"full screen, the option on", 1, true, true},
      {"full screen, the option off", 0, true, false},
      {"a window already", 1, false, true},
  };
  // These globals outlive the test and the rows change them, so their values are kept here and put
  // back after the loop.
  const int savedLink = WindowedLink, savedWindowed = StartWindowed;
  const int savedDisplay[2] = {DisplayWidth, DisplayHeight}, savedDesktop[2] = {DesktopWidth, DesktopHeight};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    testing::ScopedRecordingDevice device;
    ASSERT_EQ(device.createResult, 0);
    DesktopWidth = 1280;
    DesktopHeight = 1024;
    // Stays -1 when the adapter lists no 1024x768 mode, which the assertion below catches before
    // the index is used. The loop has no break, so of several such modes the last one is taken.
    int mode = -1;
    const GfxAdapter& a = CurrentGfxAdapter();
    for (int i = 0; i < a.modeCount; ++i) {
      if (a.modes[static_cast<size_t>(i)].width == 1024 && a.modes[static_cast<size_t>(i)].height == 768) mode = i;
    }
    ASSERT_GE(mode, 0);
    if (r.fullScreen) {
      SetFullScreenMode(mode);
    } else {
      SetWindowedMode();
    }
    WindowedLink = r.option;
    WindowWhileConnecting();
    // The setting and the device's present parameters are checked separately: a flag that flipped
    // without the device being reset to match would fail on the next line.
    EXPECT_EQ(StartWindowed, r.windowedWhileConnecting ? 1 : 0);
    EXPECT_EQ(device.api().present.windowed, r.windowedWhileConnecting ? 1 : 0);
    RestoreAfterConnecting();
    EXPECT_EQ(StartWindowed, r.fullScreen ? 0 : 1) << "as it was before";
    EXPECT_EQ(device.api().present.windowed, r.fullScreen ? 0 : 1);
    // Only the full-screen rows chose a mode. The index is compared as well as the width, since
    // modes of different height or format can share a width of 1024.
    if (r.fullScreen) {
      EXPECT_EQ(DisplayModeIndex, mode);
      EXPECT_EQ(device.api().present.backBufferWidth, 1024);
    }
    // A second call with no connecting screen in between must leave the display alone: the first
    // row stays at 0, the last at 1.
    RestoreAfterConnecting();
    EXPECT_EQ(StartWindowed, r.fullScreen ? 0 : 1) << "restored once";
  }
  WindowedLink = savedLink;
  StartWindowed = savedWindowed;
  DisplayWidth = savedDisplay[0], DisplayHeight = savedDisplay[1];
  DesktopWidth = savedDesktop[0], DesktopHeight = savedDesktop[1];
}

}  // namespace
}  // namespace qov
