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
// The player's id in the race's packets, its slot index and the number of
// players.
int PlayerIdOf(const RacePlayer& player);
int PlayerIndexOf(const RacePlayer& player);
int RacePlayerCount();
// The player's four option bytes as one word (the option packet's body).
int32_t PlayerOptionWord(const RacePlayer& player);
// The race's kind: 0 none, 1 race (practice without laps), 2 qualifying.
int CurrentRaceKind();
// The race's cars in race order: their count and car i.
int RaceOrderCount();
Car* RaceOrderCar(int i);

}  // namespace qov
