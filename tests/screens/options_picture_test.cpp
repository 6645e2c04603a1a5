// Every page of the options screen, the garage and the set-up editor's
// pages drawn by the OpenGL device (SDL's offscreen driver on Mesa's
// software renderer) at 640 x 360 on the sample data, compared with the
// committed pictures. Run with QOV_UPDATE_PICTURES=1 to write them anew,
// and look at them.
#include <gtest/gtest.h>

#include <string>

#include "ai/ai.h"
#include "car/tyre_slip_curve.h"
#include "controls/control_functions.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "core/frame_clock.h"
#include "core/player_profile.h"
#include "core/start_options.h"
#include "core/text_fields.h"
#include "graphics/gfx_services.h"
#include "graphics/helmet_model.h"
#include "screens/garage.h"
#include "screens/options_screen.h"
#include "sound/radio.h"
#include "tests/screens/front_end_pictures_setup.h"
#include "tests/support/interface_picture.h"
#include "tests/support/parent_screen.h"
#include "tools/content/content.h"
#include "ui/controls.h"
#include "ui/screen.h"
#include "ui/stored_messages.h"
#include "world/human_model_system.h"

namespace qov {
namespace {

constexpr int WIDTH = 640, HEIGHT = 360;

class OptionsPictureTest : public testing::FrontEndPictureFixture {
 protected:
  void SetUp() override {
    StartFrontEnd(WIDTH, HEIGHT);
    if (!Started()) return;
    SetDefaultQuickMessages();
    FrameGameMs = 0;
    CopyStringPadded(PlayerProfile.name.name, "Alba Quell", sizeof PlayerProfile.name.name);
    snprintf(SelectedCar, sizeof SelectedCar, "%s", "TOVIN GTI");
    SetupIndex = ColoursIndex = 0;
    LoadRadioList("data\\ogg\\radio.rad");
    Screen::Init(&parent, nullptr, testing::RunChildFrame, Screen::DefaultEvent, nullptr, 0);
  }
  void TearDown() override {
    for (int n = 0; n < 6 && parent.child; ++n) {
      parent.child->alive = 0;
      NoRender = 1;
      Screen::Frame(&parent);
    }
    NoRender = 0;
    InterfacePictureTest::TearDown();
  }
  testing::ColourImage Draw() {
    return DrawnFrame(
        BACKGROUND, [](void* p) { Screen::Frame(static_cast<Screen*>(p)); }, &parent);
  }
  static std::string Picture(const std::string& name) {
    return std::string(QOV_SOURCE_DIR "/tests/screens/") + name + ".png";
  }
  Screen parent{};
};

TEST_F(OptionsPictureTest, EveryOptionsPage) {
  struct Page {
    int tab;
    const char* picture;
  };
  const Page pages[] = {{TAB_AUDIO, "options_audio"},   {TAB_SCREEN, "options_screen"},
                        {TAB_GRAPHICS, "options_graphics"}, {TAB_VIEW, "options_view"},
                        {TAB_DISPLAY, "options_display"}, {TAB_PLAYER, "options_player"},
                        {TAB_GAME, "options_game"},     {TAB_MISC, "options_misc"}};
  Options = TAB_AUDIO;
  Screen::SetChild(&parent, OpenOptionsScreen(&parent, 0));
  Draw();
  for (const Page& p : pages) {
    OptionsTabButton(parent.child, p.tab);
    Draw();
    EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture(p.picture), 6, 64)) << p.picture;
  }
  // The sub-pages: the interface colours of the Display tab, the radio
  // station editor of the Audio tab.
  OptionsTabButton(parent.child, TAB_DISPLAY);
  Draw();
  Screen* display = parent.child->child;
  ASSERT_NE(display, nullptr);
  Screen::SetChild(display, OpenInterfaceColoursPage(display));
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("options_interface"), 6, 64));
  display->child->alive = 0;
  Draw();
  OptionsTabButton(parent.child, TAB_AUDIO);
  Draw();
  Screen* audio = parent.child->child;
  ASSERT_NE(audio, nullptr);
  Screen::SetChild(audio, OpenRadioEditor(audio));
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("options_radio"), 6, 64));
}

// With the driver bodies and the helmet loaded, the player page shows the
// profile's driver beside its rows, over the body buttons, in his helmet.
TEST_F(OptionsPictureTest, ThePlayerPageShowsTheDriver) {
  const PlayerProfileRecord profile = PlayerProfile;
  ASSERT_EQ(HumanModelSystem::Load(), 1);
  ASSERT_EQ(LoadHelmetModel(), 1);
  SetDefaultPlayerProfile();
  Options = TAB_PLAYER;
  Screen::SetChild(&parent, OpenOptionsScreen(&parent, 0));
  Draw();
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("options_player_driver"), 6, 64));
  parent.child->alive = 0;
  for (int n = 0; n < 4 && parent.child; ++n) Draw();
  FreeHelmetModel();
  HumanModelSystem::Free();
  PlayerProfile = profile;
}

TEST_F(OptionsPictureTest, TheGarageAndTheSetupEditor) {
  Screen::SetChild(&parent, OpenGarageScreen(&parent, 0));
  ASSERT_NE(Garage, nullptr);
  ASSERT_NE(Garage->car, nullptr);
  struct Page {
    int page;
    const char* picture;
  };
  const Page pages[] = {{EDITOR_INFO, "garage"},
                        {EDITOR_SUSPENSION, "garage_suspension"},
                        {EDITOR_FINAL_DRIVE, "garage_final_drive"},
                        {EDITOR_TYRES, "garage_tyres"}};
  for (const Page& p : pages) {
    SetupEditorPage = p.page;
    Draw();
    EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture(p.picture), 6, 64)) << p.picture;
  }
  SetupEditorPage = EDITOR_INFO;
  GarageAction(&Garage->screen, 1);
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("car_picker"), 6, 64));
}

}  // namespace
}  // namespace qov
