// NOT YET: the front-end screens. The entry screen is a bare screen that
// runs until it is closed and draws nothing: it takes typed characters, so
// Escape, Enter, Shift+Q and Shift+X end the program (q and x alone type
// characters of their own and do not); Shift+O opens the options, which
// are the controls screen alone until the options screen exists. There is
// no help screen and no race view.
#include "screens/screen_services.h"

#include "screens/net_test.h"

#include <cctype>
#include <cstdio>

#include "controls/controls_screen.h"
#include "core/config.h"
#include "session/game_session.h"
#include "session/race.h"
#include "ui/screen.h"
#include "sound/radio.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

Screen* EntryFrame(Screen* screen) {
  if (!screen->alive) {
    // The stations as the radio list file holds them now: the options
    // may have changed it while the entry screen ran.
    LoadRadioList("data\\ogg\\radio.rad");
    delete screen;
    return nullptr;
  }
  bool hadChild = screen->child != nullptr;
  Screen::RunChild(screen);
  if (hadChild && !screen->child) Screen::ChildClosed(screen);
  return screen;
}

int EntryEvent(Screen* screen, int type, void* data) {
  if (type == SCREEN_EVENT_KEY && *static_cast<int*>(data) == 'O' && !screen->child) {
    OpenOptionsScreen(screen, 0);
    return 0;
  }
  return Screen::DefaultEvent(screen, type, data);
}

}  // namespace

int InfoPanelScroll = 0;

Screen* OpenEntryScreen() {
  if (Screen* test = OpenNetTestScreen()) return test;
  Screen* screen = new Screen();
  Screen::Init(screen, nullptr, EntryFrame, EntryEvent, nullptr, 0);
  SetFocusScreen(screen);
  return screen;
}

Screen* OpenOptionsScreen(Screen* owner, int) { return Screen::SetChild(owner, OpenControlsScreen(owner, 0)); }

Screen* OpenHelpScreen(Screen*, const char*, const char*, int) { return nullptr; }
Screen* OpenRaceView(Screen*, const FixedVector&, int) { return nullptr; }

}  // namespace qov

// NOT YET: the race setup screen's values and its track loading, as the
// replays use them.
namespace qov {

TrackSelectionRecord TrackSelection;
int HotlapMode = 0;
int SetupQualifyingMinutes = 0;
int SetupRaceLength = 0;
int SetupWind = 1;

void LoadSelectedTrack() {
  if (CurrentSession) return;
  TrackSelection.trackName[sizeof TrackSelection.trackName - 1] = 0;
  snprintf(MapName, sizeof MapName, "%s", TrackSelection.trackName);
  if (CurrentRace) snprintf(CurrentRace->trackName, sizeof CurrentRace->trackName, "%s", TrackSelection.trackName);
  delete CurrentWorld;
  CurrentWorld = nullptr;
  char code[4] = {static_cast<char>(toupper(static_cast<unsigned char>(TrackSelection.trackName[0]))),
                  static_cast<char>(toupper(static_cast<unsigned char>(TrackSelection.trackName[1]))), 0, 0};
  auto* world = new TrackWorld();
  if (!world->Open(TrackSelection.trackName, code, 1, 0, TrackSelection.configuration, TrackSelection.reversed,
                   TrackSelection.weather)) {
    delete world;
    CurrentWorld = nullptr;
  }
}

}  // namespace qov
