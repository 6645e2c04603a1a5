// Lap timing with the car placed at its check points directly: the step
// counter says when each is crossed.
#include <gtest/gtest.h>

#include <cstring>

#include "car/car.h"
#include "car/pit_lane.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/car/race_fixture.h"
#include "world/world.h"

namespace qov {
namespace {

class LapTimingTest : public testing::RaceCarTest {
 protected:
  // Check point `index` crossed at race step `step`.
  int Cross(int index, int32_t step) {
    car->stepCounter = step;
    race->stepCounter = static_cast<uint32_t>(step);
    return car->HandleCheckPoint(index);
  }
  // Splits 2..4 at the given steps, then the finish.
  int Lap(int32_t s2, int32_t s3, int32_t s4, int32_t finish) {
    EXPECT_EQ(Cross(2, s2), 1);
    EXPECT_EQ(Cross(3, s3), 1);
    EXPECT_EQ(Cross(4, s4), 1);
    return Cross(1, finish);
  }
};

TEST_F(LapTimingTest, TheFirstRaceLapCountsFromTheEndOfTheStartDelay) {
  car->PrepareRaceStart();
  EXPECT_EQ(car->raceStartStep, 600);
  EXPECT_EQ(car->nextCheckPoint, 2);
  // The grid lies behind the line: crossing it at the start times nothing.
  EXPECT_EQ(Cross(1, 650), 0);
  EXPECT_EQ(car->beforeFirstLine, 0);
  EXPECT_EQ(Lap(3000, 6000, 9000, 12000), 1);
  EXPECT_EQ(car->lastTime, 11400);
  EXPECT_EQ(car->bestLap, 11400);
  EXPECT_EQ(car->totalTime, 11400);
  // Single player publishes the total time at once, as it does the laps.
  EXPECT_EQ(car->publishedTotalTime, 11400);
  EXPECT_EQ(car->sectorTime, 3000);
  const int32_t splits[4] = {2400, 5400, 8400, 11400};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(car->splitTimes[i], splits[i]) << i;
  EXPECT_EQ(car->lapsDone, 1);
  EXPECT_EQ(car->lapsKnown, 1);
  EXPECT_EQ(car->lapStartStep, 12000);
  EXPECT_EQ(car->nextCheckPoint, 2);
  EXPECT_EQ(car->lapDone, 1);
  // The second lap from the first one's end.
  EXPECT_EQ(Lap(14000, 17000, 20000, 22000), 1);
  EXPECT_EQ(car->lastTime, 10000);
  EXPECT_EQ(car->bestLap, 10000);
  EXPECT_EQ(car->totalTime, 21400);
  EXPECT_EQ(car->publishedTotalTime, 21400);
}

TEST_F(LapTimingTest, InPracticeTheFirstCrossingStartsATimedLap) {
  race->laps = 0;
  car->nextCheckPoint = 1;
  EXPECT_EQ(Cross(1, 4321), 0);
  EXPECT_EQ(car->lapStartStep, 4321);
  EXPECT_EQ(car->raceStartStep, 4321);
  EXPECT_EQ(car->nextCheckPoint, 2);
  EXPECT_EQ(car->lapsDone, 0);
  EXPECT_EQ(Lap(5000, 6000, 7000, 9321), 1);
  EXPECT_EQ(car->lastTime, 5000);
  EXPECT_EQ(car->lapsDone, 1);
}

TEST_F(LapTimingTest, AMissedSplitGivesNoLap) {
  car->PrepareRaceStart();
  EXPECT_EQ(Cross(2, 3000), 1);
  // Split 3 missed: split 4 is not the next one, and the finish gives no lap.
  EXPECT_EQ(Cross(4, 9000), 0);
  EXPECT_EQ(Cross(1, 12000), 0);
  EXPECT_EQ(car->lapsDone, 0);
  EXPECT_EQ(car->nextCheckPoint, 3);
  // A split crossed twice counts once.
  EXPECT_EQ(Cross(3, 13000), 1);
  EXPECT_EQ(Cross(3, 13001), 0);
}

TEST_F(LapTimingTest, AFourthSplitLandsInTheLastSlot) {
  world.highestCheckpoint = 5;  // four splits
  car->PrepareRaceStart();
  EXPECT_EQ(Cross(2, 1600), 1);
  EXPECT_EQ(Cross(3, 2600), 1);
  EXPECT_EQ(Cross(4, 3600), 1);
  EXPECT_EQ(Cross(5, 4600), 1);
  EXPECT_EQ(car->splitTimes[3], 4000);
  EXPECT_EQ(Cross(1, 5600), 1);
  EXPECT_EQ(car->splitTimes[3], 5000);
  EXPECT_EQ(car->splitTimes[2], 3000);
}

TEST_F(LapTimingTest, ASplitMovesAGivenPenaltyOnAndTheLastOneDecidesZnop) {
  car->PrepareRaceStart();
  car->penaltyState = PENALTY_DRIVE_THROUGH_GIVEN;
  Cross(2, 1000);
  EXPECT_EQ(car->penaltyState, PENALTY_DRIVE_THROUGH);
  // Three wheels on grass at the last split: the next lap starts invalid.
  for (size_t i = 0; i < 3; ++i) car->wheels[i].surfaceType = 3;
  Cross(3, 2000);
  EXPECT_EQ(race->znopNextState, 0);
  Cross(4, 3000);
  EXPECT_EQ(race->znopNextState, 2);
}

TEST_F(LapTimingTest, ARecentSplit) {
  struct Row {
    int32_t sinceLapStart, lastTime;
    int lapsDone;
    int recent;
  };
  const Row rows[] = {
      {1199, 0, 0, 0},  {1199, 0, 2, 1},     {1200, 0, 2, 0},    {5000, 4000, 0, 1},
      {5000, 3801, 0, 1}, {5000, 3800, 0, 0}, {5000, 5000, 0, 0},
  };
  for (const Row& r : rows) {
    car->lapStartStep = 10000;
    car->stepCounter = 10000 + r.sinceLapStart;
    car->lastTime = r.lastTime;
    car->lapsDone = static_cast<uint16_t>(r.lapsDone);
    EXPECT_EQ(car->HasRecentSplit(), r.recent) << r.sinceLapStart << " " << r.lastTime << " " << r.lapsDone;
  }
}

TEST_F(LapTimingTest, QualifyingEndsWithItsTime) {
  RaceKind = 2;
  race->qualifyingMinutes = 2;
  car->PrepareRaceStart();
  EXPECT_EQ(car->nextCheckPoint, 1);
  EXPECT_EQ(Cross(1, 700), 0);
  EXPECT_EQ(car->lapStartStep, 700);
  // Two minutes run from the end of the start delay: at step 12600 a lap
  // still counts.
  EXPECT_EQ(Lap(2000, 3000, 4000, 12600), 1);
  EXPECT_FALSE(car->finished);
  // Practice and qualifying rows hold the best lap.
  ASSERT_EQ(race->resultsCount, 1);
  EXPECT_EQ(race->results[0].bestLap, 11900);
  EXPECT_EQ(race->results[0].totalTime, 0);
  EXPECT_EQ(Lap(13000, 14000, 15000, 12601 + 6000), 1);
  EXPECT_TRUE(car->finished);
  EXPECT_EQ(car->sessionActive, 0);
  EXPECT_STREQ(car->resultText, "QUALIFYING OVER");
}

TEST_F(LapTimingTest, TheRaceFinishesAtItsDistanceOrBehindTheWinner) {
  race->laps = 2;
  car->PrepareRaceStart();
  Lap(1000, 2000, 3000, 4000);
  EXPECT_FALSE(car->finished);
  Lap(5000, 6000, 7000, 8000);
  EXPECT_TRUE(car->finished);
  EXPECT_STREQ(car->resultText, "FINISHED");
  ASSERT_EQ(race->resultsCount, 1);
  EXPECT_EQ(race->results[0].totalTime, 7400);
  EXPECT_EQ(race->results[0].laps, 2);
  EXPECT_EQ(car->resultFinal, 1);
  // Once a car has finished, any car completing a lap finishes.
  Car& second = *AddPlayer("Lee", 8, 0, PLAYER_LOCAL_AI).car;
  second.PrepareRaceStart();
  second.stepCounter = 9000;
  second.nextCheckPoint = 5;
  EXPECT_EQ(second.HandleCheckPoint(1), 1);
  EXPECT_EQ(second.lapsDone, 1);
  EXPECT_TRUE(second.finished);
  EXPECT_EQ(race->resultsCount, 2);
  // A finished car in a race that is no longer running is not timed.
  race->laps = 0;
  EXPECT_EQ(Cross(2, 9000), 0);
}

TEST_F(LapTimingTest, WithTheLayoutsStartTheRaceIsItsLaps) {
  LayoutStartSet = 1;
  race->laps = 2;
  car->penaltyTime = 500;
  car->PrepareRaceStart();
  Lap(1000, 2000, 3000, 4000);
  EXPECT_FALSE(car->finished);
  Lap(5000, 6000, 7000, 7000 + 3000);
  LayoutStartSet = 0;
  EXPECT_TRUE(car->finished);
  ASSERT_EQ(race->resultsCount, 1);
  EXPECT_EQ(race->results[0].bestLap, 3400);
  EXPECT_EQ(race->results[0].totalTime, 9400 + 500);
  // The race did not finish the player: the row is not final.
  EXPECT_EQ(car->resultFinal, 0);
}

TEST_F(LapTimingTest, MultiplayerPublishesSplitsAndLapsAsPackets) {
  MultiplayerGameOn = 1;
  car->PrepareRaceStart();
  car->penaltyState = PENALTY_STOP_GO_GIVEN;
  Lap(1000, 2000, 0x12345 + 600, 0x12345 + 700);
  auto splits = PacketsOfType(38);
  ASSERT_EQ(splits.size(), 3u);
  EXPECT_EQ(splits[0].bytes, (std::vector<uint8_t>{38, 7, 3, 0, 0x90, 0x01, 0, 0}));
  EXPECT_EQ(splits[2].bytes, (std::vector<uint8_t>{38, 7, 5, 0, 0x45, 0x23, 0x01, 0}));
  auto laps = PacketsOfType(39);
  ASSERT_EQ(laps.size(), 1u);
  EXPECT_EQ(laps[0].bytes, (std::vector<uint8_t>{39, 7, 1, 0, 0xA9, 0x23, 0x01, 0, 0xA9, 0x23, 0x01, 0}));
  // The network publishes the lap and moves the penalty on.
  EXPECT_EQ(car->lapsKnown, 0);
  EXPECT_EQ(car->penaltyState, PENALTY_STOP_GO_GIVEN);
  // Best laps come from the network too.
  EXPECT_EQ(car->bestLap, -1);
}

TEST_F(LapTimingTest, AValidLapFasterThanTheBestValidOneReplacesIt) {
  race->znopOn = 1;
  car->PrepareRaceStart();
  race->znopLapState = 1;
  race->znopNextState = 1;
  Lap(1000, 2000, 3000, 4000);
  EXPECT_EQ(car->lapZnopState, 1);
  EXPECT_EQ(race->bestValidSplitCount, 4);
  EXPECT_EQ(race->bestValidLap, 1);
  EXPECT_EQ(race->bestValidTimes[3], 3400);
  // A slower valid lap and a faster invalid one leave it.
  race->znopLapState = race->znopNextState = 1;
  Lap(5000, 6000, 7000, 8000);
  EXPECT_EQ(race->bestValidLap, 1);
  race->znopLapState = 2;
  Lap(8500, 9000, 9500, 10000);
  EXPECT_EQ(race->bestValidLap, 1);
  race->znopLapState = race->znopNextState = 1;
  Lap(10500, 11000, 11500, 12000);
  EXPECT_EQ(race->bestValidLap, 4);
  EXPECT_EQ(race->bestValidTimes[3], 2000);
}

TEST_F(LapTimingTest, FuelUseIsMeasuredOverWholeLaps) {
  car->PrepareRaceStart();
  car->fuel = 30;
  Cross(1, 650);
  EXPECT_EQ(car->fuelAtLapStart, 30.0f);
  car->fuel = 28.5f;
  Lap(1000, 2000, 3000, 4000);
  EXPECT_EQ(car->fuelLaps, 1);
  EXPECT_EQ(car->fuelUsedOverLaps, 1.5f);
  // A lap refuelled on the way counts for nothing.
  car->fuelAtLapStart = 0;
  car->fuel = 40;
  Lap(5000, 6000, 7000, 8000);
  EXPECT_EQ(car->fuelLaps, 1);
  EXPECT_EQ(car->fuelAtLapStart, 40.0f);
}

TEST_F(LapTimingTest, ACarWithoutAPlayerIsNotTimed) {
  Car loose;
  loose.PrepareRaceStart();
  loose.stepCounter = 1000;
  EXPECT_EQ(loose.HandleCheckPoint(2), 0);
  EXPECT_EQ(loose.nextCheckPoint, 2);
}

}  // namespace
}  // namespace qov
