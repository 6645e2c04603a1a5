// The car's view of the race, answered from CurrentRace.
#include "car/race_player_services.h"

#include "ai/ai.h"
#include "core/pending_steps.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "world/world_links.h"

namespace qov {

// ---- Players ----

int RacePlayerCount() { return CurrentRace ? CurrentRace->playerCount : 0; }

// An index outside 0 to playerCount - 1 gives null. Without a race the count is 0, so the test
// refuses every index before CurrentRace is read.
RacePlayer* RacePlayerAt(int index) {
  if (index < 0 || index >= RacePlayerCount()) return nullptr;
  return &CurrentRace->players[index];
}

RacePlayer* FindPlayerById(int id) { return CurrentRace ? CurrentRace->FindPlayerById(id) : nullptr; }

int PlayerIndex(const RacePlayer& player) { return CurrentRace ? CurrentRace->IndexOf(&player) : -1; }
int PlayerIdOf(const RacePlayer& player) { return player.info.playerId; }
int PlayerIndexOf(const RacePlayer& player) { return PlayerIndex(player); }

// fuelStart takes the lowest byte and strategy the highest: 10, 20, 3 and 1 pack to 0x0103140A.
// Each byte is widened to unsigned first, so a strategy of 128 or more shifts into the top bit
// without signed overflow.
int32_t PlayerOptionWord(const RacePlayer& player) {
  const PlayerInfo& i = player.info;
  return static_cast<int32_t>(uint32_t{i.fuelStart} | uint32_t{i.fuelPit} << 8 | uint32_t{i.tyreLimit} << 16 |
                              uint32_t{i.strategy} << 24);
}

int GuestConnectionOf(const RacePlayer& player) {
  if (!IsMultiplayerHost() || player.info.connection == OwnConnectionId) return -1;
  return player.info.connection;
}

void RequestNewAiLine(RacePlayer& player) {
  if (player.aiDriver) RequestNewLine(*player.aiDriver);
}

// ---- The race ----

bool RaceExists() { return CurrentRace != nullptr; }
// RaceKind is kept apart from the race record, so its value is only reported while a race exists.
int RaceKindNow() { return CurrentRace ? RaceKind : 0; }
int CurrentRaceKind() { return RaceKindNow(); }

int RaceOrderCount() { return CurrentRace ? CurrentRace->orderCount : 0; }

// The running order holds player slots, not cars. A place outside the order, a slot at or past
// playerCount and a player without a car give null; the player keeps ownership of the car.
Car* RaceOrderCar(int i) {
  if (!CurrentRace || i < 0 || i >= CurrentRace->orderCount) return nullptr;
  int index = CurrentRace->runningOrder[i];
  return index < CurrentRace->playerCount ? CurrentRace->players[index].car.get() : nullptr;
}
int RaceQualifyingMinutes() { return CurrentRace ? CurrentRace->qualifyingMinutes : 0; }
int RaceLapsByte() { return WorldRaceLaps(); }
uint32_t RaceStepCounter() { return static_cast<uint32_t>(WorldRaceStep()); }

int RaceNumLaps() { return LapsOfLapsByte(RaceLapsByte()); }

int RaceResultCount() { return CurrentRace ? CurrentRace->resultsCount : 0; }
bool IsRaceRunning() { return CurrentRace && RaceKind != 2 && RaceLapsByte() != 0; }

// A laps byte of 0 never finishes. Up to 190 the lap count decides; above it the excess over 190
// is hours, so 192 needs 720000 hundredths and at least one completed lap.
bool HasRaceFinished(int laps, int totalTime) {
  const int n = RaceLapsByte();
  if (n == 0) return false;
  if (n <= 190) return laps >= RaceNumLaps();
  // 360000 hundredths to the hour.
  return laps >= 1 && int64_t{totalTime} >= int64_t{n - 190} * 360000;
}

void RaceUpdateResult(RacePlayer& player, int lap, int totalTime) {
  if (CurrentRace) CurrentRace->UpdateResult(player, lap, totalTime);
}

void RaceFinishPlayer(int index, int totalTime, int laps) {
  if (CurrentRace) CurrentRace->FinishPlayer(index, totalTime, laps);
}

bool RaceChecksZnop() { return WorldRaceChecksZnop(); }

void RaceStartZnopLap() {
  if (CurrentRace) CurrentRace->StartZnopLap();
}

void RaceSetZnopPending(int valid) {
  if (CurrentRace) CurrentRace->SetZnopPending(valid != 0);
}

int RaceZnopLapState() { return CurrentRace ? CurrentRace->znopLapState : 0; }

// The pointers lead into the race record itself, so they are good only as long as that race.
// Without a race they lead to static storage laid out alike: number, split count, then four times.
RaceBestValidLap RaceBestValid() {
  static int32_t none[6];
  if (!CurrentRace) return {&none[0], &none[1], &none[2]};
  return {&CurrentRace->bestValidLap, &CurrentRace->bestValidSplitCount, CurrentRace->bestValidTimes};
}

// No path knowledge is kept yet.
void SetWorldLapFlag() {}

}  // namespace qov
