// The one loaded track: its configurations with their driving paths, light
// schemes, models, materials, world objects and region triangles, read in
// stages from the world file and its lighting file.
#pragma once
#include <cstdint>
#include <vector>

#include "core/data_file.h"
#include "world/track_path.h"
#include "world/world_colour.h"
#include "world/world_material.h"
#include "world/world_model.h"
#include "world/world.h"
#include "world/world_object.h"

namespace qov {

struct Material;
class StartGridObject;
class AreaObject;

constexpr int MAX_WORLD_OBJECTS = 16384;
constexpr int MAX_REGION_POINTS = 256;
constexpr int MAX_REGION_TRIANGLES = 256;
constexpr int MAX_CONFIGURATIONS = 15;
constexpr int MAX_LAYOUT_OBJECTS = 512;
constexpr int MAX_START_PLACES = 32;
constexpr int MAX_START_LIGHT_OBJECTS = 16;
constexpr int MAX_AREAS = 8;

// World file versions read; older ones are obsolete.
constexpr int WORLD_FILE_VERSION = 250;
constexpr int WORLD_FILE_OLDEST = 249;

constexpr int32_t START_LIGHT_DELAY_MS = 3000;
constexpr int32_t START_LIGHT_INTERVAL_MS = 1000;

// TrackWorld::LoadStep answers.
enum WorldLoadResult { WORLD_LOAD_FAILED = -1, WORLD_LOAD_MORE = 0, WORLD_LOAD_DONE = 1 };

struct TrackConfiguration {
  char name[17] = {};  // 16 characters in the file, kept terminated
  TrackPath path;
  int32_t shiftFactorA = 24;  // their product: pixels the lightmaps turn when reversed
  int32_t shiftFactorB = 6;
};

struct RegionPoint {
  int32_t x = 0, y = 0;  // 16.16
};

struct RegionTriangle {
  int32_t points[3] = {0, 0, 0};  // region point indices
  int32_t regionId = 0;
  float baseHeight = 0;           // m
};

struct StartLight {
  Colour onColour;
  Colour offColour;
  Colour* targets[4] = {};  // material colours the light sets
  int32_t targetCount = 0;
};

class TrackWorld {
 public:
  TrackWorld();
  ~TrackWorld();
  TrackWorld(const TrackWorld&) = delete;
  TrackWorld& operator=(const TrackWorld&) = delete;

  // Frees everything read from the files.
  void FreeContents();
  // Opens "data\wld\<config code>.wld" and makes this world current; 0
  // with a message when the track is unknown, missing or obsolete.
  int Open(const char* configCode, const char* code, int wantGraphics, int option, int config, int reverse,
           int lightScheme);
  void BeginLoad();
  // One stage per call: WORLD_LOAD_MORE while work remains, WORLD_LOAD_DONE
  // when finished, WORLD_LOAD_FAILED when the files were unusable (the
  // contents are then freed and the files closed).
  int LoadStep();
  bool IsLoading() const { return loadStage >= 1 && loadStage <= 16; }
  bool LoadFailed() const { return loadFailed != 0; }
  int SetLoadingText(const char* text);

  // The selected configuration, or null.
  const TrackConfiguration* GetConfig() const;
  // Its name, or "unknown".
  const char* GetConfigName() const;
  // The current scheme, or an empty one named "unknown".
  const LightScheme& GetLightScheme() const;
  int GetCheckpointCount() const;
  bool HasLowRoadShare() const;

  // Derived lists (rebuilt after loading and when the configuration
  // changes).
  void SetCurrentPaths();
  void ReverseConfiguration();
  void FindHighestCheckpoint();
  void BuildObjects(bool all);
  void ResetStartLights();
  void CollectStartObjects();
  void BuildObjectGrid();
  void BuildBumpTexture();
  void ResetForRace();
  void LoadSkyMaterials();
  void StartGraphicsLoad(int option);
  void BuildGraphics();
  // A new object (index n) is seen from every lateral slot of every
  // visibility table in use.
  void AddObjectToPaths(int n);

  // Sets `camera` from track camera object n for a target; false when n is
  // not a track camera.
  bool ViewFromCamera(const FixedVector& target, int n, float& zoom, int& aimed, TrackCameraView& camera) const;

  int32_t loadStage = 0;      // 0 idle or finished, 1-16 reading, 17 graphics build
  int32_t stagePosition = 0;  // progress inside a stage
  int32_t fileVersion = 0;    // of the world file
  int32_t graphicsWanted = 0;
  int32_t graphicsOption = 0;
  DataFile worldFile;
  DataFile lightingFile;
  char loadingText[64] = {};
  char trackCode[4] = {};     // two letters, zero-terminated; names the lighting file
  int32_t loadFailed = 0;
  int32_t graphicsSubState = 0;
  float gravity = -9.81f;
  int32_t configIndex = 1;    // 1-based; 0 none
  int32_t reversed = 0;
  int32_t configCount = 0;
  std::vector<TrackConfiguration> configs;
  int32_t materialHeader = 0;
  WorldMaterialList materials;
  int32_t highestCheckpoint = 0;
  float crowdDensity = 0.5f;
  Material* skyMaterial = nullptr;
  Material* skyMaterialAlt = nullptr;
  Material* reflectionMaterial = nullptr;
  float lightRatioA = 0, lightRatioB = 0;
  StartGridObject* startGrid = nullptr;
  int32_t startPositionCount = 0;
  WorldObject* startPositions[MAX_START_PLACES] = {};
  int32_t pitPlaceCount = 0;
  WorldObject* pitPlaces[MAX_START_PLACES] = {};
  int32_t lightSchemeIndex = 0;
  int32_t lightSchemeCount = 0;
  std::vector<LightScheme> lightSchemes;
  StartLight startLights[4];
  int32_t startLightModel = -1;
  int32_t startLightDelay = START_LIGHT_DELAY_MS;
  int32_t startLightInterval = START_LIGHT_INTERVAL_MS;
  int32_t areaCount = 0;
  AreaObject* areas[MAX_AREAS] = {};
  TrackPath* currentPath = nullptr;
  TrackPath* pathWithNodes = nullptr;
  TrackPath* aiPath = nullptr;
  TrackPath* drivingPath = nullptr;
  int32_t regionPointCount = 0, regionTriangleCount = 0;
  RegionPoint regionPoints[MAX_REGION_POINTS];
  RegionTriangle regionTriangles[MAX_REGION_TRIANGLES];
  int32_t layoutObjectCount = 0;  // the last objects of the list belong to the user's layout
  int32_t objectCount = 0;
  WorldObject* objects[MAX_WORLD_OBJECTS] = {};
  int32_t modelCount = 0;
  std::vector<WorldModel> models;
  float materialValues[17] = {};  // 0-11 from the file, 12-16 copies of 0
  int32_t bumpSeed = 30168, bumpCount = 32, bumpRadius = 48;

 private:
  int32_t pendingObjects = 0;  // object records still to be read in stage 5
  // Marks the load failed, closes the files and reports what was wrong.
  void FailLoad(const char* what);
  bool ReadConfigurations();
  bool ReadModels();
  bool ReadLightSchemes();
  bool ReadRegionsAndLights();
  bool ReadLightingLists();
  bool LinkObjects();
  void NextStage(int stage, const char* key);
};

}  // namespace qov
