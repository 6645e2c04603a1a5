// Creating a session and starting its race: the race clock, the results
// kept or cleared, the qualifying grid, the car the camera follows and the
// echo lines.
#include <gtest/gtest.h>

#include <cmath>

#include "car/car.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/player_profile.h"
#include "net/game_packets.h"
#include "net/net_services.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/player_info.h"
#include "session/race.h"
#include "session/replay_spr.h"
#include "tests/session/session_fixture.h"
#include "world/track_path.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov::testing {
namespace {

using SessionStartTest = SessionTest;

TEST_F(SessionStartTest, EveryCarBuiltMovesTheRaceStart250Milliseconds) {
  // Left from a race long ago: the new race starts at the clock of its
  // creation, or the first frame would run every step since then.
  RaceStartMs = 7;
  for (const char* car : {"VZA", "VQA", "JN7", "ZK2"}) AddPlayer(car, PLAYER_LOCAL_AI);
  ASSERT_TRUE(Create());
  EXPECT_EQ(RaceStartMs, GameClockMs + 1000);
  Frame(990);
  EXPECT_EQ(CurrentRace->stepCounter, 0u);
  Frame(20);
  EXPECT_EQ(CurrentRace->stepCounter, 1u);
}

// The automatic clutch chosen in the options during a race: the player's
// new control flags go out, and its car takes the help at once (the races
// after take the player's flags); the replay being recorded stops, as it
// could not follow the change.
TEST_F(SessionStartTest, DrivingAidsChosenDuringARaceReachTheCar) {
  ControlType = 0;
  PlayerProfile.autoGearShift = 0;
  PlayerProfile.autoClutch = 0;
  const int autoSave = SprAutoSave;
  SprAutoSave = 1;
  RacePlayer& player = AddPlayer("VZA", PLAYER_LOCAL);
  PlayerInfo::SetLocal(player.info);
  ASSERT_TRUE(Create());
  Car* car = player.car.get();
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(car->autoClutch, 0);
  ASSERT_TRUE(IsSprRecording());
  queued.clear();
  CurrentRace->SendPlayerControlFlags();
  EXPECT_TRUE(queued.empty()) << "nothing changed";
  EXPECT_TRUE(IsSprRecording());
  PlayerProfile.autoClutch = 1;
  CurrentRace->SendPlayerControlFlags();
  // [26][player id][control bits, low byte first]: the automatic clutch 0x200.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0], (std::vector<uint8_t>{MPT_PLAYER_FLAGS, player.info.playerId, 0x00, 0x02}));
  EXPECT_FALSE(IsSprRecording());
  Frame(1100);
  EXPECT_EQ(car->autoClutch, 1);
  EXPECT_TRUE(player.info.flags & PCF_AUTO_CLUTCH);
  PlayerProfile.autoClutch = 0;
  SprAutoSave = autoSave;
}

TEST_F(SessionStartTest, ASessionWithoutCarsStartsAtOnce) {
  ASSERT_TRUE(Create());
  EXPECT_EQ(RaceStartMs, GameClockMs);
}

TEST_F(SessionStartTest, ARestartKeepsTheResultsOnlyWhenAsked) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  struct Row {
    int keep;
    int rowsAfter;
    uint32_t refreshAhead;  // ms
  } rows[] = {{1, 1, 4000}, {0, 0, 12000}};
  for (const Row& r : rows) {
    CurrentRace->resultsCount = 1;
    snprintf(CurrentRace->results[0].name, sizeof CurrentRace->results[0].name, "%s", "Player 1");
    CurrentRace->results[0].totalTime = 12345;
    GameSession::StartRace(session, 0, r.keep, 0);
    EXPECT_EQ(CurrentRace->resultsCount, r.rowsAfter) << r.keep;
    EXPECT_EQ(session->carRefreshTime, GameClockMs + r.refreshAhead) << r.keep;
    EXPECT_EQ(CurrentRace->stepCounter, 0u);
    EXPECT_EQ(SessionState, SESSION_RACE);
  }
}

// The race start empties the list of skins to fetch; its cars queue
// theirs again as they take their places.
TEST_F(SessionStartTest, ARaceStartForgetsTheSkinsAnEarlierRaceNeeded) {
  ClearMissingSkins();
  QueueMissingSkin("JN7_PINK");
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  for (int i = 0; i < MissingSkinCount(); ++i) EXPECT_STRNE(MissingSkinName(i), "JN7_PINK");
  ClearMissingSkins();
}

// Qualifying puts the cars on the path, ten nodes apart back from the
// finish node, a quarter of the road's lateral offsets aside, facing along
// the path.
TEST_F(SessionStartTest, QualifyingPlacesTheCarsAlongThePath) {
  for (const char* car : {"VZA", "VQA", "JN7"}) AddPlayer(car, PLAYER_LOCAL_AI);
  ASSERT_TRUE(Create());
  RaceKind = RACE_KIND_QUALIFYING;
  GameSession::StartRace(session, 0, 0, 0);
  const TrackPath& path = *CurrentWorld->drivingPath;
  ASSERT_GE(path.finishNode, 0);
  for (int place = 0; place < 3; place++) {
    int node = path.finishNode - 10 * place;
    while (node < 0) node += path.nodeCount;
    const PathNode& n = path.nodes[static_cast<size_t>(node)];
    double w = (n.leftLimit + n.rightLimit) * 0.25;
    const Car& car = *CurrentRace->players[place].car;
    EXPECT_NEAR(car.position.x / 65536.0, n.position.x / 65536.0 + w * n.direction.y, 0.01) << place;
    EXPECT_NEAR(car.position.y / 65536.0, n.position.y / 65536.0 - w * n.direction.x, 0.01) << place;
    FloatVector forward = Rotate(car.orientation, FloatVector{0, 1, 0});
    EXPECT_GT(forward.x * n.direction.x + forward.y * n.direction.y, 0.99f) << place;
  }
  // A race places them on the grid again.
  RaceKind = RACE_KIND_RACE;
  GameSession::StartRace(session, 0, 0, 0);
  FixedVector grid;
  float heading;
  CurrentWorld->GetStartPosition(grid, heading, 1, false, nullptr);
  EXPECT_NEAR(CurrentRace->players[1].car->position.x / 65536.0, grid.x / 65536.0, 0.05);
  EXPECT_NEAR(CurrentRace->players[1].car->position.y / 65536.0, grid.y / 65536.0, 0.05);
}

TEST_F(SessionStartTest, TheCameraFollowsALocalPlayerFirstThenARemoteOneThenAnAi) {
  struct Row {
    std::vector<int> kinds;
    int viewed;  // player index, -1 none
    bool own;
  } rows[] = {
      {{PLAYER_LOCAL_AI, PLAYER_REMOTE, PLAYER_LOCAL}, 2, true},
      {{PLAYER_LOCAL_AI, PLAYER_REMOTE, PLAYER_REMOTE}, 1, false},
      {{PLAYER_REMOTE_AI, PLAYER_LOCAL_AI}, 1, false},
      {{PLAYER_REMOTE_AI}, 0, false},
  };
  for (const Row& r : rows) {
    delete CurrentRace;
    CurrentRace = new Race();
    CurrentRace->laps = 5;
    for (int kind : r.kinds) AddPlayer("VZA", kind, kind == PLAYER_REMOTE || kind == PLAYER_REMOTE_AI ? 1 : 0);
    ASSERT_TRUE(Create());
    Car* expected = CurrentRace->players[r.viewed].car.get();
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(session->viewedCar, expected);
    EXPECT_EQ(session->ownCar, r.own ? expected : nullptr);
    EXPECT_EQ(ViewMode, r.own ? 3 : 2);
    session->running = 0;
    Frame(0);
  }
}

TEST_F(SessionStartTest, EchoLinesGrowGeometricallyFrom11MsTo073Seconds) {
  ASSERT_TRUE(Create());
  const int lengths[ECHO_LINES] = {486, 885, 1609, 2928, 5327, 9690, 17629, 32073};
  for (int k = 0; k < ECHO_LINES; k++) {
    EXPECT_EQ(session->echo[k].length, lengths[k]) << k;
    EXPECT_FLOAT_EQ(session->echo[k].gainLeft, 0.2f);
    EXPECT_FLOAT_EQ(session->echo[k].gainRight, 0.2f);
  }
}

TEST_F(SessionStartTest, AControlHeldThroughTheStartActsOnlyOnceReleased) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  EXPECT_EQ(session->resetLatch, 1);
  EXPECT_EQ(session->pitLimiterLatch, 1);
  EXPECT_EQ(session->startCover, 1);
  // The start cover goes at the first frame after 50 steps.
  Frame(250 + 500);
  EXPECT_EQ(session->startCover, 1);
  Frame(10);
  EXPECT_EQ(session->startCover, 1);
  Frame(10);
  EXPECT_EQ(session->startCover, 0);
}

// A layout saves the race setup's race length and brings its own: the
// setting and the race's laps are one.
TEST_F(SessionStartTest, ALayoutsRaceLengthIsTheRaceSetupsSetting) {
  SetupRaceLength = 2;
  EXPECT_EQ(WorldRaceLength(), 2);
  SetWorldRaceLength(5);
  EXPECT_EQ(SetupRaceLength, 5);
  EXPECT_EQ(CurrentRace->laps, 5);
  SetupRaceLength = 0;
}

// A replay found out of sync stands still: its steps never lift the
// cover, so the cover goes at once and the frozen scene shows.
TEST_F(SessionStartTest, AReplayOutOfSyncShowsItsSceneAtOnce) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  ASSERT_EQ(session->startCover, 1);
  MarkReplayOutOfSync();
  Frame(250 + 500);
  EXPECT_EQ(session->stepCount, 0);
  EXPECT_EQ(session->startCover, 0);
}

}  // namespace
}  // namespace qov::testing
