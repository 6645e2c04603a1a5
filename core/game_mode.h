// What kind of game runs now: flags that the session sets and every room
// reads (the interface, the sound, the cars, the AI, the controls), kept
// below them all beside the run mode.
#pragma once

namespace qov {

// The game phase.
enum SessionStateValue { SESSION_NONE = 1, SESSION_RACE = 2, SESSION_REPLAY = 3 };
// 0 none, 1 race (a practice while the race has no laps), 2 qualifying.
enum RaceKindValue { RACE_KIND_NONE = 0, RACE_KIND_RACE = 1, RACE_KIND_QUALIFYING = 2 };
extern int SessionState;     // SessionStateValue
extern int RaceKind;         // RaceKindValue
extern int NetworkGame;      // the game runs through the network layer
extern int AutoKickActive;
extern int ViewMode;         // 0 chase, 1 high chase, 2 track cameras, 3 in car, 4 custom in car
extern int LessonPhase;      // 0 outside lessons

// The options screen's tabs. The race's overlay keeps out of the way of the
// page shown (drawing only what that page sets).
enum OptionsTab {
  TAB_AUDIO = 1,
  TAB_GRAPHICS = 2,
  TAB_VIEW = 3,
  TAB_PLAYER = 4,
  TAB_CONTROLS = 5,
  TAB_GAME = 6,
  TAB_MISC = 7,
  TAB_DISPLAY = 9,
  TAB_SCREEN = 10,
};
// The tab shown while the options screen exists, 0 while it does not.
extern int OptionsOpenTab;

// The race now run (session/race.h), or null.
struct Race;
extern Race* CurrentRace;

// Laps of a laps byte: 0..100 as they are, 101..190 in tens up to 1000,
// above that a race of (n - 190) hours, which counts as 1.
int LapsOfLapsByte(int n);

}  // namespace qov
