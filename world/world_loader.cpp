// The staged loader of a track world: one stage per call of
// TrackWorld::LoadStep, the long ones (objects, material textures) spread
// over several calls by the per-frame time budget.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/data_file.h"
#include "platform/files.h"
#include "platform/clock.h"
#include "world/attach_point.h"
#include "world/curve_surface.h"
#include "world/flag_object.h"
#include "world/layout_object.h"
#include "world/mesh_world_object.h"
#include "world/model_instance.h"
#include "world/point_set_shape.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {

namespace {

// A count that is not negative, not above `limit` and whose records of at
// least `size` bytes fit in the data left.
bool CountFits(DataFile& file, int32_t count, int32_t limit, uint64_t size) {
  // The sign is tested before the cast, and the product is formed in 64 bits so that it cannot
  // wrap. With records of 28 bytes, a count of 100 needs 2800 bytes left. Callers test this before
  // they size a list, so a damaged count cannot ask for a huge allocation.
  return !file.Overrun() && count >= 0 && count <= limit && static_cast<uint64_t>(count) * size <= file.Remaining();
}

// Reading the difference as signed keeps the test right when the millisecond clock wraps to 0.
bool BeforeDeadline(uint32_t deadline) { return static_cast<int32_t>(timeGetTime() - deadline) < 0; }

// Smallest model entry: kind, three bytes, five floats, four bytes.
constexpr uint64_t MODEL_RECORD_MIN = 28;
// Smallest object record: type, flags and configuration mask.
constexpr uint64_t OBJECT_RECORD_MIN = 4;
constexpr int32_t MAX_MODELS = 32767;  // layout objects hold a 16-bit model index
constexpr int32_t MAX_LIGHT_SCHEMES = 256;

// Each configuration's record: its name, its driving path (in the lighting
// file when the world keeps its lighting apart) and its two shift factors.
// False when a path cannot be read; the caller checks both files for an
// early end.
bool ReadConfigurationRecords(DataFile& worldFile, DataFile& pathFile, int version,
                              std::vector<TrackConfiguration>& configs) {
  // The order of reads is the file layout. When both references name the same file, the path lies
  // between the name and the shift factors, so it has to be read even by a caller that wants the
  // names alone.
  for (TrackConfiguration& config : configs) {
    worldFile.ReadBytes(config.name, 16);
    // The 16 bytes in the file need not end in a zero; the seventeenth is the terminator.
    config.name[16] = 0;
    if (!config.path.Read(pathFile, version)) return false;
    config.shiftFactorA = worldFile.ReadShort();
    config.shiftFactorB = worldFile.ReadShort();
  }
  return true;
}

}  // namespace

// The text belongs to the stage about to run: it is set as the previous stage ends, before the
// call that does the work.
void TrackWorld::NextStage(int stage, const char* key) {
  SetLoadingText(WorldText(key));
  loadStage = stage;
}

// Marks the load as failed and closes the files, but frees nothing. The next LoadStep sees
// loadFailed, frees the contents and returns WORLD_LOAD_FAILED, so a caller just has to stop
// working after this.
void TrackWorld::FailLoad(const char* what) {
  loadFailed = 1;
  worldFile.Close();
  lightingFile.Close();
  char line[96];
  snprintf(line, sizeof line, "WLD : BAD FILE : %s", what);
  WorldShowErrorMessage(line);
}

// Reads the front part of a world file through local files, without touching a loaded world. The
// reads must keep the same order as in ReadConfigurations. Any failure returns 0 with names left
// as they were, since they are copied only after the records have been read and checked.
int ReadWorldConfigurationNames(const char* worldName, char names[MAX_CONFIGURATIONS][17]) {
  char world[16];
  snprintf(world, sizeof world, "%s", worldName ? worldName : "");
  CleanOutsideName(world);
  char path[64];
  snprintf(path, sizeof path, "data\\wld\\%s.wld", world);
  DataFile file, lighting;
  int headerByte = 0, version = 0;
  if (!file.Open(nullptr, path, "KWWORL", &headerByte, &version, WORLD_FILE_VERSION)) return 0;
  if (version < WORLD_FILE_OLDEST) return 0;
  file.RefuseNonFiniteFloats();
  // Skips the values that ReadConfigurations keeps as materialValues, to reach the count.
  for (int i = 0; i < 12; ++i) file.ReadFloat();
  const int count = file.ReadShort();
  const int separateLighting = file.ReadShort();
  // The caller's array has MAX_CONFIGURATIONS rows, so a larger count must not get through.
  if (file.Overrun() || count < 0 || count > MAX_CONFIGURATIONS) return 0;
  if (separateLighting) {
    // The lighting file is the track's: its two-letter code.
    const char code[3] = {static_cast<char>(toupper(static_cast<unsigned char>(world[0]))),
                          world[0] ? static_cast<char>(toupper(static_cast<unsigned char>(world[1]))) : '\0', 0};
    // Only the first two letters count: worlds named "dq" and "dq_x" both use DQ.lgh.
    snprintf(path, sizeof path, "data\\wld\\%s.lgh", code);
    int lightingVersion = 0;
    if (!lighting.Open(nullptr, path, "KWLGHT", &headerByte, &lightingVersion, WORLD_FILE_VERSION)) return 0;
    lighting.RefuseNonFiniteFloats();
  }
  DataFile& pathFile = lighting.IsOpen() ? lighting : file;
  std::vector<TrackConfiguration> configs(static_cast<size_t>(count));
  if (!ReadConfigurationRecords(file, pathFile, version, configs)) return 0;
  if (file.Overrun() || pathFile.Overrun()) return 0;
  // 17 bytes include the terminator set while reading.
  for (int i = 0; i < count; ++i) memcpy(names[i], configs[static_cast<size_t>(i)].name, 17);
  return count;
}

// Stage 1: reads the configurations, then settles which one is driven, in which direction, and
// whether the AI gets its path. A false return means that loadFailed is set and the message shown.
bool TrackWorld::ReadConfigurations() {
  for (int i = 0; i < 12; ++i) materialValues[i] = worldFile.ReadFloat();
  // The file supplies 12 values; the last five copy the first.
  for (int i = 12; i < 17; ++i) materialValues[i] = materialValues[0];
  int count = worldFile.ReadShort();
  int separateLighting = worldFile.ReadShort();
  // Tested before the count is judged, so that a short file is reported as such and not as a bad
  // count.
  if (worldFile.Overrun()) {
    FailLoad("file ends early");
    return false;
  }
  if (count < 0 || count > MAX_CONFIGURATIONS) {
    configCount = 0;
    FailLoad("configuration count");
    return false;
  }
  if (separateLighting) {
    char path[64];
    snprintf(path, sizeof path, "data\\wld\\%s.lgh", trackCode);
    int headerByte = 0, version = 0;
    if (!lightingFile.Open(nullptr, path, "KWLGHT", &headerByte, &version, WORLD_FILE_VERSION)) {
      // Does the work of FailLoad by hand because this failure has a message of its own.
      loadFailed = 1;
      worldFile.Close();
      WorldShowErrorMessage("WLD : MISSING FILE");
      return false;
    }
    lightingFile.RefuseNonFiniteFloats();
  }
  DataFile& pathFile = lightingFile.IsOpen() ? lightingFile : worldFile;
  configs.resize(static_cast<size_t>(count));
  configCount = count;
  if (!ReadConfigurationRecords(worldFile, pathFile, fileVersion, configs)) {
    FailLoad("driving path");
    return false;
  }
  if (worldFile.Overrun() || pathFile.Overrun()) {
    FailLoad("file ends early");
    return false;
  }
  // The index counts from 1. With three configurations, 0 becomes 1 and 5 becomes 3. With none it
  // ends at 0, which is why the code below tests for an index above 0 before it subtracts 1.
  if (configIndex <= 0) configIndex = 1;
  if (configIndex > configCount) configIndex = configCount;
  int wantReversed = reversed;
  // The path has just been read in its forward direction, so the flag starts at 0. A reverse
  // request for a path without PATH_REVERSIBLE is dropped and the track loads forward.
  reversed = 0;
  if (wantReversed && configIndex > 0 && (configs[static_cast<size_t>(configIndex - 1)].path.pathFlags & PATH_REVERSIBLE)) {
    ReverseConfiguration();
  }
  if (configIndex > 0) {
    TrackPath& path = configs[static_cast<size_t>(configIndex - 1)].path;
    const int32_t aiFlags = PATH_DRIVING | PATH_CLOSED;
    // Both flags must be set, so comparing the masked value with the mask is needed; a test for
    // non-zero would accept either one.
    if (path.HasNodes() && (path.pathFlags & aiFlags) == aiFlags) {
      // Points into configs, so that vector must not be resized while aiPath is in use. The
      // knowledge is loaded after any reversal, when the direction is settled.
      aiPath = &path;
      WorldLoadPathKnowledge(*this);
    }
  }
  return true;
}

// Stage 3: two light ratios, then the models. The count is checked against the smallest possible
// record before the list is sized; a model that turns out longer is left to its own Read to check.
bool TrackWorld::ReadModels() {
  lightRatioA = worldFile.ReadFloat();
  lightRatioB = worldFile.ReadFloat();
  int32_t count = worldFile.ReadInt();
  if (!CountFits(worldFile, count, MAX_MODELS, MODEL_RECORD_MIN)) {
    FailLoad("model count");
    return false;
  }
  models.resize(static_cast<size_t>(count));
  modelCount = count;
  for (WorldModel& model : models) {
    if (!model.Read(worldFile, fileVersion)) {
      FailLoad("model");
      return false;
    }
  }
  return true;
}

// Stage 4: reads the light schemes and also the object count that follows them, which sets up the
// object loop of stage 5.
bool TrackWorld::ReadLightSchemes() {
  // This value is not used, but must be read to reach the count.
  worldFile.ReadInt();
  int32_t count = worldFile.ReadInt();
  if (!CountFits(worldFile, count, MAX_LIGHT_SCHEMES, LIGHT_SCHEME_RECORD_BYTES)) {
    FailLoad("light scheme count");
    return false;
  }
  lightSchemes.resize(static_cast<size_t>(count));
  lightSchemeCount = count;
  for (LightScheme& scheme : lightSchemes) scheme.Read(worldFile, fileVersion);
  // Clamps to the last scheme: index 4 of 3 schemes becomes 2. With no schemes the second line
  // gives -1 and the third brings it back to 0.
  if (lightSchemeIndex < 0) lightSchemeIndex = 0;
  if (lightSchemeIndex > lightSchemeCount - 1) lightSchemeIndex = lightSchemeCount - 1;
  if (lightSchemeIndex < 0) lightSchemeIndex = 0;
  int32_t objects = worldFile.ReadInt();
  if (!CountFits(worldFile, objects, MAX_WORLD_OBJECTS, OBJECT_RECORD_MIN)) {
    FailLoad("object count");
    return false;
  }
  objectCount = 0;
  stagePosition = 0;
  // stagePosition runs from 0 to this number over several calls, and objectCount follows it.
  pendingObjects = objects;
  return true;
}

// Runs once the last object is read, because these records come straight after the objects in the
// file.
bool TrackWorld::ReadRegionsAndLights() {
  int32_t points = worldFile.ReadInt();
  // A point is two 4-byte integers.
  if (!CountFits(worldFile, points, MAX_REGION_POINTS, 8)) {
    FailLoad("region point count");
    return false;
  }
  regionPointCount = points;
  for (int i = 0; i < points; ++i) {
    regionPoints[i].x = worldFile.ReadInt();
    regionPoints[i].y = worldFile.ReadInt();
  }
  int32_t triangles = worldFile.ReadInt();
  // 20 bytes a triangle: three point indices, the region id and the height, four bytes each.
  if (!CountFits(worldFile, triangles, MAX_REGION_TRIANGLES, 20)) {
    FailLoad("region triangle count");
    return false;
  }
  regionTriangleCount = triangles;
  for (int i = 0; i < triangles; ++i) {
    RegionTriangle& t = regionTriangles[i];
    for (int32_t& p : t.points) {
      p = worldFile.ReadInt();
      // The indices address regionPoints, so one outside the points just read is refused. The
      // count is set to 0 first, so a half-read list cannot be used.
      if (p < 0 || p >= points) {
        regionTriangleCount = 0;
        FailLoad("region triangle point");
        return false;
      }
    }
    t.regionId = worldFile.ReadInt();
    t.baseHeight = worldFile.ReadFloat();
  }
  for (StartLight& light : startLights) {
    ReadColour(light.onColour, worldFile);
    // Bit 0 is set whatever the file holds.
    light.onColour.flags |= 1;
  }
  // Two integers are passed over to reach the crowd density. The delay and interval of the start
  // lights come from constants.
  worldFile.ReadInt();
  worldFile.ReadInt();
  startLightDelay = START_LIGHT_DELAY_MS;
  startLightInterval = START_LIGHT_INTERVAL_MS;
  crowdDensity = worldFile.ReadFloat();
  if (worldFile.Overrun()) {
    FailLoad("file ends early");
    return false;
  }
  return true;
}

// Reads one record per mesh object and scheme, from the lighting file if the world has one. The
// records are ordered by scheme first: with meshes A and B and two schemes the file holds A0, B0,
// A1, B1, so the scheme loop must stay the outer one.
bool TrackWorld::ReadLightingLists() {
  DataFile& file = lightingFile.IsOpen() ? lightingFile : worldFile;
  // Every mesh object has a record per scheme: the file must hold that many
  // before room is made for them, or a short file of many objects and
  // schemes would ask for far more memory than its own size.
  uint64_t meshes = 0;
  for (int i = 0; i < objectCount; ++i) meshes += objects[i]->IsMesh() ? 1 : 0;
  if (meshes * static_cast<uint64_t>(lightSchemeCount) * SCHEME_LIGHTING_MIN_BYTES > file.Remaining()) {
    FailLoad("lighting lists");
    return false;
  }
  // Room for the schemes of each mesh is made beforehand, since the reading below returns to every
  // mesh once per scheme.
  for (int i = 0; i < objectCount; ++i) {
    if (objects[i]->IsMesh()) static_cast<MeshWorldObject*>(objects[i])->AllocateSchemeLighting(lightSchemeCount);
  }
  for (int s = 0; s < lightSchemeCount; ++s) {
    for (int i = 0; i < objectCount; ++i) {
      if (!objects[i]->IsMesh()) continue;
      if (!static_cast<MeshWorldObject*>(objects[i])->schemeLighting[static_cast<size_t>(s)].Read(file)) {
        FailLoad("lighting lists");
        return false;
      }
    }
  }
  if (file.Overrun()) {
    FailLoad("file ends early");
    return false;
  }
  return true;
}

// Turns the indices read from the file into pointers and checks the remaining ones against the
// lists they address. This has to wait until the objects are all loaded, as an index may name an
// object that comes later in the file. The first bad index fails the load.
bool TrackWorld::LinkObjects() {
  // Gives null for an index out of range or an object of another type, so the callers need to test
  // just the pointer, and the cast is valid.
  auto profileAt = [this](int32_t index) -> AttachPointObject* {
    if (index < 0 || index >= objectCount || objects[index]->GetType() != WOT_ATTACH_POINT) return nullptr;
    return static_cast<AttachPointObject*>(objects[index]);
  };
  const int materialCount = materials.Count();
  for (int i = 0; i < objectCount; ++i) {
    WorldObject* o = objects[i];
    switch (o->GetType()) {
      case WOT_CURVE_SURFACE: {
        CurveSurfaceObject* piece = static_cast<CurveSurfaceObject*>(o);
        piece->profileA = profileAt(piece->profileIndexA);
        piece->profileB = profileAt(piece->profileIndexB);
        // Both profiles must exist before the curves are checked, because the curve limits are the
        // profiles' point counts.
        if (!piece->profileA || !piece->profileB) {
          FailLoad("surface profile");
          return false;
        }
        for (const SurfaceCurve& c : piece->curves) {
          // indexA counts the points of profile A and indexB those of profile B; the two may
          // differ in length.
          if (c.indexA < 0 || c.indexA >= piece->profileA->PointCount() || c.indexB < 0 ||
              c.indexB >= piece->profileB->PointCount()) {
            FailLoad("surface curve point");
            return false;
          }
        }
        for (const SurfaceStrip& s : piece->strips) {
          if (s.material >= materialCount) {
            FailLoad("surface material");
            return false;
          }
        }
        break;
      }
      case WOT_ATTACH_POINT: {
        AttachPointObject* profile = static_cast<AttachPointObject*>(o);
        // A profile without panels passes whatever its material number.
        if (profile->material >= materialCount && !profile->panels.empty()) {
          FailLoad("profile material");
          return false;
        }
        // Only a spanning profile refers to two others, and it needs both.
        if (profile->IsSpanning()) {
          profile->sourceProfileA = profileAt(profile->sourceA);
          profile->sourceProfileB = profileAt(profile->sourceB);
          if (!profile->sourceProfileA || !profile->sourceProfileB) {
            FailLoad("profile source");
            return false;
          }
        }
        break;
      }
      case WOT_FLAG:
        if (static_cast<FlagObject*>(o)->materialIndex >= materialCount) {
          FailLoad("flag material");
          return false;
        }
        break;
      case WOT_LAYOUT: {
        int model = static_cast<LayoutObject*>(o)->modelIndex;
        // -1 is accepted beside the real indices: with 10 models, -1 to 9 pass.
        if (model < -1 || model >= modelCount) {
          FailLoad("layout model");
          return false;
        }
        break;
      }
      case WOT_MODEL: {
        int32_t model = static_cast<ModelInstanceObject*>(o)->modelIndex;
        if (model < -1 || model >= modelCount) {
          FailLoad("placed model");
          return false;
        }
        break;
      }
      default:
        break;
    }
  }
  for (const WorldModel& model : models) {
    // Models without a shape have no strips to check.
    if (!model.shape) continue;
    for (const SurfaceStrip& s : model.shape->strips) {
      if (s.material >= materialCount) {
        FailLoad("shape material");
        return false;
      }
    }
  }
  return CheckDrawnObjects();
}

// Runs one stage, or a slice of a long one, and is called again until it returns something other
// than WORLD_LOAD_MORE. A stage that fails also returns WORLD_LOAD_MORE; the branch at the top
// cleans up and reports the failure on the following call.
int TrackWorld::LoadStep() {
  if (loadFailed) {
    FreeContents();
    worldFile.Close();
    lightingFile.Close();
    loadStage = 0;
    return WORLD_LOAD_FAILED;
  }
  // The long loops test this before each item, so WorldLoadBudget must be above 0, or stages 5 and
  // 15 would make no progress.
  const uint32_t deadline = timeGetTime() + static_cast<uint32_t>(WorldLoadBudget);
  switch (loadStage) {
    case 1:
      if (!ReadConfigurations()) return WORLD_LOAD_MORE;
      NextStage(2, "3a_prgcolrs");
      return WORLD_LOAD_MORE;
    case 2:
      materialHeader = worldFile.ReadInt();
      if (!materials.Read(worldFile, fileVersion)) {
        FailLoad("materials");
        return WORLD_LOAD_MORE;
      }
      NextStage(3, "3a_prgdupli");
      return WORLD_LOAD_MORE;
    case 3:
      if (!ReadModels()) return WORLD_LOAD_MORE;
      NextStage(4, "3a_prglgtsc");
      return WORLD_LOAD_MORE;
    case 4:
      if (!ReadLightSchemes()) return WORLD_LOAD_MORE;
      NextStage(5, "3a_prgrdobs");
      return WORLD_LOAD_MORE;
    case 5: {
      // Raised just around the creation of objects and lowered on both ways out of the loop.
      ReadingWorldObjects = 1;
      while (BeforeDeadline(deadline) && stagePosition < pendingObjects) {
        int badType = 0;
        WorldObject* object = WorldObject::Create(worldFile, fileVersion, &badType);
        if (!object) {
          ReadingWorldObjects = 0;
          char what[48];
          // A badType other than 0 names the type in the message; otherwise the object's number is
          // given.
          if (badType) {
            snprintf(what, sizeof what, "object type %d", badType & 255);
          } else {
            snprintf(what, sizeof what, "object %d", stagePosition);
          }
          FailLoad(what);
          return WORLD_LOAD_MORE;
        }
        objects[stagePosition++] = object;
        // Kept in step so that after a failure or between calls the count covers exactly the slots
        // filled.
        objectCount = stagePosition;
      }
      ReadingWorldObjects = 0;
      // Time ran out: the stage stays 5 and the next call goes on at stagePosition.
      if (stagePosition < pendingObjects) return WORLD_LOAD_MORE;
      if (!ReadRegionsAndLights()) return WORLD_LOAD_MORE;
      NextStage(6, "3a_prglgtin");
      return WORLD_LOAD_MORE;
    }
    case 6:
      if (!ReadLightingLists()) return WORLD_LOAD_MORE;
      // The lighting lists are the last data read, so both files can close before linking, which
      // works on what is in memory.
      worldFile.Close();
      lightingFile.Close();
      if (!LinkObjects()) return WORLD_LOAD_MORE;
      stagePosition = 0;
      NextStage(7, "3a_prgbmptx");
      return WORLD_LOAD_MORE;
    case 7:
      BuildBumpTexture();
      NextStage(8, "3a_prginicl");
      return WORLD_LOAD_MORE;
    case 8:
      ResetStartLights();
      materials.InitColours();
      NextStage(9, "3a_prgchpts");
      return WORLD_LOAD_MORE;
    case 9:
      FindHighestCheckpoint();
      NextStage(10, "3a_prgextra");
      return WORLD_LOAD_MORE;
    case 10:
      BuildObjects(true);
      NextStage(11, "3a_prgstobs");
      return WORLD_LOAD_MORE;
    case 11:
      CollectStartObjects();
      NextStage(12, "3a_prgmapsq");
      return WORLD_LOAD_MORE;
    case 12:
      BuildObjectGrid();
      NextStage(13, "3a_prgpthin");
      return WORLD_LOAD_MORE;
    case 13:
      ResetForRace();
      LoadSkyMaterials();
      // Average colours are loaded only with custom textures. Both ways set stagePosition to 0,
      // because stage 15 counts materials with it.
      if (CustomTextures) {
        NextStage(14, "3a_prgavcol");
      } else {
        stagePosition = 0;
        NextStage(15, "3a_prgldtex");
      }
      return WORLD_LOAD_MORE;
    case 14:
      materials.LoadAverageColours();
      stagePosition = 0;
      NextStage(15, "3a_prgldtex");
      return WORLD_LOAD_MORE;
    case 15:
      while (BeforeDeadline(deadline) && stagePosition < materials.Count()) {
        materials.entries[static_cast<size_t>(stagePosition)].LoadTexture();
        ++stagePosition;
      }
      // With no materials this is passed at once.
      if (stagePosition < materials.Count()) return WORLD_LOAD_MORE;
      stagePosition = 0;
      NextStage(16, "3a_prgpthad");
      return WORLD_LOAD_MORE;
    case 16:
      if (currentPath) currentPath->IndexCheckpoints();
      if (graphicsWanted) {
        // Sets loadStage to 17 itself, so no NextStage follows. Without graphics the load ends
        // here.
        StartGraphicsLoad(graphicsOption);
        return WORLD_LOAD_MORE;
      }
      NextStage(0, "3a_fnshload");
      return WORLD_LOAD_DONE;
    case 17:
      BuildGraphics();
      // BuildGraphics puts the sub-state back to 0 when it is through; until then the stage
      // repeats.
      if (graphicsSubState != 0) return WORLD_LOAD_MORE;
      NextStage(0, "3a_fnshload");
      return WORLD_LOAD_DONE;
    // Stage 0 is where a finished load rests, so a further call reports done again.
    default:
      NextStage(0, "3a_fnshload");
      return WORLD_LOAD_DONE;
  }
}

}  // namespace qov
