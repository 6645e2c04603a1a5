// A replay chosen in the menu's file selector plays to its end and the user
// is back in the menu after it; a replay that cannot be read leaves the
// menu as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/frame_clock.h"
#include "platform/files.h"
#include "screens/entry_menu.h"
#include "screens/file_selector.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/screens/front_end_fixture.h"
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
