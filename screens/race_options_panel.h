// The in-race options panel: the menu over a running race or a watched
// replay (options, pits or garage, spectate or join, watch or output lap
// data, start, restart or end the race or vote for it, resume). Its race
// actions go through the race requests and game packets, so that they act
// the same way in single player and multiplayer.
#pragma once

namespace qov {

struct Screen;

enum RaceOptionsMode {
  RACE_OPTIONS_RACE = 0,           // "Escape Menu"
  RACE_OPTIONS_REPLAY_IN_GAME = 1, // "Replay Menu (in-game)"
  RACE_OPTIONS_REPLAY_LOADED = 2,  // "Replay Menu (loaded)"
};

// The panel as the parent's child, with the focus.
Screen* OpenRaceOptionsPanel(Screen* parent, int mode);

// One row of the panel: its text and its action id.
struct RaceOptionsRow {
  const char* text;
  int id;
};
// The rows the panel shows now, top to bottom ("Resume" last); the back
// button's text and id come apart. Answers the count.
int RaceOptionsRows(int mode, RaceOptionsRow* rows, int capacity, const char** backText, int* backId);

// The action of a pressed row once the panel has closed; answers the
// screen it produced, or null.
Screen* RunRaceOptionsAction(Screen* parent, int mode, int id);

}  // namespace qov
