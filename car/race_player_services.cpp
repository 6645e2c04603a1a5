// STAND-IN until the race session exists: there is no race, so no car has
// a race player.
#include "car/race_player_services.h"

namespace qov {

RacePlayer* FindPlayerOfCar(const Car&) { return nullptr; }
int PlayerPitFuelPercent(const RacePlayer&) { return 100; }
bool PlayerIsLocalHuman(const RacePlayer&) { return false; }
int PlayerIdOf(const RacePlayer&) { return 0; }
int PlayerIndexOf(const RacePlayer&) { return 0; }
int RacePlayerCount() { return 0; }
int32_t PlayerOptionWord(const RacePlayer&) { return 0; }
int CurrentRaceKind() { return 0; }
int RaceOrderCount() { return 0; }
Car* RaceOrderCar(int) { return nullptr; }

}  // namespace qov
