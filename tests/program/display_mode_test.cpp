/*
 * Checks how a display mode is picked from an adapter's list and how the window size and cursor
 * clipping follow from the settings. The configured mode and the run mode go in through globals,
 * ChooseDisplayMode matches them against the list, and the index and size come back through
 * globals too. Since the choice is also written back to the settings, they must be loaded again
 * before each independent case. Most tests use hand-made lists; one builds its list from modes as
 * a real display reports them.
 */
#include "core/program/display_mode.h"

#include <gtest/gtest.h>

#include <cstring>


namespace qov {
namespace {

DisplayModeEntry Mode(int w, int h, int is16, int refresh, int skip = 0) {
  DisplayModeEntry e;
  e.width = w;
  e.height = h;
  e.is16Bit = static_cast<uint8_t>(is16);
  e.format = is16 ? 16 : 32;
  // The rate is stored in one byte, so test rates must stay at or below 255.
  e.refresh = static_cast<uint8_t>(refresh);
  e.skip = static_cast<uint8_t>(skip);
  return e;
}

GfxAdapter Adapter(std::vector<DisplayModeEntry> modes) {
  GfxAdapter a;
  a.modes = std::move(modes);
  // Counted from the member, because the parameter has been moved from by now.
  a.modeCount = static_cast<int>(a.modes.size());
  return a;
}

class DisplayModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadConfig();
    RunMode = RUN_GAME;
  }
  void TearDown() override {
    // One test ends in a mode without graphics and another sets a desktop size; both are globals
    // that would reach the next test.
    RunMode = RUN_GAME;
    DesktopWidth = DesktopHeight = 0;
  }
  // The arguments keep the order of the "Screen Info" setting: 16-bit flag, refresh rate, width,
  // height.
  void Configure(int is16, int refresh, int w, int h) {
    ScreenInfo = DisplayModeSetting{is16, refresh, w, h};
  }
};

TEST_F(DisplayModeTest, Choice) {
  struct Row {
    const char* what;
    int config[4];
    std::vector<DisplayModeEntry> modes;
    int index;
    int width, height;
  };
  const std::vector<DisplayModeEntry> list = {
      Mode(800, 600, 1, 60),   Mode(1024, 768, 1, 60),  Mode(1024, 768, 1, 75), Mode(1024, 768, 1, 85),
      Mode(1024, 768, 0, 60),  Mode(1280, 1024, 0, 60), Mode(1600, 1200, 1, 60, 1),
  };
  // With 80 Hz asked for, indexes 1 to 3 have the right size and depth at 60, 75 and 85 Hz; 85 is
  // too high, so the last one left is 2. The fallback also takes the last that fits: index 3, as
  // index 4 is 32-bit. In the fifth row the 1024 x 768 modes fail on depth and on 120 Hz, which
  // leaves the first mode.
  const Row rows[] = {
      {"exact match", {0, 60, 1280, 1024}, list, 5, 1280, 1024},
      {"the last match not above the refresh wins", {1, 80, 1024, 768}, list, 2, 1024, 768},
      {"skipped modes never match", {1, 60, 1600, 1200}, list, 3, 1024, 768},
      {"no match: last 16-bit 1024 x 768 of at most 100 Hz", {0, 0, 640, 480}, list, 3, 1024, 768},
      {"no match and no 1024 x 768: first mode", {1, 60, 1920, 1080},
       {Mode(640, 480, 0, 60), Mode(800, 600, 1, 60), Mode(1024, 768, 0, 60), Mode(1024, 768, 1, 120)}, 0, 640, 480},
      {"no match: a skipped first mode is passed over", {1, 60, 1920, 1080},
       {Mode(320, 200, 1, 60, 1), Mode(800, 600, 1, 60)}, 1, 800, 600},
  };
  for (const Row& row : rows) {
    // Run again by hand for every row, because the previous choice has overwritten ScreenInfo.
    SetUp();
    Configure(row.config[0], row.config[1], row.config[2], row.config[3]);
    GfxAdapter adapter = Adapter(row.modes);
    ChooseDisplayMode(adapter);
    EXPECT_EQ(DisplayModeIndex, row.index) << row.what;
    EXPECT_EQ(DisplayWidth, row.width) << row.what;
    EXPECT_EQ(DisplayHeight, row.height) << row.what;
    // Index and size always name the same mode.
    ASSERT_GE(DisplayModeIndex, 0);
    EXPECT_EQ(adapter.modes[DisplayModeIndex].width, DisplayWidth) << row.what;
    EXPECT_EQ(adapter.modes[DisplayModeIndex].height, DisplayHeight) << row.what;
    // The setting takes the chosen size, so after a fallback it no longer holds what was asked
    // for.
    EXPECT_EQ(ScreenInfo.width, DisplayWidth) << row.what;
  }
}

TEST_F(DisplayModeTest, StoredModesFoundBySameMatching) {
  GfxAdapter adapter = Adapter({Mode(800, 600, 1, 60), Mode(1024, 768, 1, 0), Mode(1024, 768, 1, 60)});
  StoredDisplayModes[0] = {1, 60, 800, 600};
  StoredDisplayModes[1] = {1, 0, 1024, 768};
  // At most 100 Hz fits both 1024 x 768 modes and the later one wins, while the entry above asks
  // for 0 and can only take the mode with rate 0. An entry that matches nothing gets -1 and no
  // fallback.
  StoredDisplayModes[2] = {1, 100, 1024, 768};
  StoredDisplayModes[3] = {0, 0, 0, 0};
  ChooseDisplayMode(adapter);
  EXPECT_EQ(StoredModeIndex[0], 0);
  EXPECT_EQ(StoredModeIndex[1], 1);
  EXPECT_EQ(StoredModeIndex[2], 2);
  EXPECT_EQ(StoredModeIndex[3], -1);
}

TEST_F(DisplayModeTest, NoDisplaySizeWithoutGraphics) {
  GfxAdapter adapter = Adapter({Mode(1024, 768, 1, 0)});
  for (int mode : {RUN_NOGFX, RUN_INVISIBLE}) {
    RunMode = mode;
    ChooseDisplayMode(adapter);
    // The adapter does have a fitting mode, yet the size stays 0 in these run modes.
    EXPECT_EQ(DisplayModeIndex, 0);
    EXPECT_EQ(DisplayWidth, 0);
    EXPECT_EQ(DisplayHeight, 0);
  }
}

TEST_F(DisplayModeTest, DefaultResolvesOnTheModesOfARealDisplay) {
  // A display as SDL lists it: 32-bit modes with their real rates only.
  std::vector<PlatformDisplayMode> real = {
      {1920, 1080, 60, 32}, {1920, 1080, 50, 32}, {1280, 1024, 75, 32}, {1024, 768, 60, 32}, {800, 600, 60, 32}};
  // The input has neither 16-bit modes nor a rate of 0, but the default setting asks for both, so
  // building the list has to add such entries.
  std::vector<DisplayModeEntry> list = BuildDisplayModeList(real);
  // Sorted by width, height, format and refresh; no duplicates.
  for (size_t i = 1; i < list.size(); ++i) {
    auto key = [](const DisplayModeEntry& e) { return std::make_tuple(e.width, e.height, e.format, e.refresh); };
    // Strictly less, so two equal neighbours fail as well as two in the wrong order.
    EXPECT_LT(key(list[i - 1]), key(list[i]));
  }
  GfxAdapter adapter = Adapter(list);
  ChooseDisplayMode(adapter);  // "Screen Info 1 0 1024 768"
  ASSERT_GE(DisplayModeIndex, 0);
  const DisplayModeEntry& chosen = adapter.modes[DisplayModeIndex];
  EXPECT_EQ(chosen.width, 1024);
  EXPECT_EQ(chosen.height, 768);
  EXPECT_EQ(chosen.is16Bit, 1);
  EXPECT_EQ(chosen.refresh, 0);
  // The real rate can be asked for too.
  Configure(0, 60, 1920, 1080);
  ChooseDisplayMode(adapter);
  EXPECT_EQ(adapter.modes[DisplayModeIndex].refresh, 60);
  EXPECT_EQ(adapter.modes[DisplayModeIndex].is16Bit, 0);
  EXPECT_TRUE(BuildDisplayModeList({}).empty());
}

TEST_F(DisplayModeTest, WindowedSizeLimit) {
  struct Row {
    int desktopW, desktopH, w, h, expectW, expectH;
  };
  // The limit is the desktop less 128 in width and 96 in height: 1280 - 128 = 1152 and 1024 - 96 =
  // 928. On the 1920 x 1080 desktop it is 1792 x 984, so 1024 x 768 fits and is left alone.
  const Row rows[] = {
      {1280, 1024, 1280, 1024, 1152, 928},
      {1920, 1080, 1024, 768, 1024, 768},
      {1024, 768, 1024, 768, 896, 672},
  };
  for (const Row& row : rows) {
    DesktopWidth = row.desktopW;
    DesktopHeight = row.desktopH;
    DisplayWidth = row.w;
    DisplayHeight = row.h;
    LimitWindowedSize();
    EXPECT_EQ(DisplayWidth, row.expectW);
    EXPECT_EQ(DisplayHeight, row.expectH);
  }
}

TEST_F(DisplayModeTest, CursorClipBitFollowsDisplayStyle) {
  StartWindowed = 1;
  ScreenOptions = 0;
  ToggleCursorClip();
  EXPECT_EQ(ScreenOptions, SCREEN_OPTION_CLIP_WINDOWED);
  StartWindowed = 0;
  ToggleCursorClip();
  // Each display style has its own bit, so switching the full-screen one leaves the windowed one
  // set.
  EXPECT_EQ(ScreenOptions, SCREEN_OPTION_CLIP_WINDOWED | SCREEN_OPTION_CLIP_FULL_SCREEN);
}

}  // namespace
}  // namespace qov
