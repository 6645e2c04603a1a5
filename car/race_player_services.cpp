// STAND-IN until the race session exists: there is no race, so no car has
// a race player.
#include "car/race_player_services.h"

namespace qov {

RacePlayer* FindPlayerOfCar(const Car&) { return nullptr; }
int PlayerPitFuelPercent(const RacePlayer&) { return 100; }
bool PlayerIsLocalHuman(const RacePlayer&) { return false; }

}  // namespace qov
