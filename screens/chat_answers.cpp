// The entry menu's and the race setup screen's answers to the chat
// commands that ask for them: a new race set up or a replay played from a
// free entry menu, a host joined, and on a free race setup screen the own
// car shown again, the race joined, the local players taken off the grid
// and an AI driver added.
#include "screens/connect_window.h"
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

// The join goes through the multiplayer menu, as the menu's own join does:
// once the join screen has brought the game, the menu opens the race setup
// that runs it.
void JoinHost(const char* address, const char* port) {
  if (!EntryMenuIsFree()) return;
  Screen* menu = CreateMultiplayerMenu(&EntryMenu->screen);
  WindowWhileConnecting();
  Screen::SetChild(menu, OpenJoinClient(menu, address, port));
  Screen::SetChild(&EntryMenu->screen, menu);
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
