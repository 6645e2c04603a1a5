// NOT YET: the front-end screens. The entry screen is a bare screen that
// runs until it is closed and draws nothing: it takes typed characters, so
// Escape, Enter, Shift+Q and Shift+X end the program (q and x alone type
// characters of their own and do not); Shift+O opens the options, which
// are the controls screen alone until the options screen exists. Until the
// race setup screen can start a race, r on the entry screen (or
// QOV_WATCH=N in the environment at start) starts one of N (default 8) AI
// cars on the sample track's first configuration and shows it; Escape ends
// it. There is no help screen and no race view.
#include "screens/screen_services.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "car/car.h"
#include "car/car_definition.h"
#include "controls/controls_screen.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "graphics/gfx_device.h"
#include "platform/events.h"
#include "session/game_session.h"
#include "session/race.h"
#include "sound/radio.h"
#include "ui/screen.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr int WATCH_CARS = 8;
// A sky above the plain the race is drawn on until the track's sky is.
constexpr uint32_t WATCH_SKY = 0xFF8CA8C8u;
// The sample cars, a few of each kind, in the order their players join.
const char* const WATCH_CAR_CODES[] = {"VZA", "WQ6", "JN7", "ZK2", "HJ2", "QW3", "VQA", "WYL",
                                       "JEP", "YHN", "WQS", "VZU"};

Screen* WatchFrame(Screen* screen);
int WatchEvent(Screen* screen, int type, void* data);

// The players and their cars' built-in set-up and colours.
bool AddWatchPlayers(Race& race, int count) {
  for (int i = 0; i < count; ++i) {
    const char* code = WATCH_CAR_CODES[i % (sizeof WATCH_CAR_CODES / sizeof WATCH_CAR_CODES[0])];
    Car probe;
    CarLoadRequest request;
    request.car = code;
    request.headerOnly = true;
    if (!CarDefinition::Load(probe, request) || probe.setups.empty() || probe.colourSets.empty()) return false;
    char plate[16];
    snprintf(plate, sizeof plate, "QOV %03d", (i + 1) % 1000);
    RacePlayer* p = race.AddNumberedAiPlayer(i + 1, plate);
    if (!p) return false;
    snprintf(p->carData.carName, sizeof p->carData.carName, "%s", code);
    p->carData.setup = probe.setups[0].setup;
    p->carData.colours = probe.colourSets[static_cast<size_t>(i) % probe.colourSets.size()];
  }
  return true;
}

// The sample track loaded whole, a race of AI cars on it and the session
// under a screen of its own over the entry screen.
Screen* StartWatchRace(Screen* entry, int cars) {
  if (CurrentSession || RunMode != RUN_GAME) return nullptr;
  snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "%s", "DQ1");
  TrackSelection.configuration = 1;
  TrackSelection.reversed = 0;
  TrackSelection.weather = 0;
  LoadSelectedTrack();
  TrackWorld* world = CurrentWorld;
  if (!world) return nullptr;
  int result = WORLD_LOAD_MORE;
  for (int n = 0; result == WORLD_LOAD_MORE && n < 1000000; ++n) result = world->LoadStep();
  if (result != WORLD_LOAD_DONE) return nullptr;
  delete CurrentRace;
  CurrentRace = new Race();
  snprintf(CurrentRace->trackName, sizeof CurrentRace->trackName, "%s", "DQ1");
  CurrentRace->laps = 5;
  if (!AddWatchPlayers(*CurrentRace, std::clamp(cars, 1, RACE_MAX_PLAYERS))) {
    delete CurrentRace;
    CurrentRace = nullptr;
    return nullptr;
  }
  Screen* screen = new Screen();
  Screen::Init(screen, entry, WatchFrame, WatchEvent, nullptr, 1);
  SessionState = SESSION_NONE;
  RaceKind = RACE_KIND_RACE;
  if (!GameSession::Create(screen, SESSION_KIND_RACE, 0)) {
    delete screen;
    return nullptr;
  }
  SetFocusScreen(screen);
  return screen;
}

Screen* WatchFrame(Screen* screen) {
  if (screen->alive && CurrentSession) {
    if (!NoRender && GfxState == 2) GfxClear(WATCH_SKY, 1, 1);
    GameSession::Frame(CurrentSession);
  }
  if (screen->alive && CurrentSession) return screen;
  // The race is over: back to the entry screen.
  if (CurrentSession) GameSession::Frame(CurrentSession);
  // The entry screen takes the focus back when it sees its child gone.
  delete CurrentRace;
  CurrentRace = nullptr;
  delete screen;
  return nullptr;
}

int WatchEvent(Screen* screen, int type, void* data) {
  if (type == SCREEN_EVENT_KEY && *static_cast<int*>(data) == VK_ESCAPE) {
    RequestSessionEnd();
    screen->alive = 0;
    return 1;
  }
  if (CurrentSession) GameSession::Key(CurrentSession, type, data);
  return 1;
}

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
  if (type == SCREEN_EVENT_KEY && (*static_cast<int*>(data) == 'R' || *static_cast<int*>(data) == 'r') &&
      !screen->child) {
    if (Screen* race = StartWatchRace(screen, WATCH_CARS)) screen->child = race;
    return 1;
  }
  return Screen::DefaultEvent(screen, type, data);
}

}  // namespace

int InfoPanelScroll = 0;

Screen* OpenEntryScreen() {
  Screen* screen = new Screen();
  Screen::Init(screen, nullptr, EntryFrame, EntryEvent, nullptr, 0);
  SetFocusScreen(screen);
  if (const char* watch = getenv("QOV_WATCH")) {
    const int cars = atoi(watch);
    if (Screen* race = StartWatchRace(screen, cars > 0 ? cars : WATCH_CARS)) screen->child = race;
  }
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
