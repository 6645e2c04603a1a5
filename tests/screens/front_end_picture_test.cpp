// The front end's screens drawn by the OpenGL device (SDL's offscreen
// driver on Mesa's software renderer) on the sample data, compared with the
// committed pictures: the entry menu, the race setup screen, the track
// selection with its preview, a help page and the exit screen. Run with
// QOV_UPDATE_PICTURES=1 to write them anew, and look at them.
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
#include "graphics/gfx_services.h"
#include "graphics/helmet_model.h"
#include "screens/credits_exit.h"
#include "screens/entry_menu.h"
#include "screens/help_screen.h"
#include "net/frame_stream.h"
#include "net/join_client.h"
#include "net/joiner_handshake.h"
#include "net/net_services.h"
#include "screens/multiplayer_screens.h"
#include "screens/race_setup.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/screens/front_end_pictures_setup.h"
#include "tests/support/interface_picture.h"
#include "tools/content/content.h"
#include "ui/controls.h"
#include "ui/screen.h"
#include "world/human_model_system.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {
namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

class FrontEndPictureTest : public testing::FrontEndPictureFixture {
 protected:
  void SetUp() override {
    StartFrontEnd(WIDTH, HEIGHT);
    if (!Started()) return;
    SessionState = SESSION_NONE;
    RaceKind = RACE_KIND_NONE;
  }
  void TearDown() override {
    CloseScreens(top);
    delete CurrentRace;
    CurrentRace = nullptr;
    delete CurrentWorld;
    CurrentWorld = nullptr;
    InterfacePictureTest::TearDown();
  }

  // Frames that draw nothing, as while the screen waits for its world.
  void Run(int frames) {
    NoRender = 1;
    for (int n = 0; n < frames && top; ++n) {
      GameClockMs += 20;
      FrameGameMs = FrameRealMs = 20;
      ClearControls();
      top = Screen::Frame(top);
    }
    NoRender = 0;
  }
  testing::ColourImage Draw() {
    GameClockMs += 20;
    return DrawnFrame(
        BACKGROUND, [](void* p) { *static_cast<Screen**>(p) = Screen::Frame(*static_cast<Screen**>(p)); }, &top);
  }
  void LoadTrack() {
    snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "%s", "DQ1");
    LoadSelectedTrack();
    ASSERT_NE(CurrentWorld, nullptr);
    // To the end of its graphics, which take as many frames as the
    // machine's speed asks: the turning car is then drawn at the same
    // angle every run.
    for (int n = 0; n < 100000 && CurrentWorld->loadStage != 0; ++n) CurrentWorld->LoadStep();
  }
  static std::string Picture(const char* name) { return std::string(QOV_SOURCE_DIR "/tests/screens/") + name; }

  Screen* top = nullptr;
};

TEST_F(FrontEndPictureTest, TheEntryMenu) {
  top = OpenEntryMenu(nullptr);
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("entry_menu.png"), 6, 64));
}

TEST_F(FrontEndPictureTest, TheRaceSetupScreenAndTheTrackSelection) {
  LoadTrack();
  top = OpenEntryMenu(nullptr);
  EntryMenuAction(top, 0, MENU_SINGLE_PLAYER);
  Run(20);
  ASSERT_NE(RaceSetup, nullptr);
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("race_setup.png"), 6, 64));
  RaceSetupAction(&RaceSetup->screen, 0, SETUP_TRACK);
  ASSERT_NE(RaceSetup->screen.child, nullptr);
  Run(5);
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("track_selection.png"), 6, 64));
}

// A track change lets the device go of every material. The helmet and the
// driver bodies are built again, so the race setup's car still draws its
// driver (the sanitizers catch a body drawn with the materials that went).
TEST_F(FrontEndPictureTest, TheRaceSetupsDriverIsDrawnAfterATrackChange) {
  const PlayerProfileRecord profile = PlayerProfile;
  ASSERT_EQ(HumanModelSystem::Load(), 1);
  ASSERT_EQ(LoadHelmetModel(), 1);
  SetDefaultPlayerProfile();
  LoadTrack();
  top = OpenEntryMenu(nullptr);
  EntryMenuAction(top, 0, MENU_SINGLE_PLAYER);
  Run(20);
  ASSERT_NE(RaceSetup, nullptr);
  Draw();
  snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "%s", "DQ2");
  LoadSelectedTrack();
  ASSERT_NE(CurrentWorld, nullptr);
  for (int n = 0; n < 100000 && CurrentWorld->loadStage != 0; ++n) CurrentWorld->LoadStep();
  Run(5);
  Draw();
  Draw();
  CloseScreens(top);
  FreeHelmetModel();
  HumanModelSystem::Free();
  PlayerProfile = profile;
}

TEST_F(FrontEndPictureTest, TheAgreementHelpPage) {
  top = OpenEntryMenu(nullptr);
  Screen::SetChild(top, OpenHelpScreen(top, "Agreement", "agreement", 0));
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("help_page.png"), 6, 64));
}

// The multiplayer menu, and over it the host setup and the join form.
TEST_F(FrontEndPictureTest, TheMultiplayerMenuHostSetupAndJoinForm) {
  snprintf(GameName, sizeof GameName, "Evening Race");
  snprintf(ServerIp, sizeof ServerIp, "192.168.1.5");
  top = OpenEntryMenu(nullptr);
  Screen::SetChild(top, CreateMultiplayerMenu(top));
  Screen* menu = top->child;
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("multiplayer_menu.png"), 6, 64));
  Screen::SetChild(menu, CreateHostSetupScreen(menu));
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("host_setup.png"), 6, 64));
  menu->child->alive = 0;
  Run(2);
  // By address on the local network.
  AddressName = 0;
  Screen::SetChild(menu, CreateJoinScreen(menu, 0));
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("join_form.png"), 6, 64));
}

// A host's race setup with two guests in its connections, and over it the
// in-game host options.
TEST_F(FrontEndPictureTest, TheHostsConnectionsAndHostOptions) {
  snprintf(GameName, sizeof GameName, "Evening Race");
  LoadTrack();
  top = OpenEntryMenu(nullptr);
  CurrentRace = new Race();
  StartLocalHostSession(1);
  MultiplayerHost = 1;
  UserTableCount = 3;
  const char* drivers[3] = {"Host", "Bob", "Carol"};
  for (int i = 0; i < 3; ++i) {
    UserTable[i].ucid = static_cast<uint8_t>(i + 1);
    snprintf(UserTable[i].userName, sizeof UserTable[i].userName, "%s", drivers[i]);
    snprintf(UserTable[i].driverName, sizeof UserTable[i].driverName, "%s", drivers[i]);
  }
  ConnToMaster = 0;
  OnlineMode = 0;
  MaxGuests = 9;
  CarsInRace = 10;
  CarsPerGuest = CarsPerHost = 1;
  PacksPerSec = 4;
  ModemTypeSetting = 5;
  MpRules = 0x3FFFF & ~(1 << 11);
  Screen::SetChild(top, OpenRaceSetupScreen(top));
  Run(20);
  ASSERT_NE(RaceSetup, nullptr);
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("host_connections.png"), 6, 64));
  Screen::SetChild(&RaceSetup->screen, CreateHostOptionsScreen(&RaceSetup->screen));
  Run(1);
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("host_options.png"), 6, 64));
  top->child->child->alive = 0;
  Run(1);
  ResetMultiplayerState(1, 0);
}

// Every name, role and web address of the credits stands clear of the
// others.
TEST_F(FrontEndPictureTest, TheCreditsScreen) {
  top = OpenCreditsScreen(nullptr);
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("credits_screen.png"), 6, 64));
}

TEST_F(FrontEndPictureTest, TheExitScreen) {
  SharedRandom = 0;
  top = OpenExitScreen(nullptr);
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("exit_screen.png"), 6, 64));
}

}  // namespace
}  // namespace qov
