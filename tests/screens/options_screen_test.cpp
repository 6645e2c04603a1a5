// The options screen: a scripted visit of every tab that changes one row
// on each page through the mouse and closes, after which the settings
// files hold the new values (compared with bytes written out by hand); the
// tabs that do not exist; a save that fails keeps the old files and says
// so; the radio editor's deletions; the player page's refusals; the
// frame-rate buttons and the opacity words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "core/config.h"
#include "core/display.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/input_state.h"
#include "core/player_profile.h"
#include "graphics/background_sky.h"
#include "graphics/card_config.h"
#include "platform/files.h"
#include "screens/options_screen.h"
#include "session/game_session.h"
#include "sound/radio.h"
#include "tests/screens/front_end_fixture.h"
#include "tests/support/parent_screen.h"
#include "tests/support/temp_dir.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/stored_messages.h"
#include "core/text_fields.h"
#include "ui/text_table.h"
#include "world/human_model_system.h"

namespace qov {
namespace {

std::string ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The line of cfg.txt that begins with the key, or "".
std::string ConfigLine(const std::string& text, const char* key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return line;
  }
  return "";
}

class OptionsScreenTest : public testing::FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    DisplayWidth = 800;
    DisplayHeight = 600;
    SessionState = SESSION_NONE;
    Screen::Init(&parent, nullptr, testing::RunChildFrame, Screen::DefaultEvent, nullptr, 0);
  }
  void TearDown() override {
    if (parent.child) {
      parent.child->alive = 0;
      for (int n = 0; n < 4 && parent.child; ++n) Step();
    }
    DisplayWidth = DisplayHeight = 0;
    std::error_code e;
    std::filesystem::remove_all("cfg.txt.new", e);
    std::filesystem::remove_all("data/misc/drv.nam.new", e);
    FrontEndTest::TearDown();
  }

  void Step() {
    ClearControls();
    Screen::Frame(&parent);
  }
  Screen* Page() { return parent.child ? parent.child->child : nullptr; }

  // A left (or right) click on the value column of the row whose label
  // is `label`, as the mouse gives it to the focus screen.
  bool ClickRow(const char* label, int button = 1, float intoValue = 0.01f) {
    for (int i = 0; i < Controls.count; ++i) {
      const InterfaceControl& c = Controls.controls[i];
      using S = ControlStyle;
      const bool texted = c.style == S::Label || c.style == S::FloatText || c.style == S::MilliText ||
                          c.style == S::AngleText || c.style == S::PressButton;
      if (!texted || !c.text.Text() || strcmp(c.text.Text(), label) != 0) continue;
      return ClickAt(CurrentRowLayout.valueX1 + intoValue, (c.y1 + c.y2) * 0.5f, button);
    }
    ADD_FAILURE() << "no row " << label;
    return false;
  }
  bool ClickAt(float x, float y, int button = 1) {
    MouseEvent e{};
    e.x = static_cast<int>((x + 1.0f) * 400.0f);
    e.y = static_cast<int>((y + 1.0f) * 300.0f);
    ControlMouseX = e.x;
    ControlMouseY = e.y;
    e.press = button;
    if (FocusScreen) Screen::Event(FocusScreen, SCREEN_EVENT_MOUSE, &e);
    e.press = 0;
    e.release = button;
    if (FocusScreen) Screen::Event(FocusScreen, SCREEN_EVENT_MOUSE, &e);
    return true;
  }
  void Tab(int tab) {
    OptionsTabButton(parent.child, tab);
    Step();
    Step();
  }

  Screen parent{};
};

// Every tab is visited and one row changed on each; OK closes the screen.
// cfg.txt then holds the new values, and card_cfg.txt, interface_cfg.txt,
// drv.nam and fkeys.msg are whole as written out here from their layouts.
TEST_F(OptionsScreenTest, AVisitOfEveryTabSavesEachChangeInItsFile) {
  CopyStringPadded(PlayerProfile.name.name, "Tester", sizeof PlayerProfile.name.name);
  Options = TAB_AUDIO;
  MusicSetup = 1;
  ScreenOptions = 0x1A00;
  InstantLook = 0;
  MilesKm = 1;
  LogMessages = 0;
  ControlType = 0;
  CardConfig = CardSettings{};
  CardConfig.adapterSelect = 0;
  CardConfig.useHvs = 1;
  CardConfig.zbdSelect = 2;
  CardConfig.simpleTrack = 0;
  CardConfig.useHaze = 0;
  CardAdapterName[0] = 0;
  InterfaceColourSet& ic = InterfaceColours;
  ic.bigOpacity = 0.25f;
  ic.bigCol = {10, 20, 30, 0};
  ic.buttonOpacity = 0.75f;
  ic.buttonCol = {40, 50, 60, 0};
  ic.titleGrey = {1, 2, 3, 0};
  ic.bigText = {4, 5, 6, 0};
  ic.textUnselected = {7, 8, 9, 0};
  ic.textSelected = {11, 12, 13, 0};
  ic.textUnavailable = {14, 15, 16, 0};
  ic.textString = {17, 18, 19, 0};
  ic.buttonGreen = {0, 200, 0, 0};
  ic.buttonRed = {200, 0, 0, 0};
  ic.buttonAlt = {0, 0, 200, 0};
  for (AiNameRecord& r : AiNameTable) {
    memset(&r, 0, sizeof r);
  }
  for (auto& m : StoredMessages) memset(m, 0, sizeof m);

  Screen::SetChild(&parent, OpenOptionsScreen(&parent, 0));
  Step();
  ASSERT_EQ(OptionsOpenTab, TAB_AUDIO);

  ClickRow(TX_3a_mscsetup);  // Music Setup 1 -> 0
  Tab(TAB_SCREEN);
  ASSERT_EQ(OptionsOpenTab, TAB_SCREEN);
  ClickRow(TX_3a_widescrn);  // bit 4 on
  Tab(TAB_GRAPHICS);
  ClickRow(TX_3e_hazetext);  // Use Haze 0 -> 1
  Tab(TAB_VIEW);
  ClickRow(TX_3a_btnlooko);  // Instant Look 0 -> 1
  Tab(TAB_DISPLAY);
  ClickRow(TX_3a_pos_list);  // bit 0x1000 off
  ClickAt(0.7f, 0.9f);       // "Interface"
  Step();
  ASSERT_NE(Page()->child, nullptr);
  Step();
  // A right click on the bar types a value.
  ClickRow("Big button opacity %.2f", 2, 0.2f);
  TypeIntoEntryBox("0.5");
  Step();
  EXPECT_EQ(BigAlpha, 0x80000000u) << "round(0.5 x 255) = 128 in the top byte";
  Page()->child->alive = 0;
  Step();
  Tab(TAB_PLAYER);
  ClickRow(TX_3a_speedcho);  // Miles KM 1 -> 0
  Tab(TAB_CONTROLS);
  ASSERT_TRUE(Press(TX_3a_wheel_js));  // Control Type 0 -> 1
  Tab(TAB_GAME);
  ClickRow("AI driver 1 :");
  TypeIntoEntryBox("Zora quill");
  Step();
  ClickRow(TX_3a_changbtn, 1, 0.2f);  // "F1 to F8", the middle of three
  Step();
  ClickRow("F1 :");
  TypeIntoEntryBox("Good race!");
  Step();
  Tab(TAB_MISC);
  ClickRow(TX_3a_logmesgs);  // Log Messages 0 -> 1
  OptionsTabButton(parent.child, 0);
  for (int n = 0; n < 4 && parent.child; ++n) Step();
  EXPECT_EQ(parent.child, nullptr);
  EXPECT_EQ(OptionsOpenTab, 0);

  const std::string cfg = ReadWhole("cfg.txt");
  EXPECT_EQ(ConfigLine(cfg, "Music Setup "), "Music Setup 0");
  EXPECT_EQ(ConfigLine(cfg, "Screen Options "), "Screen Options 2564");  // 0x1A00 + 4 - 0x1000
  EXPECT_EQ(ConfigLine(cfg, "Instant Look "), "Instant Look 1");
  EXPECT_EQ(ConfigLine(cfg, "Miles KM "), "Miles KM 0");
  EXPECT_EQ(ConfigLine(cfg, "Control Type "), "Control Type 1");
  EXPECT_EQ(ConfigLine(cfg, "Log Messages "), "Log Messages 1");
  EXPECT_EQ(ConfigLine(cfg, "Options "), "Options 7");

  EXPECT_EQ(ReadWhole("card_cfg.txt"),
            "Adapter Select 0\nAdapter Name \nUse HVS 1\nZBD Select 2\nSimple Track 0\nUse Haze 1\n");
  EXPECT_EQ(ReadWhole("interface_cfg.txt"),
            "Big Opacity 0.50\nBig Col 10 20 30\nButton Opacity 0.75\nButton Col 40 50 60\n"
            "Title Grey 1 2 3\nBig Text 4 5 6\nText Unselected 7 8 9\nText Selected 11 12 13\n"
            "Text Unavailable 14 15 16\nText String 17 18 19\nButton Green 0 200 0\n"
            "Button Red 200 0 0\nButton Alt 0 0 200\n");

  // The names file: the magic, a zero byte, the version 246, the count 12
  // and three zero bytes, then 12 records of a
  // 24-byte name, an 8-byte plate (the name's first eight characters in
  // capitals), the sex byte and three reserved bytes.
  std::string names(8 + 4 + 12 * 36, '\0');
  memcpy(&names[0], "KWAINM", 6);
  names[7] = static_cast<char>(246);
  names[8] = 12;
  memcpy(&names[12], "Zora quill", 10);
  memcpy(&names[12 + 24], "ZORA QUI", 8);
  EXPECT_EQ(ReadWhole("data/misc/drv.nam"), names);
  // fkeys.msg: "KWAINM", 0, 249, then 20 slots of 64 bytes.
  std::string keys(8 + 20 * 64, '\0');
  memcpy(&keys[0], "KWAINM", 6);
  keys[7] = static_cast<char>(249);
  memcpy(&keys[8], "Good race!", 10);
  EXPECT_EQ(ReadWhole("data/misc/fkeys.msg"), keys);
}

// Choosing the default driver view at the menus leaves the menus' own
// background: the in-car views' mode goes on the stack only in a race.
TEST_F(OptionsScreenTest, TheDefaultViewChosenAtTheMenusLeavesTheirBackground) {
  ASSERT_EQ(CurrentSession, nullptr);
  ClearBackgroundStack();
  DriverPosView = 1;
  Options = TAB_VIEW;
  Screen::SetChild(&parent, OpenOptionsScreen(&parent, 0));
  Step();
  ASSERT_EQ(OptionsOpenTab, TAB_VIEW);
  ClickRow(TX_3a_defdrvvw);  // "in car"
  Step();
  EXPECT_EQ(DriverPosView, 0);
  EXPECT_EQ(TopBackgroundMode(), 0);
  SetViewMode(4);  // as an outside program asks for the custom view
  EXPECT_EQ(TopBackgroundMode(), 0);
  ViewMode = 2;
}

TEST_F(OptionsScreenTest, ThereIsNoTabEightAndAReplayHasNoPlayerOrControlsTab) {
  struct Case {
    int tab, replay, expected;
  };
  const Case cases[] = {{8, 0, TAB_AUDIO}, {0, 0, TAB_AUDIO},  {11, 0, TAB_AUDIO}, {-2, 0, TAB_AUDIO},
                        {4, 1, TAB_AUDIO}, {5, 1, TAB_AUDIO},  {4, 0, TAB_PLAYER}, {5, 0, TAB_CONTROLS},
                        {9, 0, TAB_DISPLAY}, {10, 1, TAB_SCREEN}, {7, 1, TAB_MISC}};
  for (const Case& c : cases) EXPECT_EQ(KnownOptionsTab(c.tab, c.replay), c.expected) << c.tab << " " << c.replay;

  // A replay with the Player tab remembered opens the Audio page and
  // stores it.
  Options = TAB_PLAYER;
  SessionState = SESSION_REPLAY;
  Screen::SetChild(&parent, OpenOptionsScreen(&parent, 0));
  Step();
  EXPECT_EQ(Options, TAB_AUDIO);
  EXPECT_EQ(OptionsOpenTab, TAB_AUDIO);
  EXPECT_TRUE(Shows(TX_3a_tit_audi));
  // The tab shown pressed again keeps its page.
  Screen* page = Page();
  OptionsTabButton(parent.child, TAB_AUDIO);
  Step();
  EXPECT_EQ(Page(), page);
  EXPECT_TRUE(page->alive);
  SessionState = SESSION_NONE;
}

// The saves go through temporary files: one that cannot be made leaves the
// old file whole and names it on the message line.
TEST_F(OptionsScreenTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
  ASSERT_TRUE(SaveConfig());
  const std::string before = ReadWhole("cfg.txt");
  ASSERT_TRUE(SaveAiNames("data\\misc\\drv.nam"));
  const std::string namesBefore = ReadWhole("data/misc/drv.nam");
  std::filesystem::create_directory("cfg.txt.new");
  std::filesystem::create_directory("data/misc/drv.nam.new");

  Options = TAB_GAME;
  LogMessages = 1 - LogMessages;
  Screen::SetChild(&parent, OpenOptionsScreen(&parent, 0));
  Step();
  snprintf(AiNameTable[0].name, sizeof AiNameTable[0].name, "%s", "Changed");
  ResetMessageLines();
  OptionsTabButton(parent.child, 0);
  for (int n = 0; n < 4 && parent.child; ++n) Step();

  EXPECT_EQ(ReadWhole("cfg.txt"), before);
  EXPECT_EQ(ReadWhole("data/misc/drv.nam"), namesBefore);
  bool named = false;
  for (int i = 0; i < MessageLines.count; ++i) {
    named = named || std::string(MessageLines.lines[i].text).find("cfg.txt") != std::string::npos;
  }
  EXPECT_TRUE(named) << LastMessage();
}

TEST_F(OptionsScreenTest, DeletingAStationOrTrackKeepsWhatIsHeardOnItsName) {
  RadioList& r = Radio;
  r = RadioList();
  r.stationCount = 4;
  for (int i = 0; i < 4; ++i) snprintf(r.stations[i], sizeof r.stations[i], "S%d", i);
  r.trackCount = 3;
  for (int t = 0; t < 3; ++t) {
    snprintf(r.tracks[t].name, sizeof r.tracks[t].name, "T%d", t);
    for (int k = 0; k < 4; ++k) r.tracks[t].weights[k] = static_cast<uint8_t>((t + k) % 4);
  }
  MusicChannel = 3;
  DeleteRadioStation(r, 1);
  EXPECT_EQ(r.stationCount, 3);
  EXPECT_STREQ(r.stations[1], "S3");
  EXPECT_EQ(r.tracks[2].weights[1], (2 + 3) % 4) << "the last station's weights move with it";
  EXPECT_EQ(MusicChannel, 1) << "the station heard moved into the deleted one's place";
  DeleteRadioStation(r, 1);
  EXPECT_EQ(MusicChannel, -1) << "the station heard is gone";
  DeleteRadioStation(r, 0);
  EXPECT_EQ(r.stationCount, 2) << "the setup station stays";

  CurrentRadioTrack = 2;
  RecentTrackCount = 2;
  RecentTracks[0] = 0;
  RecentTracks[1] = 2;
  DeleteRadioTrack(r, 0);
  EXPECT_STREQ(r.tracks[0].name, "T2");
  EXPECT_EQ(CurrentRadioTrack, 0) << "the track playing moved into the deleted one's place";
  ASSERT_EQ(RecentTrackCount, 1);
  EXPECT_EQ(RecentTracks[0], 0);
  DeleteRadioTrack(r, 0);
  EXPECT_EQ(CurrentRadioTrack, -1) << "the track playing is gone";
  EXPECT_EQ(RecentTrackCount, 0);
  r = RadioList();
  CurrentRadioTrack = -1;
}

TEST_F(OptionsScreenTest, TheRadioEditorKeepsItsLimitsAndTheSetupChannel) {
  Radio = RadioList();
  Radio.stationCount = 8;
  Radio.trackCount = 64;
  Options = TAB_AUDIO;
  Screen::SetChild(&parent, OpenOptionsScreen(&parent, 0));
  Step();
  ASSERT_TRUE(Press(TX_3a_channels));
  Step();
  ASSERT_NE(Page()->child, nullptr);
  ASSERT_TRUE(Press(TX_3a_sml_newt));  // the track table's "new", the last added
  // The station buttons stand (9 - 8) rows under the eight stations from
  // -0.66: at y -0.12, "new" from x -0.65, "name" from -0.55, "del" from -0.45.
  ClickAt(-0.6f, -0.1f);
  Step();
  EXPECT_EQ(Radio.stationCount, 8);
  EXPECT_EQ(Radio.trackCount, 64);
  ClickAt(-0.4f, -0.1f);
  EXPECT_TRUE(MessageBoxPopup.screen.alive);
  EXPECT_STREQ(MessageBoxPopup.text, TX_3a_nodelstp);
  ResetPopups();
  Step();
  ClickAt(-0.5f, -0.1f);
  EXPECT_STREQ(MessageBoxPopup.text, TX_3a_norenstp);
  ResetPopups();
  Radio = RadioList();
}

// The track table of the radio editor: the selected station's column holds
// two arrows of half its width each (0.04), and a table shown from a later
// page shows the page of its last track once tracks go (deleted, or the
// list read again).
TEST_F(OptionsScreenTest, TheRadioTrackTableKeepsItsArrowsAndAPageToShow) {
  Radio = RadioList();
  Radio.stationCount = 1;
  Radio.trackCount = 30;
  for (int i = 0; i < 30; ++i) snprintf(Radio.tracks[i].name, sizeof Radio.tracks[i].name, "Track %d", i + 1);
  Options = TAB_AUDIO;
  Screen::SetChild(&parent, OpenOptionsScreen(&parent, 0));
  Step();
  ASSERT_TRUE(Press(TX_3a_channels));
  Step();
  auto shown = [](const char* text) {
    for (int i = 0; i < Controls.count; ++i) {
      const InterfaceControl& c = Controls.controls[i];
      if (c.text.Text() && strcmp(c.text.Text(), text) == 0) return &c;
    }
    return static_cast<const InterfaceControl*>(nullptr);
  };
  // The first row's arrows: the station column from r = 0.9 - 2 x 0.08.
  int arrows = 0;
  for (int i = 0; i < Controls.count; ++i) {
    const InterfaceControl& c = Controls.controls[i];
    if (!c.text.Text() || std::fabs(c.y1 + 0.89f) > 0.001f || (strcmp(c.text.Text(), "\x8b") != 0 && strcmp(c.text.Text(), "\x9b") != 0)) continue;
    EXPECT_NEAR(c.x2 - c.x1, 0.04f, 1e-5);
    ++arrows;
  }
  EXPECT_EQ(arrows, 2);
  ClickAt(0.74f + 0.06f, -0.86f);  // the right half raises the weight
  EXPECT_EQ(Radio.tracks[0].weights[0], 1);
  // The paging buttons under the table, centred at (0.24 + 0.9) / 2.
  ClickAt(0.62f, 0.9f);
  Step();
  EXPECT_NE(shown("Track 25"), nullptr);
  EXPECT_EQ(shown("Track 1"), nullptr);
  Radio.trackCount = 2;
  Step();
  EXPECT_NE(shown("Track 1"), nullptr);
  EXPECT_NE(shown("Track 2"), nullptr);
  Radio = RadioList();
}

TEST_F(OptionsScreenTest, APlayerCannotTakeAnotherPlayersName) {
  CopyStringPadded(PlayerProfile.name.name, "Alba", sizeof PlayerProfile.name.name);
  PlayerProfile.credits = 11;
  ASSERT_TRUE(SavePlayerProfile());
  CopyStringPadded(PlayerProfile.name.name, "Brin", sizeof PlayerProfile.name.name);
  PlayerProfile.credits = 22;
  ASSERT_TRUE(SavePlayerProfile());
  const std::string alba = ReadWhole("data/misc/Alba.ply");

  EXPECT_STREQ(RefusePlayerName("Alba"), TX_3g_plyexist);
  EXPECT_STREQ(RefusePlayerName(""), TX_3a_nosvnonm);
  EXPECT_EQ(RefusePlayerName("Cato"), nullptr);

  Options = TAB_PLAYER;
  Screen::SetChild(&parent, OpenOptionsScreen(&parent, 0));
  Step();
  ClickRow(TX_3a_plyrname);
  TypeIntoEntryBox("Alba");
  EXPECT_STREQ(MessageBoxPopup.text, TX_3g_plyexist);
  EXPECT_STREQ(PlayerProfile.name.name, "Brin");
  EXPECT_EQ(ReadWhole("data/misc/Alba.ply"), alba);
  ResetPopups();
  Step();
  // A free name renames the player: the old file goes.
  ClickRow(TX_3a_plyrname);
  TypeIntoEntryBox("Cato");
  EXPECT_STREQ(PlayerProfile.name.name, "Cato");
  EXPECT_TRUE(std::filesystem::exists("data/misc/Cato.ply"));
  EXPECT_FALSE(std::filesystem::exists("data/misc/Brin.ply"));
}

// The body buttons step the profile's driver model through the driver
// model entries (each body model in each of its colour rows), the number
// the cars and the game packets take; a new profile's model 26 is one of
// the sample's. The helmet selector lists "HEL_<skin>" pictures, and the
// profile keeps the skin name.
TEST_F(OptionsScreenTest, TheBodyButtonsStepTheDriverModelsAndTheHelmetKeepsItsSkinName) {
  const PlayerProfileRecord profile = PlayerProfile;
  ASSERT_EQ(HumanModelSystem::Load(), 1);
  const int entries = static_cast<int>(HumanModels.entries.size());
  ASSERT_GT(entries, 27);
  ASSERT_EQ(HumanModels.bodyModels.size(), 1u);
  SetDefaultPlayerProfile();
  ASSERT_EQ(PlayerProfile.driverModel, 26);
  testing::WriteFileBytes("data/skins/HEL_RED.jpg", testing::ReadFileBytes("data/skins/HEL_DEFAULT.jpg"));
  Options = TAB_PLAYER;
  Screen::SetChild(&parent, OpenOptionsScreen(&parent, 0));
  Step();
  Step();
  // The arrows at x 0.5 to 0.65 and 0.65 to 0.8, y 0.42 to 0.48.
  ClickAt(0.72f, 0.45f);
  EXPECT_EQ(PlayerProfile.driverModel, 27);
  Step();
  ClickAt(0.72f, 0.45f);
  EXPECT_EQ(PlayerProfile.driverModel, 0);
  Step();
  ClickAt(0.57f, 0.45f);
  EXPECT_EQ(PlayerProfile.driverModel, entries - 1);
  Step();
  ASSERT_TRUE(Press(PlayerProfile.helmetSkin));  // "DEFAULT"
  Step();
  Step();
  ASSERT_TRUE(Press("HEL_RED"));
  EXPECT_STREQ(PlayerProfile.helmetSkin, "RED");
  Step();
  parent.child->alive = 0;
  for (int n = 0; n < 4 && parent.child; ++n) Step();
  HumanModelSystem::Free();
  RemoveFile("data/skins/HEL_RED.jpg");
  PlayerProfile = profile;
}

TEST(OptionsRules, ThePosePickEndsWhenNoPoseIsFlagged) {
  const int32_t none[4] = {0, 2, 4, 0};
  EXPECT_EQ(PickFlaggedPose(none, 4), -1);
  EXPECT_EQ(PickFlaggedPose(none, 0), -1);
  const int32_t one[4] = {0, 0, 3, 0};
  for (uint32_t seed : {0u, 1u, 777u, 65535u}) {
    SharedRandom = seed;
    EXPECT_EQ(PickFlaggedPose(one, 4), 2) << seed;
  }
}

// The twelve steps are 100, 83, 67, 55, 50, 40, 33, 30, 28, 25, 22 and 20
// ms. Plus below the last step goes on one millisecond at a time down to
// the setting's 10 ms, where the edge case's "stays at 20" would leave
// minus's own rule for values under 20 unreachable.
TEST(OptionsRules, TheFrameRateButtonsStepThroughTheList) {
  struct Case {
    int ms, longer, shorter;
  };
  const Case cases[] = {{100, 100, 83}, {83, 100, 67}, {22, 25, 20}, {20, 22, 19},
                        {19, 20, 18},   {10, 11, 10},  {45, 100, 83}, {25, 28, 22}};
  for (const Case& c : cases) {
    EXPECT_EQ(LongerFrameTime(c.ms), c.longer) << c.ms;
    EXPECT_EQ(ShorterFrameTime(c.ms), c.shorter) << c.ms;
  }
  EXPECT_EQ(LongerSleep(19), 20);
  EXPECT_EQ(LongerSleep(20), 20);
  EXPECT_EQ(LongerSleep(5), 6);
  EXPECT_EQ(ShorterSleep(1), 1);
  EXPECT_EQ(ShorterSleep(20), 19);
}

TEST(OptionsRules, AnOpacityIsTheTopByteOfAnUnsignedWord) {
  struct Case {
    float opacity;
    uint32_t word;
  };
  const Case cases[] = {{1.0f, 0xFF000000u}, {0.0f, 0u}, {0.2f, 0x33000000u}, {0.5f, 0x80000000u}, {1.5f, 0xFF000000u}};
  for (const Case& c : cases) EXPECT_EQ(OpacityAlphaWord(c.opacity), c.word) << c.opacity;
}

}  // namespace
}  // namespace qov
