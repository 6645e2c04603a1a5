// What the car reads and asks of the race record and its players, in one
// place. It answers from CurrentRace (the race's laps byte, its step
// counter and whether it watches ZNOP are the world's answers,
// world/world_links.h, so that the world and the car read one race); the
// session's view of the cars is the session's (session/game_session.h).
#pragma once
#include <cstdint>
#include <vector>

#include "session/race.h"

namespace qov {

class Car;

// Players.
int RacePlayerCount();
RacePlayer* RacePlayerAt(int index);
RacePlayer* FindPlayerById(int id);
int PlayerIndex(const RacePlayer& player);  // its slot in the race
// The player's id in the race's packets and its slot index.
int PlayerIdOf(const RacePlayer& player);
int PlayerIndexOf(const RacePlayer& player);
// The player's four pit strategy bytes as one word (the option packet's
// body).
int32_t PlayerOptionWord(const RacePlayer& player);
inline bool PlayerIsLocalHuman(const RacePlayer& player) { return player.info.kind == PLAYER_LOCAL; }
inline int PlayerPitFuelPercent(const RacePlayer& player) { return player.info.fuelPit; }
// The connection of the connected guest driving this player when this
// program hosts the game, -1 for any other player.
int GuestConnectionOf(const RacePlayer& player);
// The AI driver of the player looks for a new racing line.
void RequestNewAiLine(RacePlayer& player);

// The race.
bool RaceExists();
int RaceKindNow();
int CurrentRaceKind();
// The race's cars in race order: their count and car i.
int RaceOrderCount();
Car* RaceOrderCar(int i);
int RaceQualifyingMinutes();
int RaceLapsByte();
uint32_t RaceStepCounter();
// The laps of the race from its laps byte (1 for a race timed in hours).
int RaceNumLaps();
int RaceResultCount();
// A race (not qualifying) with laps exists.
bool IsRaceRunning();
// The race distance is complete at `laps` laps and `totalTime` hundredths:
// the race's laps, or for a race timed in hours a lap finished after the
// time ran out.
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

// Tests stand in for the session's view of the cars (session/
// session_state.cpp): the viewed car, the outside and user views, the cars
// the session hears.
struct CarSessionForTesting {
  bool externalView = false;
  bool userView = false;
  Car* viewedCar = nullptr;
  std::vector<const Car*> heardCars;
};
// Null: the session itself answers.
void SetCarSessionForTesting(CarSessionForTesting* session);

}  // namespace qov
