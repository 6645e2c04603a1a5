// What the track world asks of the race is answered by the race record.
#include "car/car.h"
#include "tests/session/race_fixture.h"
#include "world/physics_object.h"
#include "world/world_links.h"

namespace qov::testing {
namespace {

using WorldRaceAnswersTest = RaceTest;

TEST_F(WorldRaceAnswersTest, TheWorldReadsTheRace) {
  EXPECT_EQ(WorldRaceLaps(), 5);
  EXPECT_EQ(WorldRaceWind(), 1);
  race->stepCounter = 4321;
  EXPECT_EQ(WorldRaceStep(), 4321);
  race->AddPlayer(Info("No car", 0, PLAYER_LOCAL_AI, 1), TRUSTED_SENDER);
  Car* car = AddWithCar("Kim", 0, PLAYER_LOCAL, 2).car.get();
  car->position = {65536, 2 * 65536, 0};
  car->radius = 2.5f;
  EXPECT_EQ(WorldRaceCarCount(), 2);
  EXPECT_EQ(WorldRaceCarBody(0), nullptr);
  EXPECT_EQ(WorldRaceCarBody(1), car);
  EXPECT_EQ(WorldRaceCarBody(2), nullptr);
  FixedVector at;
  float radius = 0;
  EXPECT_FALSE(WorldRaceCar(0, at, radius));
  ASSERT_TRUE(WorldRaceCar(1, at, radius));
  EXPECT_EQ(at.y, 2 * 65536);
  EXPECT_EQ(radius, 2.5f);
  // Without a race: no laps, no cars.
  CurrentRace = nullptr;
  EXPECT_EQ(WorldRaceLaps(), 0);
  EXPECT_EQ(WorldRaceCarCount(), 0);
  EXPECT_FALSE(WorldRaceChecksZnop());
  CurrentRace = race.get();
}

// The green light reaches every car of the running race: their timing
// starts from the grid, after the start delay.
TEST_F(WorldRaceAnswersTest, TheGreenLightArmsEveryCarsTiming) {
  Car* a = AddWithCar("Kim", 0, PLAYER_LOCAL, 1).car.get();
  Car* b = AddWithCar("Lee", 0, PLAYER_LOCAL_AI, 2).car.get();
  for (Car* car : {a, b}) {
    car->nextCheckPoint = 0;
    car->lineArmed = 0;
  }
  WorldSignalRaceStart();
  for (Car* car : {a, b}) {
    EXPECT_EQ(car->raceStartStep, 600);  // six seconds of steps
    EXPECT_EQ(car->nextCheckPoint, 2);
    EXPECT_EQ(car->lineArmed, 1);
    EXPECT_EQ(car->beforeFirstLine, 1);
  }
  // No race, nothing to tell.
  CurrentRace = nullptr;
  WorldSignalRaceStart();
  CurrentRace = race.get();
}

TEST_F(WorldRaceAnswersTest, TheWorldReportsToTheRace) {
  race->hotLapMode = 1;
  race->AddPlayer(Info("Me", 0, PLAYER_LOCAL, 1), TRUSTED_SENDER);
  race->Restart(false);
  race->StartZnopLap();
  EXPECT_TRUE(WorldRaceChecksZnop());
  WorldReportZnopFailure(2);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Hot lap invalid (object)"}));

  race->resultsCount = 1;
  race->qualifyingMinutes = 10;
  WorldClearRaceResults();
  WorldClearQualifying();
  EXPECT_EQ(race->resultsCount, 0);
  EXPECT_EQ(race->qualifyingMinutes, 0);
}

}  // namespace
}  // namespace qov::testing
