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
class MeshGroup;
class MeshWorldObject;
class StartGridObject;
class AreaObject;
class PathFollower;
class ModelNode;
class LayoutObject;

constexpr int MAX_WORLD_OBJECTS = 16384;
constexpr int MAX_REGION_POINTS = 256;
constexpr int MAX_REGION_TRIANGLES = 256;
constexpr int MAX_CONFIGURATIONS = 15;
constexpr int MAX_LAYOUT_OBJECTS = 512;
constexpr int MAX_START_PLACES = 32;
constexpr int MAX_START_LIGHT_OBJECTS = 16;
constexpr int MAX_AREAS = 8;
constexpr int MAX_WORLD_MESH_GROUPS = 512;
// What one merged group takes at most.
constexpr int MESH_GROUP_MAX_OBJECTS = 128;
constexpr int MESH_GROUP_MAX_ELEMENTS = 0x6000;
constexpr int PRELOAD_TEXTURE_NAMES = 256;
constexpr int PRELOAD_NAME_LENGTH = 32;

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

constexpr int START_LIGHT_TARGETS = 4;

struct StartLight {
  Colour offColour;
  Colour onColour;          // flags bit 0 set
  Colour* targets[START_LIGHT_TARGETS] = {};  // model colours that show the light; null none
  int32_t targetCount = 0;
};

// startLightModel values besides a model index.
constexpr int32_t START_LIGHTS_NONE = -1;
constexpr int32_t START_LIGHTS_CONFLICT = -2;  // two models or more than 16 objects
// startLightState after the green light.
constexpr int32_t START_LIGHTS_GREEN = 4;

constexpr int GRID_CELLS = 16;  // per side of the object grid
constexpr int32_t GRID_MIN_CELL = 10 * 65536;

struct GridCell {
  uint16_t areaObjectCount = 0;
  uint16_t radiusObjectCount = 0;
  WorldObject** areaObjects = nullptr;    // into gridStorage: boxes in the track area that meet the cell
  WorldObject** radiusObjects = nullptr;  // into gridStorage: collision cylinders that meet the cell
};

// One entry of a body grid cell's list; free while its object is null.
struct BodyGridNode {
  BodyGridNode* next = nullptr;
  LayoutObject* object = nullptr;
};

// The strongest base wind the draw makes (m/s): high wind adds 8 to up to 8.
constexpr float WIND_STRENGTH_LIMIT = 16.0f;
// A base wind the draw could have made: strength finite in [0, 16] m/s,
// heading finite in [-pi, pi]. Any other would drive the cars with a wind
// no race has (or with none at all: the square root of a negative one).
bool WindInRange(float strength, float heading);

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
  // Configuration n (clamped to 1..configCount) driven forwards or, when
  // its path allows, reversed; the lists and the grid are rebuilt.
  void SelectConfiguration(int n, int reverse);
  void SetCurrentPaths();
  void ReverseConfiguration();
  void FindHighestCheckpoint();
  void BuildObjects(bool all);
  void ResetStartLights();
  void RebuildObjectLists(bool all);
  void CollectStartObjects();
  void AddStartObject(WorldObject* object);
  void BuildObjectGrid();
  void BuildBumpTexture();

  // Start places: at most 24, at least 1.
  int GetStartPlaceCount() const;
  // Place n (0-based) of the grid, the start positions or the layout's
  // start; `trackPosition`, when given, receives the track's own place.
  void GetStartPosition(FixedVector& position, float& heading, int n, bool ignoreLayout,
                        FixedVector* trackPosition) const;
  // Pit place n; with a follower (a car's) on a driving path, the car is
  // turned out of its box towards the lane.
  void GetPitPosition(FixedVector& position, float& heading, int n, PathFollower* follower) const;
  // The area under a point (16.16), or null.
  AreaObject* FindAreaAt(int32_t px, int32_t py) const;
  // The smallest speed limit of the areas, 255 without areas.
  int GetLowestAreaLimit() const;
  // The region id of the highest region triangle under the point, or -1.
  int FindRegionAt(const FixedVector& point) const;
  // The object grid cells (columns x0..x1, rows y0..y1) that a circle
  // covers; false when it lies wholly outside the grid.
  bool GetCellRange(int& x0, int& x1, int& y0, int& y1, int32_t px, int32_t py, int32_t radius) const;
  // The cell of a point, or null outside the grid.
  const GridCell* CellAt(int32_t px, int32_t py) const;

  // The race step: wind and start lights.
  void ResetForRace();
  // A base wind drawn from WorldRandom: strength (m/s) within
  // [0, WIND_STRENGTH_LIMIT), heading (rad) within [-pi, pi).
  void RandomWind(float& strength, float& heading);
  // Takes a base wind; false (the wind as it was) for one the wind draw
  // cannot make (WindInRange), such as a host's packet may carry.
  bool SetWind(float strength, float heading);
  void Step();
  void SetStartLight(int n, bool on);
  void StartLightsOff();
  void ClearStartLightTargets();
  void RefreshStartLights();
  void EndStartLights();
  void SignalStart();
  // Lighting and drawing.
  void ApplyLightScheme(int makeTexture);
  void LoadSkyMaterials();
  void LoadReflectionTexture();
  // The sky and material textures again after a device change.
  void RestoreLighting();
  void BuildFigures();
  void FreeFigures();
  // Every lit mesh and placed model mesh (built again when drawn).
  void ReleaseMeshes();
  void FreeModelRenderables();
  // The objects of the selected configuration for the current camera:
  // every one (table null) or those whose byte in `table` has `bit`; then
  // the mesh groups, the sorted transparent objects, the rubber and the
  // skid marks of the nodes first .. last.
  void Draw(const uint8_t* table, int bit, int shadowArgument, int firstNode, int lastNode);
  // Into the render sort tree; not drawn this frame when it is full.
  void AddSortedMesh(MeshWorldObject* object, int32_t key);
  void AddSortedCar(void* car, int32_t key);
  void StartGraphicsLoad(int option);
  void BuildGraphics();
  void BuildMeshGroup();
  void ClearMeshGroups();
  // A texture name to preload (once, compared without case).
  void AddTextureName(const char* name);
  // A new object (index n) is seen from every lateral slot of every
  // visibility table in use.
  void AddObjectToPaths(int n);
  // Object n leaves every visibility list; objects a and b swap their
  // numbers in them.
  void RemoveObjectFromPaths(int n);
  void RenumberObjectInPaths(int a, int b);
  // Removes object n; the last object moves into its slot. Answers 1.
  int RemoveObject(int n);
  // Removes the user's layout objects.
  void ClearLayout();

  // Layout bodies and the body grid: the bodies of the selected
  // configuration's layout objects that can be knocked, filed in the cells
  // their circles cover while they rest (run modes 0 and 1 only).
  void BuildLayoutBodies();
  void ReleaseLayoutBodies();
  // Release, build, and the physics world rebuilt round the race's cars.
  void RebuildLayoutBodies();
  // The cells under the object's body circle; false without a body or
  // wholly outside the grid.
  bool BodyCellRange(const LayoutObject& object, int& x0, int& x1, int& y0, int& y1) const;
  void AddBodyToGrid(LayoutObject* object);
  void RemoveBodyFromGrid(LayoutObject* object);
  void AddToCell(int column, int row, LayoutObject* object);
  void RemoveFromCell(int column, int row, LayoutObject* object);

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
  uint8_t pathKnowledgeChanged = 0;  // a car completed a lap: the AI path knowledge is saved at the session end
  float crowdDensity = 0.5f;
  Material* skyMaterial = nullptr;
  // The sky dome (m); 0: from the far distance of the view.
  float skyRadius = 0, skyHeight = 0;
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

  // Derived lists of the selected configuration and direction.
  int32_t trackExtent[4] = {};      // 16.16 centre x, centre y, 0, largest box coordinate
  int32_t startLightObjectCount = 0;
  WorldObject* startLightObjects[MAX_START_LIGHT_OBJECTS] = {};
  int32_t areaCentre[2] = {};       // 16.16 mean of the areas' positions
  float areaRadiusSq = 0;           // m^2 of the circle about areaCentre that holds every area
  int32_t gridOrigin[2] = {};       // 16.16
  int32_t gridEnd[2] = {};          // 16.16
  int32_t cellWidth = GRID_MIN_CELL, cellHeight = GRID_MIN_CELL;  // 16.16
  GridCell gridCells[GRID_CELLS * GRID_CELLS];  // cell (column c, row r) is c + 16 r
  std::vector<WorldObject*> gridStorage;
  int32_t layoutBodyCount = 0;
  std::vector<LayoutObject*> layoutBodies;        // objects with a body in the grid; the objects are in `objects`
  BodyGridNode* bodyGrid[GRID_CELLS * GRID_CELLS] = {};  // cell (column c, row r) is c + 16 r; null empty
  int32_t nextFreeNode = 0;                       // where the search for a free node starts
  int32_t nodePoolSize = 0;
  std::vector<BodyGridNode> nodePool;
  int32_t bumpSeed = 30168, bumpCount = 32, bumpRadius = 48;
  int8_t bumpTexture[256 * 256] = {};  // row by row
  int8_t bumpProfile[256] = {};        // 0-64

  // Race state of the start lights and the wind.
  uint32_t startLightClock = 0;   // ms since the race start
  uint32_t nextLightTime = 0;     // clock value of the next switch
  int32_t startLightState = 0;    // 0-3 counting, 4 green shown
  float windBaseHeading = 0;      // rad
  float windHeading = 0;          // rad
  float windHeadingRate = 0;      // rad/s
  float windBaseStrength = 0;     // m/s
  float windStrengthRoot = 0;
  float windStrength = 0;         // m/s
  float windStrengthRate = 0;     // m/s per s
  float windX = 0, windY = 0;     // m/s in world axes

  // The graphics build: the merged groups of static meshes, and the stage's
  // progress.
  int32_t meshGroupCount = 0;
  MeshGroup* meshGroups[MAX_WORLD_MESH_GROUPS] = {};
  int32_t meshGroupGeneration = -1;  // MeshGroupGeneration the groups were made under
  int32_t graphicsLevel = 0;         // level of detail being merged
  int32_t graphicsPass = 0;          // 0 layout objects, 1 surface pieces, 2 level done
  std::vector<char> preloadNames;    // PRELOAD_TEXTURE_NAMES x PRELOAD_NAME_LENGTH while preloading
  int32_t preloadNameCount = 0;

 private:
  int32_t pendingObjects = 0;  // object records still to be read in stage 5
  // Files an area of the configuration in size order and places its camera
  // point on the path.
  void AddArea(AreaObject* area);
  // The start light colours of a start light model's colour table.
  void FindStartLightColours(ModelNode& node);
  // Marks the load failed, closes the files and reports what was wrong.
  void FailLoad(const char* what);
  bool ReadConfigurations();
  bool ReadModels();
  bool ReadLightSchemes();
  bool ReadRegionsAndLights();
  bool ReadLightingLists();
  bool LinkObjects();
  // The values of the drawn objects that index tables or size their
  // figures; false (the load failed) for one outside them.
  bool CheckDrawnObjects();
  void NextStage(int stage, const char* key);
};

// The names of a world's configurations (data\wld\<world>.wld, its
// paths read past, from the track's lighting file when it keeps them
// there), in order, each ended within its 16 characters; the
// count, 0 when the file cannot be read. Loads nothing and makes nothing
// current.
int ReadWorldConfigurationNames(const char* worldName, char names[MAX_CONFIGURATIONS][17]);

}  // namespace qov
