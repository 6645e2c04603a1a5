// What the car asks of the race record, its players and the session. The
// race record and the session are not built yet: until they are, no race
// exists, so a car has no race player. Tests stand in for a race with
// CarRaceForTesting. The race record replaces this file.
//
// The race's laps byte, its step counter, whether it watches ZNOP and
// whether a session runs are the world's answers (world/world_links.h),
// so that the world and the car read one race.
#pragma once
#include <cstdint>
#include <vector>

namespace qov {

class Car;

// STAND-IN: the fields of a race player that the car reads.
struct RacePlayer {
  Car* car = nullptr;
  int32_t id = 0;            // player id byte
  int32_t kind = 0;          // 0 local human, 1 remote human, 2 local AI, 3 remote AI
  int32_t connection = 0;    // connection id of the program the player belongs to
  uint16_t flags = 0;        // player flags word
  char name[24] = {};
  uint8_t pitFuelPercent = 50;  // fuel added at a pit stop, percent of the tank
  uint8_t tyreLimit = 30;       // tyre wear limit, percent
  bool hasAiDriver = false;
  int32_t newLineRequests = 0;  // AiDriver::RequestNewLine calls
  // The connection of the connected guest driving this player, -1 when it
  // is not a connected guest's.
  int32_t guestConnection = -1;
};

// What a test's race holds and what the car asked of it.
struct CarRaceForTesting {
  std::vector<RacePlayer> players;  // slot order
  int32_t raceKind = 1;             // 0 none, 1 race (practice without laps), 2 qualifying
  int32_t qualifyingMinutes = 0;
  int32_t resultCount = 0;
  // HasRaceFinished: the race distance is complete at this many laps
  // (0: never).
  int32_t finishLaps = 0;
  // ZNOP.
  int32_t znopLapState = 0, znopNextState = 0;
  int32_t bestValidLapNumber = 0, bestValidSplitCount = 0;
  int32_t bestValidTimes[4] = {};
  // The session.
  bool autoKick = false;
  int32_t viewMode = 1;
  bool externalView = false;
  bool userView = false;
  Car* viewedCar = nullptr;
  std::vector<const Car*> heardCars;
  // Calls.
  struct Result {
    int32_t player, lap, total;
  };
  std::vector<Result> resultUpdates;  // Race::UpdateResult: player index, lap, total time
  struct Finish {
    int32_t player, totalTime, laps;
  };
  std::vector<Finish> finishes;  // Race::FinishPlayer
};
// Null: no race.
void SetCarRaceForTesting(CarRaceForTesting* race);

// Players.
int RacePlayerCount();
RacePlayer* RacePlayerAt(int index);
RacePlayer* FindPlayerOfCar(const Car& car);
RacePlayer* FindPlayerById(int id);
int PlayerIndex(const RacePlayer& player);  // its slot in the race
inline bool PlayerIsLocalHuman(const RacePlayer& player) { return player.kind == 0; }
inline int PlayerPitFuelPercent(const RacePlayer& player) { return player.pitFuelPercent; }
// The AI driver of the player looks for a new racing line.
void RequestNewAiLine(RacePlayer& player);

// The race.
bool RaceExists();
int RaceKindNow();
int RaceQualifyingMinutes();
int RaceLapsByte();
uint32_t RaceStepCounter();
// The laps of the race from its laps byte (1 for a race timed in hours).
int RaceNumLaps();
int RaceResultCount();
// A race (not qualifying) with laps exists.
bool IsRaceRunning();
// The race distance is complete at `laps` laps and `totalTime` hundredths.
bool HasRaceFinished(int laps, int totalTime);
void RaceUpdateResult(RacePlayer& player, int lap, int totalTime);
void RaceFinishPlayer(int index, int totalTime, int laps);
// ZNOP: the race watches it, the lap state moves on at the finish line
// and takes the valid flag at the last check point.
bool RaceChecksZnop();
void RaceStartZnopLap();
void RaceSetZnopPending(int valid);
int RaceZnopLapState();
// The race's best valid lap: its number + 1 (0 none), its split count
// and its four times.
struct RaceBestValidLap {
  int32_t* number;
  int32_t* splitCount;
  int32_t* times;
};
RaceBestValidLap RaceBestValid();
// The world's path knowledge changed (an AI lap was completed).
void SetWorldLapFlag();

// The session.
bool AutoKickActive();
int SessionViewMode();
bool IsExternalView();
bool InUserView();
Car* GetViewedCar();
bool IsHeardCar(const Car& car);

}  // namespace qov
