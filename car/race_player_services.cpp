// STAND-IN until the race record and the session exist: there is no race,
// so no car has a race player; a test's race answers instead. The race's
// laps, step counter and ZNOP watch are the world's answers.
#include "car/race_player_services.h"

#include "car/car.h"
#include "core/config.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {
CarRaceForTesting* testRace = nullptr;
}  // namespace

void SetCarRaceForTesting(CarRaceForTesting* race) { testRace = race; }

int RacePlayerCount() { return testRace ? static_cast<int>(testRace->players.size()) : 0; }

RacePlayer* RacePlayerAt(int index) {
  if (index < 0 || index >= RacePlayerCount()) return nullptr;
  return &testRace->players[static_cast<size_t>(index)];
}

RacePlayer* FindPlayerOfCar(const Car& car) {
  if (!testRace) return nullptr;
  for (RacePlayer& p : testRace->players) {
    if (p.car == &car) return &p;
  }
  return nullptr;
}

RacePlayer* FindPlayerById(int id) {
  if (!testRace) return nullptr;
  for (RacePlayer& p : testRace->players) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

int PlayerIndex(const RacePlayer& player) {
  if (!testRace) return -1;
  for (size_t i = 0; i < testRace->players.size(); ++i) {
    if (&testRace->players[i] == &player) return static_cast<int>(i);
  }
  return -1;
}

void RequestNewAiLine(RacePlayer& player) { ++player.newLineRequests; }

bool RaceExists() { return testRace != nullptr; }
int RaceKindNow() { return testRace ? testRace->raceKind : 0; }
int RaceQualifyingMinutes() { return testRace ? testRace->qualifyingMinutes : 0; }
int RaceLapsByte() { return WorldRaceLaps(); }
uint32_t RaceStepCounter() { return static_cast<uint32_t>(WorldRaceStep()); }

int RaceNumLaps() {
  int n = RaceLapsByte();
  if (n <= 100) return n;
  if (n <= 190) return (n - 90) * 10;
  return 1;
}

int RaceResultCount() { return testRace ? testRace->resultCount : 0; }
bool IsRaceRunning() { return testRace && testRace->raceKind != 2 && RaceLapsByte() != 0; }

bool HasRaceFinished(int laps, int) { return testRace && testRace->finishLaps != 0 && laps >= testRace->finishLaps; }

void RaceUpdateResult(RacePlayer& player, int lap, int totalTime) {
  if (testRace) testRace->resultUpdates.push_back({PlayerIndex(player), lap, totalTime});
}

void RaceFinishPlayer(int index, int totalTime, int laps) {
  if (testRace) testRace->finishes.push_back({index, totalTime, laps});
}

bool RaceChecksZnop() { return WorldRaceChecksZnop(); }

void RaceStartZnopLap() {
  if (!testRace) return;
  testRace->znopLapState = testRace->znopNextState;
  testRace->znopNextState = 0;
}

void RaceSetZnopPending(int valid) {
  if (testRace) testRace->znopNextState = 2 - valid;
}

int RaceZnopLapState() { return testRace ? testRace->znopLapState : 0; }

RaceBestValidLap RaceBestValid() {
  static int32_t none[6];
  if (!testRace) return {&none[0], &none[1], &none[2]};
  return {&testRace->bestValidLapNumber, &testRace->bestValidSplitCount, testRace->bestValidTimes};
}

void SetWorldLapFlag() {}

bool AutoKickActive() { return testRace && testRace->autoKick; }
int SessionViewMode() { return testRace ? testRace->viewMode : 1; }
bool IsExternalView() { return testRace && testRace->externalView; }
bool InUserView() { return testRace && testRace->userView; }
Car* GetViewedCar() { return testRace ? testRace->viewedCar : nullptr; }

bool IsHeardCar(const Car& car) {
  if (!testRace) return false;
  for (const Car* c : testRace->heardCars) {
    if (c == &car) return true;
  }
  return false;
}

// The session's check point entry. A car driven here times the crossing
// and starts its time display; a car driven elsewhere gets all its timing
// from the network, except a lap counted when every split was passed.
void Car::PassCheckPoint(int index, int countRemoteLaps) {
  if (!drivenElsewhere) {
    if (HandleCheckPoint(index) && CheckpointText) StartTimeDisplay();
    return;
  }
  if (countRemoteLaps && index == 1 && CurrentWorld && nextCheckPoint == CurrentWorld->GetCheckpointCount() + 1) {
    ++lapsDone;
  }
}

}  // namespace qov
