// The in-game keys by session kind: the packet each queues, the setting
// it changes, the line it shows or the refusal it plays.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "car/car.h"
#include "controls/control_functions.h"
#include "core/config.h"
#include "core/input_state.h"
#include "core/player_profile.h"
#include "platform/events.h"
#include "session/adjust_panels.h"
#include "session/game_session.h"
#include "platform/files.h"
#include "session/race.h"
#include "session/race_scene.h"
#include "session/replay_spr.h"
#include "tests/session/session_fixture.h"
#include "ui/message_lines.h"
#include "ui/screen.h"
#include "ui/popups.h"

namespace qov::testing {
namespace {

using Packet = std::vector<uint8_t>;

// One key press and what it must leave behind. `packets` and `refusals` are compared for each row,
// so an empty list or a 0 states that nothing was queued or refused, while a null `message` or
// `check` asks for no comparison.
struct KeyRow {
  const char* what;
  int kind;        // session kind
  int code;
  bool shift;
  std::vector<Packet> packets;  // queued by the key
  int refusals;                 // refusal sounds
  const char* message;          // the last line afterwards, or null
  std::function<bool(GameSession&)> check;  // or null
};

class SessionKeysTest : public SessionTest {
 protected:
  // The rows of a table share one test, so the fixture is taken down and set up anew for each.
  // What making the session queued or showed is cleared before the key, which leaves the key's own
  // effects to compare. No frame runs after it, so a check can see `running` cleared while the
  // session object is still there.
  void Run(const KeyRow& r) {
    TearDown();
    SetUp();
    snprintf(SelectedCar, sizeof SelectedCar, "%s", "VZA");
    // The replay keys are tried on a race that records no replay.
    SprAutoSave = 0;
    AddPlayer("VZA", PLAYER_LOCAL);
    ASSERT_TRUE(Create(r.kind));
    queued.clear();
    refusals = 0;
    ResetMessageLines();
    Key(r.code, r.shift);
    EXPECT_EQ(queued, r.packets) << r.what;
    EXPECT_EQ(refusals, r.refusals) << r.what;
    if (r.message) {
      EXPECT_EQ(LastMessage(), r.message) << r.what;
    }
    if (r.check) {
      EXPECT_TRUE(r.check(*session)) << r.what;
    }
  }
};

// Requests about the race go out as packets: 17 with the request in the second byte (0 end, 1
// restart, 4 pause, 5 slower, 6 faster), and 18 for the pits. Commands to the car wait in
// pendingCommands. The two view rows count from view 3: V gives 4, Shift+V gives 2.
TEST_F(SessionKeysTest, KeysOfARace) {
  const int race = SESSION_KIND_RACE;
  const KeyRow rows[] = {
      {"P pauses through the packet stream", race, 'P', false, {{17, 4, 0, 0}}, 0, nullptr, nullptr},
      {"Shift+P is refused", race, 'P', true, {}, 1, nullptr, nullptr},
      {"F2 asks for a slower replay", race, KEY_NAV_REPLAY_2, false, {{17, 5, 0, 0}}, 0, nullptr, nullptr},
      {"F3 asks for a faster replay", race, KEY_NAV_REPLAY_3, false, {{17, 6, 0, 0}}, 0, nullptr, nullptr},
      {"Shift+R asks for a restart", race, 'R', true, {{17, 1, 0, 0}}, 0, nullptr, nullptr},
      {"Shift+X asks for the end", race, 'X', true, {{17, 0, 0, 0}}, 0, nullptr, nullptr},
      {"Shift+S goes to the pits", race, 'S', true, {{18, 0, 0, 0}}, 0, nullptr, nullptr},
      {"Y alone is refused", race, 'Y', false, {}, 1, nullptr, nullptr},
      {"R alone looks back: a control, not a key", race, 'R', false, {}, 0, nullptr, nullptr},
      {"a key bound to a control drives the car", race, 'S', false, {}, 0, nullptr, nullptr},
      {"an unbound key is refused", race, 'Z', false, {}, 1, nullptr, nullptr},
      {"- blocks messages", race, VK_OEM_MINUS, false, {{64, 1, 0, 0}}, 0, nullptr, nullptr},
      {"2 without a recording", race, '2', false, {}, 0, "Replay is not being recorded", nullptr},
      {"1 without a recording", race, '1', false, {}, 0, "Replay is not being recorded", nullptr},
      {"7 signals left", race, '7', false, {}, 0, nullptr,
       [](GameSession& s) { return s.pendingCommands[CTL_INDICATORS] == 2; }},
      {"keypad 0 stops the indicators", race, VK_NUMPAD0, false, {}, 0, nullptr,
       [](GameSession& s) { return s.pendingCommands[CTL_INDICATORS] == 1; }},
      {"I turns the ignition", race, 'I', false, {}, 0, nullptr,
       [](GameSession& s) { return s.pendingCommands[CTL_IGNITION] == 1; }},
      {"Shift+G turns automatic gears", race, 'G', true, {}, 0, nullptr,
       [](GameSession& s) { return s.pendingCommands[CTL_AUTO_GEARS] == 1; }},
      {"Shift+Q in practice", race, 'Q', true, {}, 0, "Can't qualify - Practice session", nullptr},
      {"V steps the view", race, 'V', false, {}, 0, nullptr, [](GameSession&) { return ViewMode == 4; }},
      {"Shift+V steps it back", race, 'V', true, {}, 0, nullptr, [](GameSession&) { return ViewMode == 2; }},
      {"Shift+H changes the horn", race, 'H', true, {}, 0, "Horn type 2", nullptr},
  };
  for (const KeyRow& r : rows) {
    // The horn number counts from 0 and is shown one higher: from 0, Shift+H goes to 1 and shows
    // "Horn type 2".
    PlayerProfile.hornNumber = 0;
    bool practice = r.code == 'Q';
    // Run would make a race of the fixture's 5 laps. Practice is a race of 0 laps, which has to be
    // set before Create, so this row builds its own session.
    if (practice) {
      TearDown();
      SetUp();
      CurrentRace->laps = 0;
      AddPlayer("VZA", PLAYER_LOCAL);
      ASSERT_TRUE(Create(r.kind));
      queued.clear();
      Key(r.code, r.shift);
      EXPECT_EQ(LastMessage(), r.message);
      continue;
    }
    Run(r);
  }
}

// With the live settings or pit instructions shown (F11, F12), the arrows
// move through the panel's items of the driver's own car; with no panel
// shown they do nothing.
TEST_F(SessionKeysTest, TheArrowsReachThePanelShownForTheOwnCar) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  ASSERT_NE(session->ownCar, nullptr);
  for (int panel : {3, 4}) {
    InfoPanel = panel;
    AdjustPanelSelection = 0;
    Key(KEY_NAV_DOWN);
    EXPECT_EQ(AdjustPanelSelection, 1) << panel;
    Key(KEY_NAV_UP);
    EXPECT_EQ(AdjustPanelSelection, 0) << panel;
  }
  InfoPanel = 0;
  Key(KEY_NAV_DOWN);
  EXPECT_EQ(AdjustPanelSelection, 0);
  EXPECT_TRUE(queued.empty());
}

// Here Shift+X clears `running` at once and queues no end request as it does in a race, and an
// unbound key passes without the refusal a race gives. P queues the same packet as in a race.
TEST_F(SessionKeysTest, KeysOfTheEntryScreensReplay) {
  const int intro = SESSION_KIND_INTRO;
  const KeyRow rows[] = {
      {"Space ends it", intro, VK_SPACE, false, {}, 0, nullptr, [](GameSession& s) { return s.running == 0; }},
      {"Esc ends it", intro, VK_ESCAPE, false, {}, 0, nullptr, [](GameSession& s) { return s.running == 0; }},
      {"other keys do nothing", intro, 'Z', false, {}, 0, nullptr, [](GameSession& s) { return s.running == 1; }},
      {"X alone does nothing", intro, 'X', false, {}, 0, nullptr, [](GameSession& s) { return s.running == 1; }},
      {"Shift+X ends it", intro, 'X', true, {}, 0, nullptr, [](GameSession& s) { return s.running == 0; }},
      {"the first stage still counts", intro, 'P', false, {{17, 4, 0, 0}}, 0, nullptr, nullptr},
      {"no user view", intro, 'U', true, {}, 1, nullptr, [](GameSession& s) { return s.userView == 0; }},
  };
  for (const KeyRow& r : rows) Run(r);
}

// A replay chosen from the menu runs under a screen that hands on typed
// characters: a small letter works as its key.
TEST_F(SessionKeysTest, TypedLettersAreTheirKeysInAReplayOfTheMenu) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create(SESSION_KIND_MENU_REPLAY));
  ASSERT_EQ(owner.rawKeys, 0);
  SetViewType(session, 1);
  Key('v');
  EXPECT_EQ(ViewMode, 2);
  Key('V', true);  // Shift+V types a capital
  EXPECT_EQ(ViewMode, 1);
  ShowNames = 0;
  Key('n');
  EXPECT_EQ(ShowNames, 1);
  EXPECT_EQ(LastMessage(), "connection list");
}

TEST_F(SessionKeysTest, ForceStrengthStopsAt0And200InStepsOf5) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  // 7 - 5 gives 2, and 2 - 5 would be -3, so it stops at 0; 198 + 5 would be 203 and stops at 200.
  FfStrength = 7;
  Key(VK_OEM_COMMA);
  EXPECT_FLOAT_EQ(FfStrength, 2);
  EXPECT_EQ(LastMessage(), "force 2%");
  Key(VK_OEM_COMMA);
  EXPECT_FLOAT_EQ(FfStrength, 0);
  FfStrength = 198;
  Key(VK_OEM_PERIOD);
  EXPECT_FLOAT_EQ(FfStrength, 200);
}

TEST_F(SessionKeysTest, HornTypesCycleOneToFive) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  // 3 goes to 4, shown as 5; the next press wraps 4 to 0, shown as 1.
  PlayerProfile.hornNumber = 3;
  Key('H', true);
  EXPECT_EQ(LastMessage(), "Horn type 5");
  Key('H', true);
  EXPECT_EQ(LastMessage(), "Horn type 1");
}

TEST_F(SessionKeysTest, PInANetworkGameDoesNothing) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  // Set after the session is made and put back at the end, as it is a global. The key is
  // swallowed: it gives neither a packet nor a refusal.
  NetworkGame = 1;
  queued.clear();
  Key('P');
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(refusals, 0);
  NetworkGame = 0;
}

TEST_F(SessionKeysTest, AfterALessonDriveEscAndShiftXLeave) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  LessonPhase = 1;
  Key(VK_ESCAPE);
  EXPECT_EQ(session->running, 0);
  EXPECT_EQ(LessonPhase, 2);
  // Esc has cleared `running` and moved the phase to 2; both go back so that Shift+X starts from
  // the same state. After a lesson drive it leaves directly, where a race would queue {17, 0, 0,
  // 0}.
  session->running = 1;
  LessonPhase = 1;
  queued.clear();
  Key('X', true);
  EXPECT_EQ(session->running, 0);
  EXPECT_TRUE(queued.empty());  // no end of race asked
  LessonPhase = 0;
}

TEST_F(SessionKeysTest, LeavingOutsideALessonLeavesTheLessonPhaseAlone) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  // Leaving moves the phase from 1 to 2 after a lesson drive; from 0 it has to stay at 0.
  LeaveRaceMenu();
  EXPECT_EQ(session->running, 0);
  EXPECT_EQ(LessonPhase, 0);
}

// Key 2 asks for the name of the replay just driven; the name typed keeps
// it under that name and plays it back, an empty one keeps nothing.
class SaveReplayKeyTest : public SessionKeysTest {
 protected:
  void SetUp() override {
    SessionKeysTest::SetUp();
    // Recording starts with the session, so the setting comes before Create. The loop below adds
    // 10 steps a frame and stops above 400, because key 2 opens nothing up to and including step
    // 400.
    SprAutoSave = 1;
    AddPlayer("VZA", PLAYER_LOCAL);
    ASSERT_TRUE(Create());
    ASSERT_TRUE(IsSprRecording());
    while (session->stepCount <= 400) Frame(100);
  }
  void TearDown() override {
    SprAutoSave = 0;
    SessionKeysTest::TearDown();
  }
  // Types into the focused dialog, then Enter.
  static void Answer(const char* text) {
    for (const char* p = text; *p; ++p) {
      // Going through unsigned char keeps a character above 127 from becoming a negative key code.
      int code = static_cast<unsigned char>(*p);
      Screen::Event(FocusScreen, SCREEN_EVENT_KEY, &code);
    }
    int enter = 13;
    Screen::Event(FocusScreen, SCREEN_EVENT_KEY, &enter);
  }
};

TEST_F(SaveReplayKeyTest, TheNameTypedKeepsTheReplayAndPlaysItBack) {
  Key('2');
  ASSERT_EQ(owner.child, &TextEntryBoxPopup.screen);
  EXPECT_STREQ(TextEntryBoxPopup.title, "Name of SPR replay to SAVE");
  EXPECT_EQ(TextEntryBoxPopup.field.maxLength, 28);
  // No frame runs after Enter: the file is kept and opened and the session turned into a replay
  // within the key event itself. The space in the name stays in the file name.
  Answer("my lap");
  EXPECT_TRUE(PathExists("data/spr/my lap.spr"));
  EXPECT_FALSE(IsSprRecording());
  EXPECT_EQ(SessionState, SESSION_REPLAY);
  EXPECT_TRUE(IsSprOpenForPlayback());
  EXPECT_EQ(session->replayPlayback, 1);
}

TEST_F(SaveReplayKeyTest, AnEmptyNameKeepsNothingAndTheRecordingGoesOn) {
  Key('2');
  ASSERT_EQ(owner.child, &TextEntryBoxPopup.screen);
  Answer("");
  // The message box takes the place of the entry box as the owner's child, while the recording and
  // the race go on as before the key.
  ASSERT_EQ(owner.child, &MessageBoxPopup.screen);
  EXPECT_STREQ(MessageBoxPopup.text, "Can't save with no name");
  EXPECT_TRUE(IsSprRecording());
  EXPECT_EQ(SessionState, SESSION_RACE);
}

TEST_F(SessionKeysTest, KeyTwoAfterFourHundredStepsOrFewerOpensNothing) {
  SprAutoSave = 1;
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  while (session->stepCount < 400) Frame(10);
  // Frames of 10 ms owe one step each, so the loop lands on exactly 400, the last count at which
  // the key does nothing. It is silent here, where a race without a recording shows a line.
  ASSERT_EQ(session->stepCount, 400);
  ResetMessageLines();
  Key('2');
  EXPECT_EQ(owner.child, nullptr);
  EXPECT_EQ(MessageLines.count, 0);
  SprAutoSave = 0;
}

}  // namespace
}  // namespace qov::testing
