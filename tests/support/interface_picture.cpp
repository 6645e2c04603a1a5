/*
 * Sets up an offscreen device with sample fonts and pictures, draws frames of controls on it and
 * reads them back as images. StartPictures has to succeed before DrawnFrame, and TearDown undoes
 * the shared state that both leave behind.
 */
#include "tests/support/interface_picture.h"

#include <string>

#include "core/config.h"
#include "core/display.h"
#include "core/start_options.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "tools/content/font.h"
#include "tools/content/interface_pictures.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/font_device.h"
#include "ui/font_raster.h"
#include "ui/interface_colours.h"
#include "ui/interface_draw.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/screen.h"

namespace qov::testing {

void InterfacePictureTest::StartPictures(int width, int height) {
  const char* why = "";
  // The skip, like the ASSERT lines below, returns from this method only, so a test has to check
  // for it before it goes on to draw.
  if (!StartOffscreenDevice(width, height, &why)) GTEST_SKIP() << why;
  DisplayWidth = width;
  DisplayHeight = height;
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

// The display size, focus and registries are globals that outlive the fixture, and the next test
// in the process would otherwise start with them.
void InterfacePictureTest::TearDown() {
  ResetPopups();
  ClearControls();
  ShutdownGraphics();
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
  ClearFontTextures();
  FreeCharacterSet();
  GfxFogInShader = 0;
  DisplayWidth = DisplayHeight = 0;
  FocusScreen = nullptr;
}

// Controls are cleared before the callback adds its own, so a frame shows none from an earlier
// call.
ColourImage InterfacePictureTest::DrawnFrame(uint32_t clearColour, void (*addControls)(void* context),
                                             void* context) {
  GfxBeginScene();
  GfxClear(clearColour, 1, 1);
  ClearControls();
  addControls(context);
  DrawInterface();
  GfxEndScene();
  GfxPresent();
  return ReadBackBufferImage(*GfxDevice);
}

}  // namespace qov::testing
