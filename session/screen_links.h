// What the game session asks of the screens above it, which install their
// answers at start-up (core/program/program_links.cpp); without them the
// session runs alone: no race view or race menu opens, and the chat
// commands that need the entry or race setup screen find neither free.
#pragma once
#include <cstddef>

#include "core/fixed.h"

namespace qov {

struct Screen;

struct SessionScreenLinks {
  // The race view over a session, its free camera at `position` (16.16)
  // turned to `heading` (16-bit angle); null when none opens.
  Screen* (*openRaceView)(Screen* owner, const FixedVector& position, int heading) = nullptr;
  // One 0.01 s step of the race view's camera while the view is open.
  void (*stepRaceView)() = nullptr;
  // The race menu over the session's screen: mode 0 during a race, 1 a
  // replay watched in the game, 2 a loaded replay.
  Screen* (*openRaceMenu)(Screen* parent, int mode) = nullptr;

  // The entry screen exists with no child and no game runs.
  bool (*entryMenuIsFree)() = nullptr;
  // It opens the race setup screen.
  void (*entryMenuOpenRaceSetup)() = nullptr;
  // It plays the replay of the name: mode 0 single player, 1 multiplayer.
  void (*entryMenuPlayReplay)(const char* name, int mode) = nullptr;
  // It joins the host at the address and port.
  void (*entryMenuJoin)(const char* address, const char* port) = nullptr;
  // The race setup screen exists with no child and no session runs.
  bool (*raceSetupIsFree)() = nullptr;
  // It shows the own car's choice again (its selected row 24).
  void (*raceSetupShowOwnCar)() = nullptr;
  // It starts the race, or takes the local players off the grid.
  void (*raceSetupStartRace)() = nullptr;
  void (*raceSetupRemoveLocalPlayers)() = nullptr;
  // The garage opens over it (the local user pitted in the race setup);
  // a track change played on the host starts its wait for the users.
  void (*raceSetupOpenGarage)() = nullptr;
  void (*raceSetupTrackChanging)() = nullptr;
  // The AI driver of AI name record `index` joins the race.
  void (*raceSetupAddAi)(int index) = nullptr;
  // The connections panel over the race, its buttons owned by `owner`;
  // null: the race shows none.
  void (*drawConnectionsPanel)(Screen* owner, bool withButtons, bool withSpectate, bool withTakeOver) = nullptr;
  // The garage selects the skin of a colours file; non-zero when it did
  // the rest of the colour command's work.
  int (*garageSelectSkin)(const char* colourName) = nullptr;
  // A garage waiting for the local player's car closes once the car is
  // taken, or waits no more when it was refused.
  void (*closeGarage)() = nullptr;
  void (*clearGarageOpenFlag)() = nullptr;
};
extern SessionScreenLinks ScreensAbove;

// The host command interpreter of the network's host, for the chat
// commands the session does not handle itself: 0 for a line that is not a
// host command, 2 with `reply` to show, other values when it acted. Null
// until the host's commands exist: no line is a host command.
using HostCommandInterpreter = int (*)(const char* line, int console, char* reply, size_t size);
extern HostCommandInterpreter HostCommandHandler;

}  // namespace qov
