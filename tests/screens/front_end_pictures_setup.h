// What every picture test of the front end's screens starts from: the
// sample data, the picture device, the tables, the settings, the default
// controls and AI names, no background picture, and the clock of a running
// game.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ai/ai.h"
#include "car/tyre_slip_curve.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "graphics/background_sky.h"
#include "tests/support/interface_picture.h"
#include "screens/screen_services.h"
#include "tools/content/content.h"
#include "ui/screen.h"

namespace qov::testing {

class FrontEndPictureFixture : public InterfacePictureTest {
 protected:
  static constexpr uint32_t BACKGROUND = 0xFF101418;

  // Ends with the test skipped (no picture device here) or failed when it
  // cannot start: the caller's SetUp returns then (`Started`).
  void StartFrontEnd(int width, int height) {
    std::string error;
    ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
    StartPictures(width, height);
    if (!Started()) return;
    BuildSineTables();
    Crc32MakeTable();
    BuildTyreSlipCurves();
    LoadConfig();
    SetDefaultControlBindings();
    LoadAiNames("data\\misc\\drv.nam");
    ClearBackgroundStack();
    FirstTime = 0;
    StartKind = START_NORMAL;
    GameClockMs = 50000;
    // A first run's race settings: a replay played earlier in the process
    // (the intro) gives the race setup its own.
    SetupQualifyingMinutes = SetupRaceLength = 0;
    SetupWind = 1;
  }
  bool Started() { return !IsSkipped() && !HasFatalFailure(); }
  // Closes the top screen and those that follow it, drawing nothing.
  static void CloseScreens(Screen*& top) {
    for (int n = 0; top && n < 8; ++n) {
      top->alive = 0;
      NoRender = 1;
      top = Screen::Frame(top);
    }
    NoRender = 0;
  }
};

}  // namespace qov::testing
