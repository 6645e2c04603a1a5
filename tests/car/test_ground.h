// A test track of its own: a straight pad of asphalt along +y from the
// origin, wide and long enough to drive on, level or on a constant grade,
// written as data\wld\CV1.wld with CV.lgh and loaded.
// A car is put on the ground (Car::ResetAtPosition finding it) only while a
// session runs (WorldHeightAt answers 0 without one), and from above only
// where the ground lies between 0 and 50 m: elsewhere it starts at 0 m.
#pragma once
#include "world/track_world.h"

namespace qov::testing {

struct GroundShape {
  float grade = 0;           // rise per metre along +y
  float baseHeight = 0;      // m, of the centre line at the origin
  float length = 1500.0f;    // m
  float halfWidth = 40.0f;   // m of asphalt each side of the centre line
  int surfaceKind = 0;       // of the pad's material (0 asphalt, 4 gravel)
};

// Writes and loads it; the world stays current. False when it does not
// load.
bool LoadTestGround(TrackWorld& world, const GroundShape& shape);
// Loads a track configuration of the data folder ("DQ1", "DQ", 1); the
// world stays current. False when it does not load.
bool LoadTrack(TrackWorld& world, const char* config, const char* track, int configIndex);

}  // namespace qov::testing
