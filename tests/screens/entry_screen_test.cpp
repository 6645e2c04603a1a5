// The entry screen headless on the sample data with a fake clock: its steps
// from the replay list to the intro replay and on to the menu, and an intro
// that cannot be written.
#include "screens/entry_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "core/config.h"
#include "core/frame_clock.h"
#include "platform/files.h"
#include "screens/screen_services.h"
#include "ui/message_lines.h"
#include "screens/entry_menu.h"
#include "session/game_session.h"
#include "session/replay_spr.h"
#include "tests/screens/front_end_fixture.h"
#include "tests/support/karvo_client.h"
#include "tests/support/temp_dir.h"
#include "karvo/karvo.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {
namespace {

using testing::FrontEndTest;

class EntryScreenTest : public FrontEndTest {};

// The step of each frame, with runs of one step kept once, and when each
// step began (ms from the start).
struct StepLog {
  std::vector<int> steps;
  std::vector<int> startMs;
};

TEST_F(EntryScreenTest, TheIntroLoadsTheTrackPlaysTheBuiltInReplayAndHandsOverToTheMenu) {
  Screen* top = CreateEntryScreen(nullptr);
  auto* entry = reinterpret_cast<EntryScreen*>(top);
  StepLog log;
  int ms = 0;
  bool sawSession = false;
  for (int n = 0; n < 4000 && top == &entry->screen; ++n) {
    if (log.steps.empty() || log.steps.back() != entry->step) {
      log.steps.push_back(entry->step);
      log.startMs.push_back(ms);
    }
    if (CurrentSession) sawSession = true;
    top = Frame(top);
    ms += 20;
  }
  // No replay of the data folder suits: the built-in one is written and
  // chosen, played after the tune and the logo, then the menu follows.
  EXPECT_EQ(log.steps, (std::vector<int>{ENTRY_LIST, ENTRY_SCORE, ENTRY_LOADING, ENTRY_FADE_IN, ENTRY_FADE_OUT,
                                         ENTRY_REPLAY, ENTRY_CLOSE}));
  EXPECT_TRUE(PathExists("data/spr/temp.spr"));
  EXPECT_TRUE(sawSession);
  ASSERT_EQ(log.startMs.size(), 7u);
  // The logo 14 s, its fade-out 3 s, the replay at most 37 s: a step
  // change takes one frame more than its time.
  EXPECT_NEAR(log.startMs[4] - log.startMs[3], ENTRY_TUNE_MS, 40);
  EXPECT_NEAR(log.startMs[5] - log.startMs[4], ENTRY_FADE_OUT_MS, 40);
  EXPECT_NEAR(log.startMs[6] - log.startMs[5], ENTRY_REPLAY_MS, 40);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top, &EntryMenu->screen);
  EXPECT_EQ(CurrentSession, nullptr);
  // The world stays loaded for the menu.
  ASSERT_NE(CurrentWorld, nullptr);
  EXPECT_STREQ(TrackSelection.trackName, "DQ1");
  CloseAll(top);
}

TEST_F(EntryScreenTest, EscapeSkipsTheIntroWithoutAReplay) {
  Screen* top = CreateEntryScreen(nullptr);
  int escape = 27;
  Screen::Event(top, SCREEN_EVENT_KEY, &escape);
  ASSERT_TRUE(RunUntil(top, [] { return EntryMenu != nullptr; }, 2000));
  EXPECT_FALSE(PathExists("data/spr/temp.spr"));
  CloseAll(top);
}

TEST_F(EntryScreenTest, TheMenuHearsTheFirstRegistrationOfTheOutsideProgram) {
  Screen* top = CreateEntryScreen(nullptr);
  int escape = 27;
  Screen::Event(top, SCREEN_EVENT_KEY, &escape);
  ASSERT_TRUE(RunUntil(top, [] { return EntryMenu != nullptr; }, 2000));
  KarvoClient client;
  ASSERT_TRUE(client.ok());
  client.Send(KarvoClient::Isi(ISF_EVENTS), false, false);
  EXPECT_EQ(Karvo::LinkState(), KS_LISTENING);
  // The menu's frame reads it while the link only listens.
  top = Frame(top);
  EXPECT_EQ(Karvo::LinkState(), KS_CONNECTED);
  client.Send(KarvoClient::Pack("VER", 0), false, false);
  top = Frame(top);
  EXPECT_EQ(client.Take("VER").size(), 1u);
  CloseAll(top);
}

TEST_F(EntryScreenTest, AnIntroThatCannotBeWrittenIsSaidAndTheMenuFollows) {
  // A folder where the file should be: it cannot be opened for writing.
  ASSERT_EQ(mkdir("data/spr/temp.spr", 0755), 0);
  Screen* top = CreateEntryScreen(nullptr);
  const uint32_t start = GameClockMs;
  ASSERT_TRUE(RunUntil(top, [] { return EntryMenu != nullptr; }, 4000));
  // The tune and the logo ran their time; no replay followed.
  EXPECT_GE(GameClockMs - start, static_cast<uint32_t>(ENTRY_TUNE_MS + ENTRY_FADE_OUT_MS));
  EXPECT_LT(GameClockMs - start, static_cast<uint32_t>(ENTRY_TUNE_MS + ENTRY_FADE_OUT_MS + 2000));
  bool said = false;
  for (int i = 0; i < MessageLines.count; ++i) {
    said |= std::string(MessageLines.lines[i].text).find("File creation problem") != std::string::npos;
  }
  EXPECT_TRUE(said) << LastMessage();
  rmdir("data/spr/temp.spr");
  CloseAll(top);
}

}  // namespace
}  // namespace qov
