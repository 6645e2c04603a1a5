// The race record's own operations: laps, the running order, hot-lap
// validity, restarts and the consistency value.
#include <cstring>

#include "car/car.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "tests/session/race_fixture.h"
#include "world/path_follower.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {
namespace {

using RaceRecordTest = RaceTest;

TEST_F(RaceRecordTest, ANewRaceHasItsDefaults) {
  EXPECT_EQ(race->laps, 5);
  EXPECT_EQ(race->wind, 1);
  EXPECT_EQ(race->qualifyingMinutes, 0);
  EXPECT_EQ(race->selectionTimer, 4000);
  EXPECT_EQ(race->selectedPlayer, -1);
  EXPECT_EQ(race->playerCount, 0);
  for (const RacePlayer& p : race->players) {
    EXPECT_EQ(p.lastControls[CTL_STEER], 0x8000);
    EXPECT_EQ(p.lastControls[CTL_GEAR], 255);
    EXPECT_EQ(p.lastControls[CTL_THROTTLE], 0);
  }
}

TEST_F(RaceRecordTest, LapsOfTheLapsByte) {
  const struct {
    int byte, laps;
  } cases[] = {{0, 0}, {5, 5}, {100, 100}, {101, 110}, {102, 120}, {189, 990}, {190, 1000}, {191, 1}, {255, 1}};
  for (const auto& c : cases) {
    race->laps = static_cast<uint8_t>(c.byte);
    EXPECT_EQ(race->NumLaps(), c.laps) << "laps byte " << c.byte;
  }
}

class RunningOrderTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    world = std::make_unique<TrackWorld>();
    path.nodeCount = 100;
    path.finishNode = 10;
    world->drivingPath = &path;
    CurrentWorld = world.get();
  }
  void TearDown() override {
    CurrentWorld = nullptr;
    RaceTest::TearDown();
  }
  void Place(RacePlayer& p, int node, int laps) {
    p.car->pathFollower = std::make_unique<PathFollower>();
    p.car->pathFollower->currentNode = node;
    p.car->lapsDone = static_cast<uint16_t>(laps);
  }
  std::unique_ptr<TrackWorld> world;
  TrackPath path;
};

TEST_F(RunningOrderTest, CarsAreOrderedByLapsThenDistanceFromTheLine) {
  // Node distances from the finish node 10: A 10, B 40, C 95 (node 5 lies
  // just before the line), D 40.
  Place(AddWithCar("A", 0, PLAYER_LOCAL, 1), 20, 2);
  Place(AddWithCar("B", 0, PLAYER_LOCAL_AI, 2), 50, 2);
  Place(AddWithCar("C", 0, PLAYER_LOCAL_AI, 3), 5, 3);
  race->AddPlayer(Info("No car", 0, PLAYER_LOCAL_AI, 4), TRUSTED_SENDER);
  Place(AddWithCar("D", 0, PLAYER_LOCAL_AI, 5), 50, 2);
  race->SortPositions();
  ASSERT_EQ(race->orderCount, 4);
  // C leads a lap up; B and D tie and keep their slot order.
  EXPECT_EQ(race->runningOrder[0], 2);
  EXPECT_EQ(race->runningOrder[1], 1);
  EXPECT_EQ(race->runningOrder[2], 4);
  EXPECT_EQ(race->runningOrder[3], 0);
}

// A car with no place on the path (-1: off it, in a pit lane beside it)
// counts as at the line: behind the cars of its lap on the track.
TEST_F(RunningOrderTest, ACarOffThePathComesAfterTheCarsOfItsLap) {
  Place(AddWithCar("Pits", 0, PLAYER_REMOTE, 1), -1, 0);
  Place(AddWithCar("Track", 0, PLAYER_LOCAL, 2), 12, 0);
  race->SortPositions();
  ASSERT_EQ(race->orderCount, 2);
  EXPECT_EQ(race->runningOrder[0], 1);
  EXPECT_EQ(race->runningOrder[1], 0);
}

// At the start: a car still on the grid behind the line (node 5, 95 nodes
// on) comes after one that has crossed it (node 12), not before.
TEST_F(RunningOrderTest, ACarOnTheGridBehindTheLineIsBehindTheCarsPastIt) {
  RacePlayer& grid = AddWithCar("Grid", 0, PLAYER_LOCAL, 1);
  RacePlayer& away = AddWithCar("Away", 0, PLAYER_LOCAL_AI, 2);
  Place(grid, 5, 0);
  Place(away, 12, 0);
  grid.car->beforeFirstLine = 1;
  away.car->beforeFirstLine = 0;
  race->SortPositions();
  ASSERT_EQ(race->orderCount, 2);
  EXPECT_EQ(race->runningOrder[0], 1);
  EXPECT_EQ(race->runningOrder[1], 0);
  // Both still behind it: the one nearer the line leads.
  away.car->beforeFirstLine = 1;
  Place(away, 8, 0);
  race->SortPositions();
  EXPECT_EQ(race->runningOrder[0], 1);
  EXPECT_EQ(race->runningOrder[1], 0);
}

TEST_F(RunningOrderTest, NoOrderWithoutARunningRaceOrAPathToMeasure) {
  Place(AddWithCar("A", 0, PLAYER_LOCAL, 1), 20, 2);
  race->orderCount = 9;
  SessionState = 1;
  race->SortPositions();
  EXPECT_EQ(race->orderCount, 0);
  SessionState = 2;
  path.finishNode = -1;
  race->SortPositions();
  EXPECT_EQ(race->orderCount, 0);
  path.finishNode = 10;
  world->drivingPath = nullptr;
  race->SortPositions();
  EXPECT_EQ(race->orderCount, 0);
}

TEST_F(RaceRecordTest, AHotLapIsJudgedForALoneLocalDriver) {
  race->hotLapMode = 1;
  race->AddPlayer(Info("Me", 0, PLAYER_LOCAL, 1), TRUSTED_SENDER);
  race->Restart(false);
  EXPECT_EQ(race->znopOn, 1);
  EXPECT_EQ(race->znopLapState, 0);
  EXPECT_EQ(race->znopNextState, 1);

  // Crossing the line starts the judged lap.
  race->StartZnopLap();
  EXPECT_EQ(race->znopLapState, 1);
  EXPECT_EQ(race->znopNextState, 0);

  race->ReportZnopFailure(1);
  race->ReportZnopFailure(1);
  race->ReportZnopFailure(2);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0], "Hot lap invalid (wall)");
  EXPECT_EQ(race->znopLapState, 2);

  // The last check point of the lap: the next lap starts valid unless the
  // car had three wheels off the road there.
  race->SetZnopPending(true);
  EXPECT_EQ(race->znopNextState, 1);
  race->SetZnopPending(false);
  EXPECT_EQ(race->znopNextState, 2);
}

TEST_F(RaceRecordTest, NoHotLapJudgingWithOthersOrInMultiplayer) {
  race->hotLapMode = 1;
  race->AddPlayer(Info("Me", 0, PLAYER_LOCAL, 1), TRUSTED_SENDER);
  race->AddPlayer(Info("Robo", 0, PLAYER_LOCAL_AI, 2), TRUSTED_SENDER);
  race->Restart(false);
  EXPECT_EQ(race->znopOn, 0);
  race->RemovePlayer(1);
  MultiplayerGameOn = 1;
  race->Restart(false);
  EXPECT_EQ(race->znopOn, 0);
  race->hotLapMode = 0;
  MultiplayerGameOn = 0;
  race->Restart(false);
  EXPECT_EQ(race->znopOn, 0);
}

TEST_F(RaceRecordTest, ARestartResetsControlsAndClearsResultsUnlessKept) {
  RacePlayer& p = AddWithCar("Me", 0, PLAYER_LOCAL, 1);
  p.lastControls[CTL_THROTTLE] = 1234;
  p.queuedFlag = 1;
  p.queuedStep = 77;
  race->resultsCount = 1;
  race->results[0].totalTime = 5000;
  race->resultsTimer = 99;
  race->orderCount = 1;
  race->resultsPending = 1;

  race->Restart(true);
  EXPECT_EQ(p.lastControls[CTL_THROTTLE], 0);
  EXPECT_EQ(p.lastControls[CTL_STEER], 0x8000);
  EXPECT_EQ(p.queuedFlag, 0);
  EXPECT_EQ(p.queuedStep, 0);
  EXPECT_EQ(race->orderCount, 0);
  EXPECT_EQ(race->resultsPending, 0);
  EXPECT_EQ(race->resultsCount, 1);

  // A layout with its own start keeps its results too.
  LayoutStartSet = 1;
  race->Restart(false);
  EXPECT_EQ(race->resultsCount, 1);
  LayoutStartSet = 0;
  race->Restart(false);
  EXPECT_EQ(race->resultsCount, 0);
  EXPECT_EQ(race->results[0].totalTime, 0);
  EXPECT_EQ(race->resultsTimer, 0);
}

TEST_F(RaceRecordTest, FreeingThePlayersObjectsClearsTheirWaitingBit) {
  RacePlayer& p = AddWithCar("Me", 0, PLAYER_LOCAL, 1);
  p.info.flags = PF_WAITING_FOR_CAR | PF_DRIVER_LEFT;
  race->FreePlayerObjects();
  EXPECT_EQ(p.car, nullptr);
  EXPECT_EQ(p.info.flags, PF_DRIVER_LEFT);
}

TEST_F(RaceRecordTest, TheConsistencyValueCoversEveryCarsPosition) {
  race->stepCounter = 0x01020304;
  AddWithCar("A", 0, PLAYER_LOCAL, 1).car->position = {0x00010000, -2, 0x7FFFFFFF};
  race->AddPlayer(Info("No car", 0, PLAYER_LOCAL_AI, 2), TRUSTED_SENDER);
  AddWithCar("B", 0, PLAYER_LOCAL_AI, 3).car->position = {5, 6, 7};
  const std::vector<uint8_t> bytes = {
      0x00, 0x00, 0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,  // A: X, Y, Z
      5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0,                                     // B
  };
  EXPECT_EQ(race->ConsistencyValue(), DividedBits(0x01020304, bytes));
  race->players[2].car->position.z = 8;
  EXPECT_NE(race->ConsistencyValue(), DividedBits(0x01020304, bytes));
}

}  // namespace
}  // namespace qov::testing
