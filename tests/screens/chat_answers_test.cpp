// The chat commands that ask the entry menu or the race setup screen,
// typed over the real screens of the sample data: /sp opens the race
// setup from the free menu and is refused elsewhere; on the race setup
// screen ready, cancel and clear queue their packets, ai asks for an AI
// driver, car shows the own choice again; /spr asks the menu for a replay
// and /mp reaches the join client, whose game the race setup then runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/car_tables.h"
#include "core/config.h"
#include "net/game_packets.h"
#include "net/net_services.h"
#include "screens/entry_menu.h"
#include "screens/race_setup.h"
#include "screens/screen_links.h"
#include "session/chat_commands.h"
#include "session/race.h"
#include "session/screen_links.h"
#include "tests/screens/front_end_fixture.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {
namespace {

using testing::FrontEndTest;
using Bytes = std::vector<uint8_t>;

class ChatAnswersTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    saved = ScreensAbove;
    InstallChatCommandAnswers();
  }
  void TearDown() override {
    ScreensAbove = saved;
    FrontEndTest::TearDown();
  }
  static bool SetupReady() {
    return RaceSetup && CurrentWorld && !CurrentWorld->IsLoading() && CurrentRace && CurrentRace->playerCount > 0;
  }
  // Back from the race setup screen to the menu, then every screen closed.
  void CloseFromRaceSetup(Screen* top) {
    if (RaceSetup) Screen::Close(&RaceSetup->screen);
    for (int n = 0; n < 20 && RaceSetup; ++n) top = Frame(top);
    EXPECT_EQ(RaceSetup, nullptr);
    CloseAll(top);
  }
  SessionScreenLinks saved;
};

TEST_F(ChatAnswersTest, TheEntryMenuAnswersItsCommands) {
  Screen* top = OpenMenuThroughTheIntro();
  ASSERT_NE(EntryMenu, nullptr);
  Frame(top);
  // mp opens the join screen under a multiplayer menu, joining that host
  // at once. Once the join has brought the game, the menu opens the race
  // setup that runs it; leaving that ends the game, and the menu is closed
  // before the next command.
  ProcessChatLine("/mp 127.0.0.1 29999");
  Screen* menu = EntryMenu->screen.child;
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->child, nullptr);
  MultiplayerGameOn = 1;
  menu->child->alive = 0;
  ASSERT_TRUE(RunUntil(top, [] { return RaceSetup != nullptr; }, 20));
  EXPECT_EQ(EntryMenu->screen.child, menu);
  Screen::Close(&RaceSetup->screen);
  for (int n = 0; n < 20 && RaceSetup; ++n) top = Frame(top);
  ASSERT_EQ(RaceSetup, nullptr);
  EXPECT_EQ(MultiplayerGameOn, 0);
  menu->alive = 0;
  for (int n = 0; n < 20 && EntryMenu->screen.child; ++n) top = Frame(top);
  ASSERT_EQ(EntryMenu->screen.child, nullptr);
  ProcessChatLine("/spr some_race");
  EXPECT_EQ(EntryMenu->replayStep, ENTRY_REPLAY_OPEN);
  EXPECT_STREQ(EntryMenu->replayName, "some_race");
  EntryMenu->replayStep = ENTRY_REPLAY_IDLE;
  ProcessChatLine("/sp");
  ASSERT_NE(RaceSetup, nullptr);
  ASSERT_TRUE(RunUntil(top, SetupReady, 2000));
  // The menu is no longer free: its commands are refused.
  ProcessChatLine("/sp");
  EXPECT_EQ(LastMessage(), "Command is for entry screen only");
  CloseFromRaceSetup(top);
}

TEST_F(ChatAnswersTest, TheRaceSetupScreenAnswersItsCommands) {
  Screen* top = OpenMenuThroughTheIntro();
  ASSERT_NE(EntryMenu, nullptr);
  ProcessChatLine("/ready");
  EXPECT_EQ(LastMessage(), "Command is for setup screen");
  ProcessChatLine("/sp");
  ASSERT_TRUE(RunUntil(top, SetupReady, 2000));
  packets.clear();
  // The player on the grid is taken off by clear.
  const uint8_t id = CurrentRace->players[0].info.playerId;
  ProcessChatLine("/clear");
  EXPECT_EQ(PacketsOfType(MPT_REMOVE_PLAYER), (std::vector<Bytes>{{11, 0, id, 0}}));
  ASSERT_TRUE(RunUntil(top, [] { return CurrentRace && CurrentRace->playerCount == 0; }, 50));
  // Another car: the screen shows the own choice again, built afresh.
  ProcessChatLine("/car VQA");
  EXPECT_STREQ(SelectedCar, CarNames[FindCarCode("VQA")]);
  EXPECT_EQ(CurrentRace->selectedPlayer, 24);
  EXPECT_EQ(RaceSetup->previewReset, 1);
  // An AI driver asks to join.
  packets.clear();
  ProcessChatLine("/ai");
  EXPECT_EQ(PacketsOfType(MPT_JOIN_RACE).size(), 1u);
  // Ready and its cancel, queued in one frame.
  packets.clear();
  ProcessChatLine("/ready");
  ProcessChatLine("/cancel");
  EXPECT_EQ(PacketsOfType(MPT_READY), (std::vector<Bytes>{{14, 1, 0, 0}, {14, 0, 0, 0}}));
  CloseFromRaceSetup(top);
}

}  // namespace
}  // namespace qov
