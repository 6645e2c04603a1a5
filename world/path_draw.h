// What the track map asks of the race: the cars to mark on it. The race
// session installs the lister; without one the map shows no cars.
#pragma once
#include <cstdint>

#include "core/fixed.h"

namespace qov {

struct PathMapCar {
  const void* car = nullptr;  // identifies the own car
  FixedVector position;       // 16.16
  bool ai = false;            // an AI driver (player kinds 2 and 3)
  int runningPosition = 0;    // 0 the leader
  bool finished = false;
};

// Fills up to `max` cars in running order when the race keeps one (else
// in player order); answers the count.
using PathMapCarLister = int (*)(PathMapCar* out, int max);
void SetPathMapCarLister(PathMapCarLister lister);

// Colours of the map's marks (0xAARRGGBB).
constexpr uint32_t MAP_OWN_CAR = 0xff30f030;
constexpr uint32_t MAP_HUMAN = 0xfff0f030;
constexpr uint32_t MAP_HUMAN_BEHIND = 0xfff08000;
constexpr uint32_t MAP_AI = 0xff30b0f0;
constexpr uint32_t MAP_AI_BEHIND = 0xff4040f0;
constexpr uint32_t MAP_FINISH_NODE = 0xffffff80;
constexpr uint32_t MAP_SPLIT_NODE = 0xffe0e0e0;

}  // namespace qov
