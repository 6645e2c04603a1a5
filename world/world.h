// The track world subsystem's global state and entry points.
#pragma once
#include <cstdint>

#include "core/fixed.h"

namespace qov {

class TrackWorld;

// The world being loaded or in use; null while there is none. Set when a
// world begins to load; whoever frees the world clears it.
extern TrackWorld* CurrentWorld;

// Milliseconds of work one TrackWorld::LoadStep may spend in its long
// stages (the objects and the material textures).
extern int WorldLoadBudget;

// 1 while the loader creates objects: mesh objects then leave their
// per-scheme lighting records to the next stage.
extern int ReadingWorldObjects;

// After a display mode change: a loaded world goes back to its graphics
// stage so that its textures are built again (nothing without a world or
// while it loads).
void ReloadWorldGraphics();

// True from the current world's first load stage until LoadStep answers
// that it is done: for a world with graphics that is after its graphics
// build, which follows the 16 reading stages and comes back after a
// display change. The screen that owns the load steps it until then.
bool WorldLoadUnfinished();
// One load step of the current world while its load is unfinished.
void StepWorldLoad();

// Layout state: 0 none, 1 a layout saved or loaded by name, 2 a lesson
// layout.
extern int LayoutSource;
extern char LayoutName[32];
// Check lines in force from the layout's markers (0: the track's own
// timing lines).
extern int LayoutCheckpointCount;
// The layout's own start position while its start marker is in force.
extern int LayoutStartSet;
extern FixedVector LayoutStartPosition;  // 16.16
extern float LayoutStartHeading;         // rad

// A timing line of the layout: a marker's place and heading, as the lap
// timing reads them.
struct LayoutCheckLine {
  int32_t x = 0, y = 0, z = 0;      // 16.16
  int32_t sideX = 0, sideY = 0;     // 16.16 (-sin, cos) of the heading
  int32_t alongX = 0, alongY = 0;   // 16.16 (cos, sin) of the heading
  int32_t width = 0;                // 16.16 m; 0: no such line
};
// Line 0 the finish, 1-3 the splits.
constexpr int LAYOUT_CHECK_LINES = 4;
extern LayoutCheckLine LayoutCheckLines[LAYOUT_CHECK_LINES];

// The track world's own 16-bit generator (x = 5x + 1 mod 65536), apart from
// the shared one: the wind, the figures and the crowds draw from it so that
// every computer of a race draws the same. Seeded per race.
extern uint16_t WorldRandom;
// Steps WorldRandom and answers the new value.
uint16_t NextWorldRandom();

// Set by the race only while it places a car that joins a running race.
extern int PlacingJoiningCar;

}  // namespace qov
