// A replay chosen in the menu's file selector plays to its end and the user
// is back in the menu after it; a replay that cannot be read leaves the
// menu as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/frame_clock.h"
#include "net/frame_stream.h"
#include "platform/files.h"
#include "screens/entry_menu.h"
#include "screens/file_selector.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/screens/front_end_fixture.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"
#include "ui/popups.h"
#include "ui/text_table.h"

namespace qov {
namespace {

using testing::FrontEndTest;

class MenuReplayTest : public FrontEndTest {};

TEST_F(MenuReplayTest, AReplayChosenInTheFileSelectorPlaysToItsEndAndTheMenuFollows) {
  testing::WriteFileBytes("data/spr/watch_me.spr", testing::ReadFileBytes("data/misc/intro.spr"));
  Screen* top = OpenMenuThroughTheIntro();
  ASSERT_NE(EntryMenu, nullptr);
  Frame(top);
  ASSERT_TRUE(Press(TX_3g_repl_sel));
  ASSERT_NE(EntryMenu->screen.child, nullptr);
  Frame(top);
  ASSERT_TRUE(Press("watch_me"));
  // The intro's drivers wear skins this computer lacks: the replay asks
  // whether to fetch them, and the player declines.
  auto asking = [] {
    const Screen* child = EntryMenu->screen.child;
    return child && child->name && strcmp(child->name, "multi") == 0;
  };
  ASSERT_TRUE(RunUntil(top, [&] { return asking() || CurrentSession != nullptr; }, 2000));
  if (!CurrentSession) {
    Frame(top);
    ASSERT_TRUE(Press("no"));
  }
  ASSERT_TRUE(RunUntil(top, [] { return CurrentSession != nullptr; }, 2000));
  EXPECT_EQ(EntryMenu->screen.child, nullptr);
  EXPECT_EQ(EntryMenu->sessionRunning, 1);
  Race* race = CurrentRace;
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->playerCount, 3);  // the intro's three drivers
  // The recording is 40 s long: the replay reaches its end and waits.
  ASSERT_TRUE(RunUntil(top, [] { return CurrentSession && CurrentSession->replayRestart; }, 3000));
  EXPECT_GE(race->stepCounter, 3900u);
  LeaveRaceMenu();
  ASSERT_TRUE(RunUntil(top, [] { return CurrentSession == nullptr; }, 10));
  Frame(top);
  EXPECT_EQ(EntryMenu->sessionRunning, 0);
  EXPECT_EQ(top, &EntryMenu->screen);
  // The menu is drawn again.
  EXPECT_NE(FindControl(TX_3a_spselect), nullptr);
  CloseAll(top);
}

// A multiplayer replay played after a game or another replay starts at once:
// the frames counted before are not its own. Written by hand: the header, a
// race block on DQ1, the game state alone, step counter 0, and one record at
// frame 400 (of a connection the replay does not know, so that nothing but
// its frame counts) before the end.
TEST_F(MenuReplayTest, AMultiplayerReplayAfterAnEarlierGameStartsAtOnce) {
  testing::Bytes b;
  b.U8(8).U8(0).U8(12).U8(0).I32(-1).I32(0);
  b.U8(2).U8(1).U8(1).U8(1).Text("QOV 0.1", 16).Text("DQ1", 32).U8(1).U8(0).U8(0).U8(0);
  b.Text("", 4 + 1920 + 960);
  b.U8(4).U8(19).U8(0).U8(0).U8(0).I32(0);
  b.U16(400).U8(253).U8(99).U16(4).U8(1).U8(2).U8(3).U8(4);
  b.Text("", 8);
  testing::WriteFileBytes("data/mpr/after.mpr", testing::HeaderBytes("QOVMPR", 5, b.data));
  Screen* top = OpenMenuThroughTheIntro();
  ASSERT_NE(EntryMenu, nullptr);
  Frame(top);
  // What a five-minute game leaves on the frame counter.
  NetworkFrame = 30000;
  EntryMenuRequestReplay("after", ENTRY_REPLAY_MPR);
  ASSERT_TRUE(RunUntil(top, [] { return CurrentSession != nullptr && CurrentRace != nullptr; }, 2000));
  // 100 frames of 20 ms: two seconds of the race.
  for (int n = 0; n < 100 && CurrentSession; ++n) top = Frame(top);
  ASSERT_NE(CurrentRace, nullptr);
  EXPECT_GE(CurrentRace->stepCounter, 150u);
  EXPECT_EQ(CurrentSession->startCover, 0) << "the scene shows";
  LeaveRaceMenu();
  ASSERT_TRUE(RunUntil(top, [] { return CurrentSession == nullptr; }, 10));
  RemoveFile("data/mpr/after.mpr");
  CloseAll(top);
}

TEST_F(MenuReplayTest, AReplayThatCannotBeReadLeavesTheMenuAsItWas) {
  testing::WriteFileText("data/spr/broken.spr", "not a replay at all");
  Screen* top = OpenMenuThroughTheIntro();
  ASSERT_NE(EntryMenu, nullptr);
  Frame(top);
  ASSERT_TRUE(Press(TX_3g_repl_sel));
  Frame(top);
  ASSERT_TRUE(Press("broken"));
  for (int n = 0; n < 20; ++n) top = Frame(top);
  EXPECT_EQ(CurrentSession, nullptr);
  EXPECT_EQ(EntryMenu->replayStep, ENTRY_REPLAY_IDLE);
  // The reader's error box is the menu's child; OK closes it.
  ASSERT_NE(EntryMenu->screen.child, nullptr);
  int enter = 13;
  Screen::Event(EntryMenu->screen.child, SCREEN_EVENT_KEY, &enter);
  for (int n = 0; n < 3; ++n) top = Frame(top);
  EXPECT_EQ(EntryMenu->screen.child, nullptr);
  EXPECT_NE(FindControl(TX_3a_spselect), nullptr);
  RemoveFile("data/spr/broken.spr");
  CloseAll(top);
}

}  // namespace
}  // namespace qov
