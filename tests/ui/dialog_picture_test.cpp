// A dialog drawn by the OpenGL device (SDL's offscreen driver on Mesa's
// software renderer) with the sample data's font and box pictures, compared
// with a committed picture. Run with QOV_UPDATE_PICTURES=1 to write it anew,
// and look at it.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "core/config.h"
#include "core/core.h"
#include "core/display.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "tests/support/picture_match.h"
#include "tests/support/temp_dir.h"
#include "tools/content/font.h"
#include "tools/content/interface_pictures.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/font_device.h"
#include "ui/font_raster.h"
#include "ui/interface_colours.h"
#include "ui/interface_draw.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/screen.h"

namespace qov {
namespace {

constexpr int WIDTH = 256, HEIGHT = 192;

Screen* RunDialog(Screen* s) {
  Screen::RunChild(s);
  return s;
}
void NoAnswer(Screen*, int, int) {}

class DialogPictureTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    const char* why = "";
    if (!testing::StartOffscreenDevice(WIDTH, HEIGHT, &why)) GTEST_SKIP() << why;
    DisplayWidth = WIDTH;
    DisplayHeight = HEIGHT;
    InstallDeviceFontLinks();
    std::string error;
    ASSERT_TRUE(MakeDirectories("data\\abc") && MakeDirectories("data\\pic"));
    ASSERT_TRUE(content::WriteSampleFont("data", error)) << error;
    ASSERT_TRUE(content::WriteInterfacePictures("data", error)) << error;
    ASSERT_EQ(LoadCharacterSet("data\\abc\\abc.abc"), 1);
    ASSERT_EQ(CreateStandardTextures(), 1);
    LoadInterfaceConfig();
    MsgTextSize = 0.045f;  // the setting's default
    InitTextColours();
    RunMode = RUN_GAME;
    ResetControlState();
    ResetPopups();
    ResetMessageLines();
    FocusScreen = nullptr;
  }
  void TearDown() override {
    ResetPopups();
    ClearControls();
    ShutdownGraphics();
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
    ClearFontTextures();
    FreeCharacterSet();
    GfxFogInShader = 0;
    DisplayWidth = DisplayHeight = 0;
  }
};

TEST_F(DialogPictureTest, AYesNoQuestionOverAScreen) {
  Screen parent{};
  Screen::Init(&parent, nullptr, RunDialog, Screen::DefaultEvent, nullptr, 0);
  OpenYesNoBox(&parent, NoAnswer, "Exit program?", "Unsaved laps are lost", 0, 0, 0);
  ShowMessage("^3Host^7 : ready to race", &NamedColours[COLOUR_LIGHT_GREY], -1);

  GfxBeginScene();
  GfxClear(0xFF203040, 1, 1);
  ClearControls();
  SetScreenTitle("Options", 0, 0.3f, 0);
  Screen::Frame(&parent);
  DrawInterface();
  GfxEndScene();
  GfxPresent();
  testing::ColourImage drawn = testing::ReadBackBufferImage(*GfxDevice);
  ASSERT_EQ(drawn.width, WIDTH);
  ASSERT_EQ(drawn.height, HEIGHT);

  // The grey panel covers the middle, the green "yes" button its lower
  // right and the screen around it keeps the clear colour.
  auto at = [&](float x, float y) {
    int px = int((x + 1) * WIDTH / 2), py = int((y + 1) * HEIGHT / 2);
    const uint8_t* p = &drawn.pixels[3 * (size_t(py) * WIDTH + size_t(px))];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(0.9f, 0.9f), (std::array<int, 3>{0x20, 0x30, 0x40}));
  // The panel: Button Col (200, 200, 200) at the button opacity 0.4 over
  // the clear colour.
  std::array<int, 3> panel = at(0.35f, 0.17f);
  EXPECT_NEAR(panel[0], 0.4 * 200 + 0.6 * 0x20, 3);
  EXPECT_NEAR(panel[1], 0.4 * 200 + 0.6 * 0x30, 3);
  EXPECT_NEAR(panel[2], 0.4 * 200 + 0.6 * 0x40, 3);

  EXPECT_TRUE(testing::MatchesPicture(drawn, QOV_SOURCE_DIR "/tests/ui/yes_no_box.png", 6, 24));
}

}  // namespace
}  // namespace qov
