// The connections panel over a race of three users: "SS" shows a user's
// car, "T" asks for a user's car and "S" offers him one's own, each only
// once the car that would change hands stands in its box with the pit
// stop finished; the kick and ban buttons only in a running game. Clicks
// go through the session's mouse handling, as a player makes them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "car/car.h"
#include "core/display.h"
#include "core/game_mode.h"
#include "core/input_state.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "screens/multiplayer_screens.h"
#include "session/game_session.h"
#include "session/screen_links.h"
#include "tests/session/session_fixture.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/screen.h"

namespace qov::testing {
namespace {

using Bytes = std::vector<uint8_t>;

const char REFUSAL[] = "You can only change drivers when a pit stop is finished";
constexpr uint8_t PIT_WORK_UNDER_WAY = 2, PIT_WORK_DONE = 4;

class ConnectionsPanelTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    DisplayWidth = 800;
    DisplayHeight = 600;
    NetworkGame = 1;
    // The UCIDs differ from the rows: a packet must name the UCID.
    const char* names[3] = {"Ann", "Bob", "Cy"};
    const uint8_t ucids[3] = {5, 9, 7};
    UserTableCount = 3;
    for (int i = 0; i < 3; ++i) {
      snprintf(UserTable[i].driverName, sizeof UserTable[i].driverName, "%s", names[i]);
      snprintf(UserTable[i].userName, sizeof UserTable[i].userName, "%s", names[i]);
      UserTable[i].ucid = ucids[i];
    }
    OwnConnectionId = 0;
    // Bob has an AI driver before his own car; Cy has no car.
    AddPlayer("VZA", PLAYER_LOCAL, 0);
    AddPlayer("VZA", PLAYER_REMOTE_AI, 1);
    AddPlayer("VZA", PLAYER_REMOTE, 1);
    ASSERT_TRUE(Create());
    queued.clear();
  }
  void TearDown() override {
    MultiplayerGameOn = MultiplayerHost = MultiplayerReplayPlaying = 0;
    DisplayWidth = DisplayHeight = 0;
    UserTableCount = 1;
    SessionTest::TearDown();
  }

  Car& CarOf(int index) { return *CurrentRace->players[index].car; }
  // The panel as the race draws it this frame.
  static void DrawPanel(bool live = true) {
    ClearControls();
    ASSERT_NE(ScreensAbove.drawConnectionsPanel, nullptr) << "the program installs the panel";
    ScreensAbove.drawConnectionsPanel(CurrentSession->owner, true, true, live);
  }
  static const InterfaceControl* Find(const char* text, int user) {
    for (int i = 0; i < Controls.count; ++i) {
      const InterfaceControl& c = Controls.controls[i];
      if (c.text.Text() && strcmp(c.text.Text(), text) == 0 && c.value.Int() == user && c.callback) return &c;
    }
    return nullptr;
  }
  // A left press and release at the middle of the control, given to the
  // session as the race setup screen passes its mouse events on.
  void Click(const InterfaceControl& c) {
    MouseEvent e{};
    e.x = static_cast<int>(((c.x1 + c.x2) * 0.5f + 1.0f) * 400.0f);
    e.y = static_cast<int>(((c.y1 + c.y2) * 0.5f + 1.0f) * 300.0f);
    ControlMouseX = e.x;
    ControlMouseY = e.y;
    e.press = 1;
    GameSession::Key(session, SCREEN_EVENT_MOUSE, &e);
    e.press = 0;
    e.release = 1;
    GameSession::Key(session, SCREEN_EVENT_MOUSE, &e);
  }
  static std::vector<Bytes> TakeOverPackets() {
    std::vector<Bytes> found;
    for (const Bytes& p : queued) {
      if (!p.empty() && p[0] == 71) found.push_back(p);
    }
    return found;
  }
};

TEST_F(ConnectionsPanelTest, TheTakeOverLettersAskOnlyForACarWhosePitStopIsFinished) {
  struct Case {
    const char* what;
    const char* letter;
    int user;
    uint8_t bobStopped, bobPit, ownStopped, ownPit;
    Bytes packet;  // empty: refused
  };
  const Case cases[] = {
      {"T asks for Bob's car standing with its work done", "T", 1, 1, PIT_WORK_DONE, 0, 0, {71, 1, 9, 0}},
      {"S offers the own car to Bob", "S", 1, 0, 0, 1, PIT_WORK_DONE, {71, 2, 9, 0}},
      {"S offers it to Cy, who has no car", "S", 2, 0, 0, 1, PIT_WORK_DONE, {71, 2, 7, 0}},
      {"T while Bob's pit work goes on", "T", 1, 1, PIT_WORK_UNDER_WAY, 1, PIT_WORK_DONE, {}},
      {"T once Bob drives off after the work", "T", 1, 0, PIT_WORK_DONE, 1, PIT_WORK_DONE, {}},
      {"T for Cy, who has no car", "T", 2, 1, PIT_WORK_DONE, 1, PIT_WORK_DONE, {}},
      {"S with the own car out on the track", "S", 1, 1, PIT_WORK_DONE, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CarOf(2).stopped = c.bobStopped;
    CarOf(2).pitLaneState = c.bobPit;
    CarOf(0).stopped = c.ownStopped;
    CarOf(0).pitLaneState = c.ownPit;
    queued.clear();
    ResetMessageLines();
    DrawPanel();
    const InterfaceControl* letter = Find(c.letter, c.user);
    ASSERT_NE(letter, nullptr);
    const bool allowed = !c.packet.empty();
    EXPECT_EQ(letter->colour, allowed ? &InterfaceColours.buttonGreen : &InterfaceColours.textUnavailable);
    Click(*letter);
    if (allowed) {
      EXPECT_EQ(TakeOverPackets(), std::vector<Bytes>{c.packet});
      EXPECT_NE(LastMessage(), REFUSAL);
    } else {
      EXPECT_TRUE(TakeOverPackets().empty());
      EXPECT_EQ(LastMessage(), REFUSAL);
    }
  }
  DrawPanel();
  EXPECT_EQ(Find("T", 0), nullptr) << "no letters on the own row";
  EXPECT_EQ(Find("S", 0), nullptr);
  DrawPanel(false);
  EXPECT_EQ(Find("T", 1), nullptr) << "a replay hands no car over";
  EXPECT_NE(Find("SS", 1), nullptr) << "but shows every user's car";
}

// "SS" views the user's own car, not his AI driver's; the own row's the
// own car; a user without a car leaves the view as it is.
TEST_F(ConnectionsPanelTest, SsShowsTheUsersOwnCar) {
  DrawPanel();
  ASSERT_NE(Find("SS", 1), nullptr);
  Click(*Find("SS", 1));
  EXPECT_EQ(session->viewedCar, &CarOf(2));
  DrawPanel();
  Click(*Find("SS", 2));
  EXPECT_EQ(session->viewedCar, &CarOf(2)) << "Cy has no car";
  DrawPanel();
  Click(*Find("SS", 0));
  EXPECT_EQ(session->viewedCar, &CarOf(0));
  EXPECT_TRUE(TakeOverPackets().empty());
}

// Kick and ban in the race for a running game's host, never in a replay
// of one; the rows end at 0.9, 0.05 high.
TEST_F(ConnectionsPanelTest, KickAndBanShowOnlyInARunningGame) {
  DrawPanel();
  EXPECT_EQ(Find("kick", 1), nullptr) << "no multiplayer game runs";
  MultiplayerGameOn = MultiplayerHost = 1;
  DrawPanel();
  EXPECT_NE(Find("kick", 1), nullptr);
  EXPECT_NE(Find("ban", 2), nullptr);
  EXPECT_EQ(Find("kick", 0), nullptr) << "the host's own row has its options";
  const InterfaceControl* last = Find("Cy", 2);
  ASSERT_NE(last, nullptr);
  EXPECT_FLOAT_EQ(last->y2, 0.9f);
  EXPECT_NEAR(last->y2 - last->y1, 0.05f, 1e-6f);
  MultiplayerReplayPlaying = 1;
  DrawPanel(false);
  EXPECT_EQ(Find("kick", 1), nullptr) << "a replay kicks nobody";
}

}  // namespace
}  // namespace qov::testing
