// Services of the front-end screens that start-up and the main window call.
#pragma once

#include "core/fixed.h"

namespace qov {

struct Screen;

// Creates the entry screen: the first top screen of the main loop.
Screen* OpenEntryScreen();
// The help screen with the section of the help file under `key` titled
// `label`, to become the owner's child; `embedded` 1 inside another screen
// (no OK button, no keys).
Screen* OpenHelpScreen(Screen* owner, const char* label, const char* key, int embedded);

}  // namespace qov

namespace qov {

// The scroll position of the in-race information panel; F9..F12 reset it.
extern int InfoPanelScroll;

}  // namespace qov

namespace qov {

// The track to load, as the race setup screen selects it: the track name
// (the world file's name, "DQ1"), the configuration (1..15), the reversed
// flag and the weather (light scheme index, from 0); HotlapMode.
struct TrackSelectionRecord {
  char trackName[32] = {};
  int configuration = 1;
  int reversed = 0;
  int weather = 0;
};
extern TrackSelectionRecord TrackSelection;
extern int HotlapMode;
// The race setup values that replays and lessons set: qualifying minutes,
// the race length (laps byte) and the wind.
extern int SetupQualifyingMinutes;
extern int SetupRaceLength;
extern int SetupWind;
// Set when the race setup file was read, when a join request is handled
// and when car data arrives before a race; never cleared.
extern int CarListReady;
// Replaces the world by the track of TrackSelection (nothing while a
// session runs); the new world loads in stages. Callers test CurrentWorld
// afterwards: null when the track could not be opened.
void LoadSelectedTrack();
// The join client's world and race (net/join_client.h).
void InstallJoinWorldLinks();
// Makes the world follow TrackSelection: another track is loaded, another
// configuration, direction or weather of the loaded one selected (the
// selection clamped to what the world has, and read back from it). 0
// without a world, the load stage while one loads, else the weather.
int UpdateTrackSelection();

}  // namespace qov
