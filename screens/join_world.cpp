// What the join client asks of the world and the race: the host's track
// loaded as the race setup loads a track, the initial state handed to the
// race's handlers.
#include <strings.h>

#include "core/config.h"
#include "net/join_client.h"
#include "screens/screen_services.h"
#include "session/initial_state.h"
#include "session/race.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

// MapName counts only while a world exists, and the compare ignores case, so the same name in
// other letter case still matches.
bool TrackLoaded(const char* track) { return CurrentWorld && strcasecmp(MapName, track) == 0; }

// LoadSelectedTrack takes no arguments and works from TrackSelection, so the four fields are
// filled first; a name too long for the field is cut. The answer is whether a world exists
// afterwards.
bool LoadTrack(const char* track, int configuration, int reversed, int weather) {
  snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "%s", track);
  TrackSelection.configuration = configuration;
  TrackSelection.reversed = reversed;
  TrackSelection.weather = weather;
  LoadSelectedTrack();
  return CurrentWorld != nullptr;
}

// True asks for another step; false means nothing is left to load.
bool LoadStep() {
  StepWorldLoad();
  return WorldLoadUnfinished();
}

void SelectConfiguration(int configuration, int reversed) {
  // A world still loading is left alone, but the selection below is stored either way.
  if (CurrentWorld && !CurrentWorld->IsLoading()) CurrentWorld->SelectConfiguration(configuration, reversed);
  TrackSelection.configuration = configuration;
  TrackSelection.reversed = reversed;
}

int CurrentLightScheme() { return TrackSelection.weather; }
void SelectLightScheme(int scheme) { TrackSelection.weather = scheme; }

void CreateRace() {
  // The old race is freed, so pointers into it, its players included, must not be kept across this
  // call.
  delete CurrentRace;
  CurrentRace = new Race();
  snprintf(CurrentRace->trackName, sizeof CurrentRace->trackName, "%s", MapName);
  CurrentRace->configuration = TrackSelection.configuration;
  CurrentRace->reversed = TrackSelection.reversed;
  CurrentRace->lighting = TrackSelection.weather;
}

}  // namespace

void InstallJoinWorldLinks() {
  JoinWorldLinks.trackLoaded = TrackLoaded;
  JoinWorldLinks.loadTrack = LoadTrack;
  JoinWorldLinks.loadStep = LoadStep;
  JoinWorldLinks.selectConfiguration = SelectConfiguration;
  JoinWorldLinks.lightScheme = CurrentLightScheme;
  JoinWorldLinks.selectLightScheme = SelectLightScheme;
  JoinWorldLinks.createRace = CreateRace;
  JoinWorldLinks.initialStatePacket = AddInitialStatePacket;
  JoinWorldLinks.gameState = ApplyInitialGameState;
}

}  // namespace qov
