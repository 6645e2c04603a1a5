// The world the race setup and replay targets read over: named DQ1 (the
// Map Name), three configurations, two light schemes and a number of start
// places, all at the origin. A replay of another track frees the current
// world to load its own (which does not exist here), so each input makes
// the world again when there is none.
#pragma once
#include <cstdio>

#include "core/config.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::fuzz {

inline void EnsureBareWorld(int startPlaces) {
  snprintf(MapName, sizeof MapName, "%s", "DQ1");
  if (CurrentWorld) return;
  auto* w = new TrackWorld();
  w->configCount = 3;
  w->configs.resize(3);
  w->lightSchemeCount = 2;
  w->lightSchemes.resize(2);
  w->startPositionCount = startPlaces;
  CurrentWorld = w;
}

}  // namespace qov::fuzz
