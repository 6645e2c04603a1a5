// What the car asks of the race record and its players. The race session
// is not built yet: until it is, no race exists, so a car has no race
// player. The session replaces this file.
#pragma once
#include <cstdint>

namespace qov {

class Car;
struct RacePlayer;

// The race player whose car this is, or null (also without a race).
RacePlayer* FindPlayerOfCar(const Car& car);
// The player's pit-stop fuel percentage (fuel added at a pit stop).
int PlayerPitFuelPercent(const RacePlayer& player);
// True for a local human player (kind 0).
bool PlayerIsLocalHuman(const RacePlayer& player);

}  // namespace qov
