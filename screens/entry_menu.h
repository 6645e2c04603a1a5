// The entry menu, the program's main menu: single player, hot lapping,
// training, multiplayer, replays, options and exit. It also plays the
// replays chosen in its file selector or asked for by chat commands, and
// restarts a host that asked for an emergency restart.
#pragma once
#include <cstdint>

#include "ui/controls.h"
#include "ui/screen.h"

namespace qov {

enum EntryReplayStep {
  ENTRY_REPLAY_IDLE = 0,
  ENTRY_REPLAY_OPEN = 1,      // asked for
  ENTRY_REPLAY_LOADING = 2,   // its track loads
  ENTRY_REPLAY_SKINS = 3,     // the skin download screen is open
  ENTRY_REPLAY_START = 4,
};
enum EntryReplayKind { ENTRY_REPLAY_SPR = 0, ENTRY_REPLAY_MPR = 1 };

// The menu's control ids.
enum EntryMenuId {
  MENU_EXIT = 0,
  MENU_SINGLE_PLAYER = 1,
  MENU_MULTIPLAYER = 2,
  MENU_OPTIONS = 3,
  MENU_REPLAYS = 4,
  MENU_TRAINING = 5,
  MENU_HOT_LAPPING = 6,
  MENU_EXIT_CONFIRMED = 7,
};

constexpr int ENTRY_MENU_REPLAY_NAME_SIZE = 128;

struct EntryMenuScreen {
  Screen screen;
  int32_t sessionRunning = 0;  // a replay session of the menu runs
  int32_t replayStep = ENTRY_REPLAY_IDLE;
  int32_t replayKind = ENTRY_REPLAY_SPR;
  uint32_t restartDeadline = 0;  // GameClockMs of a pending host restart
  char replayName[ENTRY_MENU_REPLAY_NAME_SIZE] = {};
  char loadingText[64] = {};
};

// Null while the menu does not exist.
extern EntryMenuScreen* EntryMenu;

// Set by the host code: 0 none, 1 end, 2 restart in 3 seconds, 3 restart
// pending.
enum HostEndValue { HOST_END_NONE = 0, HOST_END = 1, HOST_RESTART = 2, HOST_RESTART_PENDING = 3 };
extern int HostEndRequest;
// The largest the Max Conns setting may be made on the host set-up.
extern int HostConnectionCeiling;

Screen* OpenEntryMenu(Screen* parent);
Screen* UpdateEntryMenu(Screen* screen);
int EntryMenuEvent(Screen* screen, int type, void* data);
void EntryMenuAction(Screen* owner, ControlWord unused, ControlWord id);
// The menu exists, has no child and no session runs.
bool EntryMenuIsFree();
// The /spr (kind 0) and /mpr (kind 1) chat commands: plays that replay
// when the menu is free and idle.
void EntryMenuRequestReplay(const char* name, int kind);
// The /sp chat command: the race setup screen over the free menu.
void EntryMenuOpenRaceSetup();
// The player panel: the driver name and the credits, a click opens the
// player options.
void AddPlayerPanel(Screen* owner, float y, int highlighted);

}  // namespace qov
