/*
 * Opens a world, empties it and answers simple questions about it, while the reading itself
 * happens step by step in LoadStep. Open checks the codes and the file version, then BeginLoad
 * frees the earlier contents, puts this world into CurrentWorld and sets loadStage to 1. From then
 * on each StepWorldLoad call runs one LoadStep until loadStage is 0 again. ReloadWorldGraphics
 * enters the same loop at stage 17, and only for a world that has finished loading.
 */
#include "world/track_world.h"

#include <cstdio>
#include <cstring>

#include "net/track_table.h"
#include "platform/files.h"
#include "world/world_links.h"

namespace qov {

TrackWorld* CurrentWorld = nullptr;
int WorldLoadBudget = 50;
int ReadingWorldObjects = 0;

namespace {

// Built on the first call and kept for the rest of the program, so GetLightScheme can hand out a
// reference even without schemes.
const LightScheme& UnknownScheme() {
  static LightScheme scheme = [] {
    LightScheme s;
    snprintf(s.name, sizeof s.name, "%s", WorldText("3a_unkntype"));
    return s;
  }();
  return scheme;
}

}  // namespace

TrackWorld::TrackWorld() {
  const Colour red = ColourWithFlags(255, 30, 30, 1), green = ColourWithFlags(30, 255, 30, 1);
  startLights[0].onColour = startLights[1].onColour = startLights[2].onColour = red;
  startLights[3].onColour = green;
}

TrackWorld::~TrackWorld() {
  // FreeContents leaves the materials and both files alone, so they are released separately here.
  FreeContents();
  materials.Free();
  worldFile.Close();
  lightingFile.Close();
  // Nothing may go on reading a world that no longer exists.
  if (CurrentWorld == this) CurrentWorld = nullptr;
}

void TrackWorld::FreeContents() {
  ClearMeshGroups();
  preloadNames.clear();
  preloadNameCount = 0;
  // The bodies and the grid point at the objects.
  ReleaseLayoutBodies();
  // The lights point into the models' colours.
  ClearStartLightTargets();
  // The cells hold pointers into gridStorage, so both are emptied together.
  gridStorage.clear();
  for (GridCell& cell : gridCells) cell = GridCell{};
  startLightObjectCount = 0;
  for (WorldObject*& o : startLightObjects) o = nullptr;
  configs.clear();
  configCount = 0;
  models.clear();
  modelCount = 0;
  // The objects are owned through this array alone; the start, pit, area and light lists are
  // merely set to null, never deleted through.
  for (int i = 0; i < objectCount; ++i) {
    objects[i]->Destroy();
    delete objects[i];
    objects[i] = nullptr;
  }
  objectCount = 0;
  layoutObjectCount = 0;
  lightSchemes.clear();
  lightSchemeCount = 0;
  lightSchemeIndex = 0;
  currentPath = pathWithNodes = aiPath = drivingPath = nullptr;
  startLightModel = -1;
  startGrid = nullptr;
  startPositionCount = 0;
  pitPlaceCount = 0;
  for (WorldObject*& p : startPositions) p = nullptr;
  for (WorldObject*& p : pitPlaces) p = nullptr;
  areaCount = 0;
  for (AreaObject*& a : areas) a = nullptr;
}

int TrackWorld::Open(const char* configCode, const char* code, int wantGraphics, int option, int config, int reverse,
                     int lightScheme) {
  // Both codes become parts of file names and may come from another
  // computer: they are bounded and cleaned first.
  snprintf(trackCode, sizeof trackCode, "%s", code ? code : "");
  CleanOutsideName(trackCode);
  char configName[16];
  snprintf(configName, sizeof configName, "%s", configCode ? configCode : "");
  CleanOutsideName(configName);
  if (FindTrackCode(configName) < 0) {
    WorldShowMessage(WorldText("3a_trckunkn"), WORLD_MSG_PASTEL_RED);
    return 0;
  }
  char path[64];
  snprintf(path, sizeof path, "data\\wld\\%s.wld", configName);
  int headerByte = 0, version = 0;
  if (!worldFile.Open(nullptr, path, "KWWORL", &headerByte, &version, WORLD_FILE_VERSION)) {
    WorldShowMessage(WorldText("3a_trcknofn"), WORLD_MSG_PASTEL_RED);
    return 0;
  }
  // The file is already open here and must be closed again: version 248 is refused, 249 goes on.
  if (version < WORLD_FILE_OLDEST) {
    worldFile.Close();
    WorldShowMessage(WorldText("3a_trckobso"), WORLD_MSG_PASTEL_RED);
    return 0;
  }
  // Every float of a world file is a measure.
  worldFile.RefuseNonFiniteFloats();
  fileVersion = version;
  // Run modes from 2 up load without graphics, whatever the caller wants.
  graphicsWanted = WorldRunMode() < 2 ? wantGraphics : 0;
  graphicsOption = option;
  configIndex = config;
  reversed = reverse;
  lightSchemeIndex = lightScheme;
  BeginLoad();
  // BeginLoad clears the scheme index with the old contents.
  lightSchemeIndex = lightScheme;
  return 1;
}

void TrackWorld::BeginLoad() {
  FreeContents();
  loadFailed = 0;
  CurrentWorld = this;
  SetLoadingText(WorldText("3a_prgpaths"));
  loadStage = 1;
}

// Answers the bytes stored with the terminator: "abc" gives 4, and an 80-character text is cut to
// 63 and gives 64.
int TrackWorld::SetLoadingText(const char* text) {
  int n = snprintf(loadingText, sizeof loadingText, "%s", text);
  int max = static_cast<int>(sizeof loadingText) - 1;
  return (n > max ? max : n) + 1;
}

const TrackConfiguration* TrackWorld::GetConfig() const {
  // configIndex counts from 1, so 3 picks configs[2], and 0 means none is selected.
  if (configIndex < 1 || configIndex > configCount) return nullptr;
  return &configs[static_cast<size_t>(configIndex - 1)];
}

const char* TrackWorld::GetConfigName() const {
  const TrackConfiguration* config = GetConfig();
  return config ? config->name : WorldText("3a_unkntype");
}

const LightScheme& TrackWorld::GetLightScheme() const {
  // Unlike configIndex, this index counts from 0.
  if (lightSchemeCount <= 0 || lightSchemeIndex < 0 || lightSchemeIndex >= lightSchemeCount) return UnknownScheme();
  return lightSchemes[static_cast<size_t>(lightSchemeIndex)];
}

int TrackWorld::GetCheckpointCount() const {
  return LayoutCheckpointCount != 0 ? LayoutCheckpointCount : highestCheckpoint;
}

void ReloadWorldGraphics() {
  TrackWorld* world = CurrentWorld;
  // Setting the stage during a load would skip the reading stages still to come.
  if (!world || world->loadStage != 0) return;
  world->SetLoadingText(WorldText("3a_prgprelo"));
  // IsLoading is false at stage 17, but WorldLoadUnfinished still holds, so StepWorldLoad carries
  // the build on.
  world->loadStage = 17;
  world->graphicsSubState = 5;
}

bool WorldLoadUnfinished() { return CurrentWorld && CurrentWorld->loadStage != 0; }

void StepWorldLoad() {
  if (WorldLoadUnfinished()) CurrentWorld->LoadStep();
}

// A share of 0.6 answers true and 0.8 false; without a driving path the answer is false.
bool TrackWorld::HasLowRoadShare() const { return drivingPath && drivingPath->roadShare < 0.7f; }


}  // namespace qov
