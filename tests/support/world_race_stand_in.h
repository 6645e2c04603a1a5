// A stand-in for the race session behind the world's service header
// (world/world_links.h): a test of the world or of the cars sets what the
// race answers (a session running, laps, wind, the cars and their step) and
// reads back what the world asked of it (knocks, check points, ZNOP reports,
// starts and clearings). The program's own answers are the session's
// (session/session_world.cpp).
#pragma once
#include <cstdint>
#include <vector>

#include "core/fixed.h"

namespace qov {

class PhysicsObject;

struct WorldRaceStandIn {
  bool sessionRunning = false;
  int laps = 0;
  int wind = 0;
  bool multiplayer = false;
  std::vector<FixedVector> carPositions;
  std::vector<float> carRadii;
  int32_t step = 0;                        // race step counter
  std::vector<PhysicsObject*> carBodies;   // the player slots' cars (null: none)
  bool checksZnop = false;
  // What the world asked of the race.
  std::vector<int> knocks;
  std::vector<int> checkPointsPassed;
  std::vector<int> znopReports;
  int startsSignalled = 0;
  int resultsCleared = 0;
  int qualifyingCleared = 0;
  int autoKickCleared = 0;
};

// The world asks `race` from now on; null gives the world the session's
// own answers back.
void UseWorldRaceStandIn(WorldRaceStandIn* race);

}  // namespace qov
