// The entry menu's and the race setup screen's answers to the chat
// commands that ask for them: a new race set up or a replay played from a
// free entry menu, a host joined, and on a free race setup screen the own
// car shown again, the race joined, the local players taken off the grid
// and an AI driver added.
#include "screens/entry_menu.h"
#include "screens/multiplayer_screens.h"
#include "screens/race_setup.h"
#include "screens/race_setup_internal.h"
#include "screens/screen_links.h"
#include "session/race.h"
#include "session/screen_links.h"

namespace qov {

namespace {

// The selected grid row beyond the grid: the screen shows the player's own
// choice again, built afresh from the car, set-up and colours chosen.
constexpr int OWN_CAR_ROW = 24;

void ShowOwnCar() {
  if (Race* race = CurrentRace) race->selectedPlayer = OWN_CAR_ROW;
  if (RaceSetup) RaceSetup->previewReset = 1;
}

void JoinHost(const char* address, const char* port) {
  if (EntryMenuIsFree()) Screen::SetChild(&EntryMenu->screen, OpenJoinClient(&EntryMenu->screen, address, port));
}

}  // namespace

void InstallChatCommandAnswers() {
  ScreensAbove.entryMenuIsFree = EntryMenuIsFree;
  ScreensAbove.entryMenuOpenRaceSetup = EntryMenuOpenRaceSetup;
  ScreensAbove.entryMenuPlayReplay = EntryMenuRequestReplay;
  ScreensAbove.entryMenuJoin = JoinHost;
  ScreensAbove.raceSetupIsFree = RaceSetupIsFree;
  ScreensAbove.raceSetupShowOwnCar = ShowOwnCar;
  ScreensAbove.raceSetupStartRace = RaceSetupJoinRace;
  ScreensAbove.raceSetupRemoveLocalPlayers = RaceSetupRemoveLocalPlayers;
  ScreensAbove.raceSetupAddAi = SendAiJoinRequest;
}

}  // namespace qov
