// The track selection applied to the loaded world, and the race setup's
// preview: the car of the chosen grid row (or the player's own choice)
// turning in the middle of the screen, and the map of the selected track.
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "car/car.h"
#include "car/car_definition.h"
#include "car/car_draw.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/player_profile.h"
#include "core/start_options.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "graphics/light_texture.h"
#include "net/net_services.h"
#include "screens/front_end_pictures.h"
#include "screens/race_setup.h"
#include "screens/race_setup_internal.h"
#include "screens/screen_links.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/player_info.h"
#include "session/race.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

// Turns the chosen track record into a loaded world and keeps a rotating car that matches the
// selected grid row or the player's own choice. The track path compares the record with what is
// loaded, then either opens a new world or switches configuration, direction and light scheme in
// the present one. The car path picks a source description, compares it with the one last built
// and rebuilds on a difference. Drawing reads the resulting CurrentWorld and PreviewCar and
// advances only the heading.
TrackSelectionRecord TrackSelection;
int HotlapMode = 0;
Car* PreviewCar = nullptr;

namespace {

// One turn in 16.384 s.
constexpr int PREVIEW_TURN_PER_MS = 4;
constexpr uint32_t MAP_COLOUR = 0x80ffffffu;

// What the preview car was built from: a change to any of it builds the
// car again.
struct PreviewSource {
  // One byte longer than the packet field: ChooseSource copies the full field with memcpy, and the
  // zeroed last byte ends a name that fills it.
  char carName[CAR_NAME_SIZE + 1] = {};
  char plate[PLAYER_PLATE_SIZE + 1] = {};
  int setupIndex = -1;
  CarSetup setup;
  CarColours colours;
  uint32_t playerFlags = 0;
  int driverModel = -1;
  bool local = false;
};
// Written only after a successful load and emptied when the preview is freed, so it describes the
// live PreviewCar.
PreviewSource built;

// Opens the selected track, passing the upper-cased first two letters of its name as the code:
// "ab1" gives "AB". If Open fails, the unique_ptr frees the half-made world.
void OpenWorld() {
  char code[4] = {static_cast<char>(toupper(static_cast<unsigned char>(TrackSelection.trackName[0]))),
                  static_cast<char>(toupper(static_cast<unsigned char>(TrackSelection.trackName[1]))), 0, 0};
  auto world = std::make_unique<TrackWorld>();
  if (world->Open(TrackSelection.trackName, code, 1, 0, TrackSelection.configuration, TrackSelection.reversed,
                  TrackSelection.weather)) {
    world.release();  // CurrentWorld now, freed by whoever replaces it
  }
}

void ReportTrack() {
  if (MultiplayerGameOn) WriteHostStatusFile();
}

// Replaces the preview car. The old one goes first, and previewName stays empty until the load
// succeeds, so after a failure the next update sees a differing name and tries again. The screen's
// set-up and colours are overwritten even when the source is another driver's row.
void BuildPreviewCar(RaceSetupScreen* s, const PreviewSource& source) {
  delete PreviewCar;
  PreviewCar = nullptr;
  s->previewName[0] = 0;
  if (!source.carName[0]) return;
  s->setup = source.setup;
  s->colours = source.colours;
  CarLoadRequest request;
  request.car = source.carName;
  request.playerFlags = source.playerFlags;
  request.driverModel = source.driverModel;
  request.setupIndex = -1;
  request.setup = &s->setup;  // the car reads its set-up from the screen's buffer
  request.colourIndex = -1;
  request.colours = &s->colours;
  request.skinName = s->colours.name;
  request.plateText = source.plate;
  auto car = std::make_unique<Car>();
  // The car loads with no current world. The pointer is put back before the result is checked, so
  // a failed load cannot leave it null.
  TrackWorld* world = CurrentWorld;
  CurrentWorld = nullptr;
  const int loaded = CarDefinition::Load(*car, request);
  CurrentWorld = world;
  if (!loaded) return;
  s->setupIndex = source.setupIndex;
  PreviewCar = car.release();
  snprintf(s->previewName, sizeof s->previewName, "%s", source.carName);
  built = source;
}

// The player's own choice, or the selected grid player's car.
PreviewSource ChooseSource(RaceSetupScreen* s) {
  PreviewSource source;
  const Race* race = CurrentRace;
  const int row = race ? race->selectedPlayer : -1;
  if (race && row >= 0 && row < race->playerCount) {
    const RacePlayer& p = race->players[row];
    memcpy(source.carName, p.carData.carName, CAR_NAME_SIZE);
    memcpy(source.plate, p.info.plate, PLAYER_PLATE_SIZE);
    source.setup = p.carData.setup;
    source.colours = p.carData.colours;
    source.playerFlags = p.info.flags;
    source.driverModel = p.info.driverModel;
    source.local = p.info.kind == PLAYER_LOCAL;
  } else {
    snprintf(source.carName, sizeof source.carName, "%s", SelectedCar);
    memcpy(source.plate, PlayerProfile.name.plate, PLAYER_PLATE_SIZE);
    source.setup = s->setup;
    source.colours = s->colours;
    source.setupIndex = s->setupIndex;
    source.driverModel = PlayerProfile.driverModel;
    source.local = true;
  }
  return source;
}

// Leaves the car name out, because UpdateRaceSetupPreview compares that first, ignoring case.
bool SameSource(const PreviewSource& a, const PreviewSource& b) {
  return strcmp(a.plate, b.plate) == 0 && a.setupIndex == b.setupIndex && !CarSetup::Differs(a.setup, b.setup) &&
         !CarColours::Differs(a.colours, b.colours);
}

}  // namespace

// Brings the world in line with TrackSelection. Returns the load stage while a track loads, 0
// without a world, and otherwise the weather index in use.
int UpdateTrackSelection() {
  TrackSelection.trackName[sizeof TrackSelection.trackName - 1] = 0;
  if (strcasecmp(MapName, TrackSelection.trackName) != 0) {
    LoadSelectedTrack();
    if (!CurrentWorld) {
      TrackReady = 0;
      return 0;
    }
    ReportTrack();
    return CurrentWorld->loadStage;
  }
  TrackWorld* world = CurrentWorld;
  if (!world) return 0;
  if (world->IsLoading()) return world->loadStage;
  TrackSelectionRecord& t = TrackSelection;
  // Configurations count from 1 and weathers from 0: with 3 configurations a 5 becomes 3, and with
  // 4 light schemes a 7 becomes 3. Clamping comes before the comparison, so an out-of-range
  // request that clamps to the current state causes no switch.
  if (t.configuration <= 0) t.configuration = 1;
  if (t.configuration > world->configCount) t.configuration = world->configCount > 0 ? world->configCount : 1;
  if (t.reversed != 0 && t.reversed != 1) t.reversed = t.reversed > 0 ? 1 : 0;
  if (t.weather < 0) t.weather = 0;
  if (world->lightSchemeCount > 0 && t.weather > world->lightSchemeCount - 1) t.weather = world->lightSchemeCount - 1;
  if (t.configuration == world->configIndex && t.reversed == world->reversed && t.weather == world->lightSchemeIndex) {
    return t.weather;
  }
  world->SelectConfiguration(t.configuration, t.reversed);
  if (t.weather < world->lightSchemeCount) world->lightSchemeIndex = t.weather;
  // The world's own values are copied back so that the next call finds a match and stops early.
  // With no light schemes, for example, the requested weather was neither clamped nor applied, and
  // is replaced here.
  t.configuration = world->configIndex;
  t.reversed = world->reversed;
  t.weather = world->lightSchemeIndex;
  TrackReady = 1;
  ReportTrack();
  return t.weather;
}

// Does nothing while a session exists, since this deletes the current world.
void LoadSelectedTrack() {
  if (CurrentSession) return;
  TrackSelection.trackName[sizeof TrackSelection.trackName - 1] = 0;
  // MapName takes the new name before the world is opened, so UpdateTrackSelection does not retry
  // a track that failed to open; it returns 0 until another name is chosen.
  snprintf(MapName, sizeof MapName, "%s", TrackSelection.trackName);
  if (CurrentRace) snprintf(CurrentRace->trackName, sizeof CurrentRace->trackName, "%s", TrackSelection.trackName);
  if (CurrentWorld) {
    delete CurrentWorld;
    CurrentWorld = nullptr;
    if (RunMode < RUN_NOGFX) {
      // The old track's pictures and meshes go with it.
      ReleaseLightTexture();
      GfxReleaseResources(1);
      if (ScreenAbove.resetAfterDisplayChange) ScreenAbove.resetAfterDisplayChange();
    }
  }
  TrackReady = 0;
  OpenWorld();
  if (CurrentWorld) TrackReady = 1;
}

// Also clears the grid selection and asks for a reset, so the next update chooses a row afresh.
void RaceSetupFreePreview() {
  delete PreviewCar;
  PreviewCar = nullptr;
  built = PreviewSource();
  if (RaceSetup) {
    RaceSetup->previewName[0] = 0;
    RaceSetup->previewReset = 1;
  }
  if (Race* race = CurrentRace) {
    race->selectionTimer = 0;
    race->selectedPlayer = -1;
  }
}

void UpdateRaceSetupPreview(RaceSetupScreen* s) {
  Race* race = CurrentRace;
  // The second test catches a selected row that has gone: row 3 is out of range once 3 players
  // remain.
  if (s->previewReset || (race && race->selectedPlayer >= race->playerCount)) {
    RaceSetupFreePreview();
    // Cleared after the call, because RaceSetupFreePreview sets the flag again; left set, it would
    // rebuild the car on every update.
    s->previewReset = 0;
    if (race) race->SelectOwnRow();
    // With no row selected, the screen's buffers may still hold another driver's set-up and
    // colours, so the local player's are loaded before ChooseSource reads them.
    if ((!race || race->selectedPlayer < 0) && SelectedCar[0]) {
      CarData data;
      CarDataPacket::SetLocal(data);
      s->setup = data.setup;
      s->colours = data.colours;
    }
  }
  const PreviewSource source = ChooseSource(s);
  if (!source.carName[0]) return;
  if (strcasecmp(source.carName, s->previewName) != 0) BuildPreviewCar(s, source);
  if (!PreviewCar) return;
  // A local car that is not in the table gives way to the table's first. Local players are removed
  // from the last row down, so a removal cannot disturb the rows still to be visited.
  if (source.local && FindCarName(source.carName) < 0) {
    snprintf(SelectedCar, sizeof SelectedCar, "%s", CarNames[0]);
    if (race) {
      for (int i = race->playerCount - 1; i >= 0; --i) {
        if (race->players[i].info.kind == PLAYER_LOCAL) RemoveGridPlayer(&s->screen, 0, i);
      }
    }
    return;
  }
  // A car built just above already matches here and is not built twice.
  if (!SameSource(source, built)) BuildPreviewCar(s, source);
}

void DrawRaceSetupPreview(RaceSetupScreen* s) {
  if (NoRender) return;
  const TrackWorld* world = CurrentWorld;
  if (world && world->currentPath && !world->IsLoading() && !s->screen.child) {
    FixedVector position;
    float heading = 0;
    world->GetStartPosition(position, heading, 0, false, nullptr);
    DrawPathMap(*world->currentPath, heading, 0.6f, 0.0f, 0.2f, MAP_COLOUR, 2);
  }
  if (world && world->loadStage == 0) {
    // The heading is 16 bits wide and wraps at 65536, one full turn: a 16 ms frame adds 64, about
    // a third of a degree.
    s->previewHeading = static_cast<uint16_t>(s->previewHeading + PREVIEW_TURN_PER_MS * FrameGameMs);
  }
  if (!PreviewCar || (s->screen.child && !GfxTripleScreen)) return;
  // The car turns in place below the middle of the screen, clear of the
  // grid and the connections, seen from 20 degrees above (12 in
  // three-screen mode, three times as far away).
  const bool triple = GfxTripleScreen != 0;
  const float keptLod = LodDistanceFactor;
  // The factor is shared with other drawing, so it is changed for this call only. Tripling the
  // distance from 16 to 48 is offset by a factor of a third. The last angle is in 65536ths of a
  // turn: 3641 is 20 degrees, 2185 is 12.
  LodDistanceFactor = triple ? 0.333f : 1.0f;
  DrawCarPreview(*PreviewCar, s->previewHeading, 0x2000, 0.0f, 0.0f, 2.0f, triple ? 48.0f : 16.0f, 1.0f,
                 triple ? 2185 : 3641);
  LodDistanceFactor = keptLod;
}

void RebuildRaceSetupCarPreview() {
  if (!PreviewCar || !RaceSetup) return;
  // Passes a copy, because BuildPreviewCar assigns to built when it succeeds.
  const PreviewSource source = built;
  BuildPreviewCar(RaceSetup, source);
}

}  // namespace qov
