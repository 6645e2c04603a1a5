/*
 * Builds the sample world that the world tests write, load, link and build, and supplies the
 * helpers that go with it. One function fills a world in memory with plain indices between its
 * objects. From there a test either writes it to data\wld and steps a fresh world through the
 * loader, or turns the indices into pointers and builds the objects in place. The fixture puts the
 * program's globals into a known state around each test, because the current world, run mode and
 * message lines are shared by the whole process. Smaller helpers patch bytes of a written file and
 * add single profiles and surface pieces.
 */
#include "tests/world/world_fixture.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/config.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/world_race_stand_in.h"
#include "tools/content/track_builder.h"
#include "ui/message_lines.h"
#include "world/attach_point.h"
#include "world/crowd_start_grid.h"
#include "world/curve_surface.h"
#include "world/figure_area.h"
#include "world/flag_object.h"
#include "world/layout_object.h"
#include "world/model_instance.h"
#include "world/point_set_shape.h"
#include "world/track_queries.h"
#include "world/tree_object.h"
#include "world/world_links.h"

namespace qov::testing {

// WriteTestWorld spells these two codes out in its file names, so a change here must be made there
// too or LoadWorld will look for other files.
const char* const TEST_CONFIG = "DQ9";
const char* const TEST_TRACK = "DQ";

namespace {

// Clears the whole field first, so the bytes after the terminator are zero and two worlds built
// alike hold the same bytes. A text too long for the field is cut to size - 1 characters.
void SetName(char* field, size_t size, const char* text) {
  memset(field, 0, size);
  snprintf(field, size, "%s", text);
}

// Twelve nodes stand 30 degrees apart on a circle of 50 m radius, starting at the top. Node 3 has
// a = pi/2, which gives the position (50 * 65536, 0, 3000) and the direction (0, -1). Height rises
// by 1000 fixed-point units a node, so no two nodes share a position.
void FillLoop(TrackPath& path) {
  path.pathFlags = PATH_CLOSED | PATH_DRIVING | PATH_REVERSIBLE | PATH_NODE_TABLES | 0x100;
  path.pathBytes[0] = 9;
  path.pathBytes[3] = 4;
  path.nodeCount = 12;
  path.nodes.resize(12);
  for (int i = 0; i < 12; ++i) {
    PathNode& n = path.nodes[static_cast<size_t>(i)];
    double a = i * M_PI / 6;
    n.nodeFlags = static_cast<uint8_t>(i);
    n.position = {static_cast<int32_t>(50 * M * std::sin(a)), static_cast<int32_t>(50 * M * std::cos(a)), i * 1000};
    // Clockwise round the circle.
    n.direction = {static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a)), 0};
    n.leftLimit = -5;
    n.rightLimit = 5;
    n.outerLeft = -10;
    n.outerRight = 10;
    // Differs from the node's place in the vector, so code that confuses the two gives a visibly
    // different number.
    n.nodeIndex = 100 + i;
    for (int b = 0; b < PATH_NODE_TABLE_BYTES; ++b) n.nodeTable[b] = static_cast<uint8_t>(i * 16 + b);
  }
  path.nodes[3].changeLists[0].entries = {{2, 0x0F, 0}};
  path.nodes[7].changeLists[0].entries = {{2, 0x0F, 1}};
  path.nodes[5].changeLists[1].entries = {{4, 0x81, 0}, {5, 0x03, 0}};
  path.nodes[9].changeLists[2].entries = {{6, 0xFF, 0}};
  path.startLists[0].entries = {{2, 0xFF, 0}, {4, 0x01, 0}};
  path.startLists[1].entries = {{5, 0x3C, 0}};
  path.lightmapCount = 2;
  path.lightmaps.resize(2);
  // The pixel list holds width x height entries, here 3 x 2 = 6 and below 2 x 2 = 4; keep them in
  // step when a size changes.
  path.lightmaps[0].width = 3;
  path.lightmaps[0].height = 2;
  path.lightmaps[0].pixels = {1, 2, 3, 4, 5, 6};
  // The last value needs more than 32 bits, so a copy through a narrower type would change it.
  path.lightmaps[0].pixelData = {10, 20, 30, 40, 50, 0x1122334455667788ull};
  path.lightmaps[1].width = 2;
  path.lightmaps[1].height = 2;
  path.lightmaps[1].pixels = {7, 8, 9, 10};
  path.lightmaps[1].pixelData = {1, 2, 3, 4};
}

// Three nodes at x = 0, 20 and 40 m on y = -100 m. The limits test finds the second one in the
// written file by its position, direction and left limit, so new values here need a new pattern
// there.
void FillLine(TrackPath& path) {
  path.pathFlags = 0;
  path.nodeCount = 3;
  path.nodes.resize(3);
  for (int i = 0; i < 3; ++i) {
    PathNode& n = path.nodes[static_cast<size_t>(i)];
    n.position = {i * 20 * M, -100 * M, 0};
    n.direction = {1, 0, 0};
    n.leftLimit = -4;
    n.rightLimit = 3;
    n.outerLeft = -6;
    n.outerRight = 5;
  }
  path.lightmapCount = 2;
  path.lightmaps.resize(2);
}

// Makes a profile of three points at offsets -4, 0 and 4 m and heights 0, 0.25 and 0.5 m; for k =
// 1 the height is 65536 / 4 = 16384. The object is not yet in any world: the caller passes it to
// AddObject.
AttachPointObject* Profile(int32_t x, int32_t y, float heading) {
  AttachPointObject* p = new AttachPointObject(x, y);
  p->heading = heading;
  for (int k = 0; k < 3; ++k) {
    AttachPoint point;
    point.offset = (k - 1) * 4 * M;
    point.height = k * M / 4;
    point.slope = 0.1f * k;
    point.turn = -0.05f * k;
    point.id = static_cast<uint8_t>(k);
    point.bytes[1] = 7;
    p->points.push_back(point);
  }
  return p;
}

}  // namespace

void WorldTest::SetUp() {
  // The program builds them at start-up, before any world loads.
  BuildSineTables();
  CurrentWorld = nullptr;
  // In run mode 0 a material's LoadTexture makes a graphics material, in mode 2 it makes none;
  // tests switch between the two, so the mode is set again for each test.
  SetWorldRunMode(0);
  WorldLoadBudget = 50;
  CustomTextures = 0;
  RubberDark = 0.8f;
  SetWorldRaceLength(0);
  UseWorldProbe(ProbeObjectGrid);
  UseWorldRaceStandIn(nullptr);
  ResetMessageLines();
}

// These globals outlive the test. CurrentWorld in particular may still point at a world that was a
// local of the test body and is gone by now, so it is cleared here.
void WorldTest::TearDown() {
  ResetMessageLines();
  UseWorldProbe(ProbeObjectGrid);
  UseWorldRaceStandIn(nullptr);
  UseClock(SystemClock);
  SetWorldRunMode(0);
  CustomTextures = 0;
  RubberDark = 0.8f;
  CurrentWorld = nullptr;
}

// The lines the world showed are read where the player reads them, on the
// message lines: the history first, then the live lines, oldest first.
std::vector<std::string> WorldTest::Messages() {
  std::vector<std::string> shown;
  for (const MessageLine* table : {MessageLines.history, MessageLines.lines}) {
    for (int i = 0; i < MESSAGE_LINE_COUNT; ++i) {
      // A slot without text is unused and is skipped, so the result can be empty; callers check
      // that before they take back().
      if (table[i].text[0]) shown.emplace_back(table[i].text);
    }
  }
  return shown;
}

// Compares the whole line, so a test must give the full text, prefix included.
bool WorldTest::Shown(const std::string& text) {
  for (const std::string& m : Messages()) {
    if (m == text) return true;
  }
  return false;
}

void WorldTest::ClearMessages() { ResetMessageLines(); }

// The order of the additions is part of the data, since objects, materials and models are named by
// index: the piece finds its profiles at 0 and 1, the flag its material at 2. Add new entries
// after those that are referred to. The limits test also searches the written file for the bytes
// of several values set here, and PatchOnce accepts a pattern only when it occurs exactly once.
void BuildTestWorld(TrackWorld& world) {
  using namespace content;
  // Gives 0.5, 1.0 and so on up to 6.0. The limits test looks for the first value directly behind
  // the file header.
  for (int i = 0; i < 12; ++i) world.materialValues[i] = 0.5f * static_cast<float>(i + 1);
  world.materialHeader = 0x12345;
  world.lightRatioA = 1.5f;
  world.lightRatioB = 0.25f;
  world.crowdDensity = 0.7f;

  world.configs.resize(2);
  // The counts are kept beside the vectors and are not derived from them, so both must change
  // together; the same holds for the models and light schemes.
  world.configCount = 2;
  SetName(world.configs[0].name, sizeof world.configs[0].name, "Loop");
  SetName(world.configs[1].name, sizeof world.configs[1].name, "Line");
  FillLoop(world.configs[0].path);
  FillLine(world.configs[1].path);
  world.configs[0].shiftFactorA = 1;
  world.configs[0].shiftFactorB = 2;

  AddMaterial(world, "road", "asphalt", 0, {90, 90, 90, 1});
  AddMaterial(world, "grass", "grass_ALPHA", 2, {20, 160, 20, 0});
  AddMaterial(world, "cloth", "s_sky", 0, {240, 10, 10, 0});
  world.materials.entries[1].textureOrientation = 5;
  world.materials.entries[1].flags = 0x20;
  world.materials.entries[1].bumpWord = 0x00140403;
  world.materials.entries[2].textureBytes[2] = 16;

  world.models.resize(3);
  world.models[0].kind = WORLD_MODEL_OBJECT;
  world.models[0].node = MakeBoxModel("box", 1, 2, 0.5f, {"l_red1", "wood"});
  world.models[0].scale = 2.0f;
  world.models[1].kind = WORLD_MODEL_SHAPE;
  world.models[1].shape = MakeLatheShape("pot", {{0, 1}, {0.5f, 0.5f}, {0.4f, 0}}, 0, 20);
  world.models[1].flagBytes[MODEL_PHYSICS_MODE_BYTE] = 2;
  world.models[1].flagBytes[MODEL_LAYOUT_BYTE] = 1;
  world.models[1].flagBytes[3] = 0x33;
  world.models[1].density = 3.5f;
  // The limits test finds this value by its four bytes alone, so the same bytes must not occur
  // elsewhere in the file.
  world.models[1].stiffness = 1000;
  // Neither of the two kinds above, so this entry carries no node and no shape.
  world.models[2].kind = 7;
  world.models[2].kindBytes[1] = 0x44;
  world.modelCount = 3;

  world.lightSchemes.resize(2);
  world.lightSchemeCount = 2;
  // The schemes differ in name, sky name, the sun's green (100 and 101) and sun level (0.8 and
  // 1.8); the other values are equal, so a mix-up of the two shows in those four.
  for (int s = 0; s < 2; ++s) {
    LightScheme& l = world.lightSchemes[static_cast<size_t>(s)];
    SetName(l.name, sizeof l.name, s ? "Dusk" : "Noon");
    SetName(l.skyName, sizeof l.skyName, s ? "sky2" : "sky1");
    SetName(l.thirdName, sizeof l.thirdName, "third");
    l.sunColour = {200, static_cast<uint8_t>(100 + s), 50, 1};
    l.secondColour = {1, 2, 3, 4};
    l.ambientColour = {5, 6, 7, 8};
    l.ambientLevel = 0.3f;
    l.sunLevel = 0.8f + s;
    l.lightValue = 1.25f;
    l.sunHeading = 2.0f;
    l.sunPitch = 0.5f;
    l.keptFloats[0] = 9.0f;
    l.keptFloats[1] = -9.0f;
    l.keptInt = 77;
    l.lastColour = {9, 8, 7, 6};
  }

  // 0, 1: profiles; 2: a spanning profile between them.
  AttachPointObject* a = Profile(0, 0, 0.5f);
  a->flags = ATTACH_TEXTURED | ATTACH_EXTRA_VALUE;
  a->extraValue = 7.5f;
  a->material = 1;
  // The corners 0, 1 and 2 are the three points made by Profile; the loader refuses a profile
  // whose panel names a point beyond its own.
  a->panels = {{{0, 1, 2}, 0x10}};
  AddObject(world, a);
  AddObject(world, Profile(30 * M, 0, 0.5f));
  AttachPointObject* span = Profile(15 * M, 10 * M, 0);
  span->flags = ATTACH_SPANNING;
  span->sourceIdA = 1;
  span->sourceIdB = 2;
  // Places in world.objects, counted from 0, unlike the source ids above. LinkAndBuild turns them
  // into pointers.
  span->sourceA = 0;
  span->sourceB = 1;
  AddObject(world, span);

  CurveSurfaceObject* piece = new CurveSurfaceObject();
  piece->flags = CURVE_TRACK_AREA | 0x40;
  piece->sideA = 1;
  piece->profileIndexA = 0;
  piece->sideB = 2;
  piece->profileIndexB = 1;
  piece->rowLength = 4;
  piece->textureLength = 12;
  for (int j = 0; j < 3; ++j) {
    SurfaceCurve c;
    c.indexA = j;
    // The second profile is walked backwards: curve 0 joins point 0 of the first (-4 m) to point 2
    // of the second (4 m), and curve 2 joins point 2 to point 0.
    c.indexB = 2 - j;
    c.kind = static_cast<uint8_t>(j);
    c.secondByte = 0x55;
    c.heightSlopeA = 0.01f * j;
    c.turnA = 0.02f;
    c.heightSlopeB = -0.03f;
    c.turnB = 0.04f * j;
    piece->curves.push_back(c);
  }
  piece->strips = {{0, 1, 0, 1, {3, 4}}, {1, 2, 1, 0, {5, 6}}};
  piece->checkpointIndex = 1;
  piece->checkpointDirectionMask = 3;
  piece->checkpointConfigMask = 1 << 1;
  piece->keptValue = -5;
  piece->detailDistance = 250;
  AddObject(world, piece, 0x0003, 3);

  LayoutObject* pot = new LayoutObject(5 * M, 6 * M);
  pot->heading = 1.0f;
  pot->pitch = 0.1f;
  pot->roll = -0.1f;
  pot->height = 0.5f;
  pot->objectFlags = 0;
  pot->modelIndex = 1;
  AddObject(world, pot);
  LayoutObject* lights = new LayoutObject(-5 * M, 6 * M);
  lights->objectFlags = LAYOUT_START_LIGHT;
  lights->modelIndex = 0;
  AddObject(world, lights);

  ModelInstanceObject* placed = new ModelInstanceObject(40 * M, 40 * M);
  placed->modelIndex = 0;
  placed->height = 2.0f;
  placed->keptValue = 31;
  AddObject(world, placed);

  FigureObject* figure = new FigureObject(-20 * M, 3 * M);
  figure->figureFlags = 3;
  figure->heading = 0.7f;
  figure->height = 1.5f;
  AddObject(world, figure);

  AreaObject* area = new AreaObject(10 * M, -30 * M);
  area->areaFlags = AREA_HAS_CAMERA | 0x10;
  area->speedLimit = 50;
  area->valueBytes[2] = 9;
  area->heading = 1.2f;
  area->keptValue = 4.5f;
  area->halfLength = 20;
  area->halfWidth = 4;
  area->cameraPoint = {11 * M, -25 * M, 3 * M};
  area->cameraFov = 35;
  AddObject(world, area);

  TrackCameraObject* camera = new TrackCameraObject(60 * M, 0);
  camera->cameraFlags = CAMERA_ZOOM_BY_DISTANCE | 0x100;
  camera->height = 7;
  camera->heading = 0.3f;
  camera->pitch = -0.2f;
  camera->zoom = 3;
  camera->farDistance = 90;
  camera->nearZoom = 1.5f;
  camera->nearDistance = 15;
  AddObject(world, camera);

  TreeObject* tree = new TreeObject(-40 * M, -40 * M);
  tree->leafKind = 2;
  tree->leafRing = 4;
  tree->trunkLength = 3;
  tree->trunkRadius = 0.4f;
  tree->lengthFactor = 0.75f;
  tree->spread = 4;
  tree->seed = 1234;
  tree->leafCount = 16;
  tree->leafSize = 1.5f;
  tree->secondLeafSize = 2.5f;
  tree->baseHeight = 0.25f;
  tree->detailDistance = 80;
  tree->treeFlags = TREE_LEAF_RING | TREE_RANDOM_LENGTHS;
  tree->trunkColour = {1, 2, 3, 0};
  tree->leafColour = {4, 5, 6, 1};
  int treeIndex = AddObject(world, tree, 0x0006, 1);
  world.objects[treeIndex]->collisionRadius = 50;

  CrowdRowObject* crowd = new CrowdRowObject(0, 70 * M);
  crowd->rowFlags = 5;
  crowd->poseGroup = 2;
  crowd->heading = 0.1f;
  crowd->length = 12;
  crowd->startHeight = 1;
  crowd->endHeight = 3;
  crowd->startPose = 0.2f;
  crowd->endPose = 0.9f;
  AddObject(world, crowd);

  FlagObject* flag = new FlagObject(-10 * M, 0);
  flag->flagFlags = 1;
  flag->top = 4;
  flag->clothWidth = 2.5f;
  flag->clothHeight = 1.25f;
  flag->materialIndex = 2;
  flag->droppedValue = -2;
  AddObject(world, flag);

  StartGridObject* grid = new StartGridObject(0, -60 * M);
  grid->gridFlags = GRID_BENT | GRID_REVERSE_ACROSS;
  // These three bytes, the kept byte and the heading lie next to each other in the file as 3, 4,
  // 2, 8 and 0.2, which is the pattern the limits test patches.
  grid->placesPerRow = 3;
  grid->rows = 4;
  grid->bendRow = 2;
  grid->keptByte = 8;
  grid->heading = 0.2f;
  grid->height = 0.5f;
  grid->width = 9;
  grid->rowSpacing = 10;
  grid->stagger = 3;
  // The curve must not start where the bend row lies, or the loader refuses the grid. Row 2 is 2 x
  // 10 = 20 m behind the grid's origin, while this point is about 40 m from it.
  grid->curveStartX = -5 * M;
  grid->curveStartY = -100 * M;
  grid->curveStartHeading = 0.6f;
  AddObject(world, grid);

  LayoutObject* pitPlace = new LayoutObject(8 * M, -8 * M);
  pitPlace->objectFlags = LAYOUT_NO_MODEL | LAYOUT_PLACE_MARK | LAYOUT_PIT_PLACE;
  pitPlace->markerIndex = 3;
  pitPlace->heading = -1.0f;
  AddObject(world, pitPlace);

  // Lighting lists: data for the surface piece in scheme 0, an empty claim
  // for the pot in scheme 0, and data of one level in scheme 1.
  content::AddSchemeLighting(world);
  // Empties the entries that AddSchemeLighting made but keeps their number, so that schemes 0 and
  // 1 can be indexed below. The cast needs the IsMesh test before it, as other objects are not of
  // that class.
  for (int i = 0; i < world.objectCount; ++i) {
    if (!world.objects[i]->IsMesh()) continue;
    for (SchemeLighting& s : static_cast<MeshWorldObject*>(world.objects[i])->schemeLighting) s = SchemeLighting{};
  }
  SchemeLighting& p0 = piece->schemeLighting[0];
  p0.lightFlags = SCHEME_LIGHTING_IN_FILE | SCHEME_LIGHTING_HAS_DATA | 0x40;
  p0.lightValue = 0.75f;
  p0.levelLighting.resize(4);
  p0.levelLighting[0].listA = {1, 2};
  p0.levelLighting[0].listB = {3};
  p0.levelLighting[0].valueC = 9;
  p0.levelLighting[0].listC = {4, 5, 6};
  pot->schemeLighting[0].lightFlags = SCHEME_LIGHTING_IN_FILE;
  pot->schemeLighting[0].levelLighting.resize(4);
  SchemeLighting& p1 = pot->schemeLighting[1];
  p1.lightFlags = SCHEME_LIGHTING_IN_FILE | SCHEME_LIGHTING_HAS_DATA;
  p1.lightValue = 0.5f;
  p1.levelLighting.resize(4);
  p1.levelLighting[2].listB = {0xFFFFFFFFu};

  world.regionPointCount = 3;
  world.regionPoints[0] = {0, 0};
  world.regionPoints[1] = {10 * M, 0};
  world.regionPoints[2] = {0, 10 * M};
  world.regionTriangleCount = 1;
  // The corners are indices into the three region points above. The limits test searches for 0, 1,
  // 2, 7 followed by 1.5.
  world.regionTriangles[0] = {{0, 1, 2}, 7, 1.5f};
  world.startLights[0].onColour = {10, 20, 30, 0};
  world.startLights[1].onColour = {40, 50, 60, 0};
  world.startLights[2].onColour = {70, 80, 90, 0};
  world.startLights[3].onColour = {100, 110, 120, 0};
}

// Two steps in a fixed order: the indices become pointers for all objects, then everything is
// built. The lookup casts without a check, so an index must be in range and name an attach point.
// The world must outlive its use as CurrentWorld, which lasts until something else sets it or
// TearDown clears it.
void LinkAndBuild(TrackWorld& world) {
  auto profile = [&world](int index) { return static_cast<AttachPointObject*>(world.objects[index]); };
  for (int i = 0; i < world.objectCount; ++i) {
    WorldObject* o = world.objects[i];
    if (o->GetType() == WOT_CURVE_SURFACE) {
      auto* piece = static_cast<CurveSurfaceObject*>(o);
      piece->profileA = profile(piece->profileIndexA);
      piece->profileB = profile(piece->profileIndexB);
    } else if (o->GetType() == WOT_ATTACH_POINT && static_cast<AttachPointObject*>(o)->IsSpanning()) {
      auto* span = static_cast<AttachPointObject*>(o);
      span->sourceProfileA = profile(span->sourceA);
      span->sourceProfileB = profile(span->sourceB);
    }
  }
  CurrentWorld = &world;
  world.BuildObjects(true);
}

// A failed ASSERT leaves this function but not the calling test, which goes on unless it wraps the
// call in ASSERT_NO_FATAL_FAILURE.
void WriteTestWorld(const TrackWorld& world, const content::WorldFileOptions& options) {
  MakeDirectories("data/wld");
  std::string error;
  ASSERT_TRUE(content::WriteWorldFiles(world, "data\\wld\\DQ9.wld", "data\\wld\\DQ.lgh", options, error)) << error;
}

// The bound of 100000 steps turns a load that never ends into a failed test: the answer is then
// still WORLD_LOAD_MORE. When Open fails, calls is left untouched.
int LoadWorld(TrackWorld& world, const char* config, const char* track, int configIndex, int reversed, int* calls) {
  if (!world.Open(config, track, 0, 0, configIndex, reversed, 0)) return 99;
  int result = WORLD_LOAD_MORE;
  int n = 0;
  while (result == WORLD_LOAD_MORE && n < 100000) {
    result = world.LoadStep();
    ++n;
  }
  if (calls) *calls = n;
  return result;
}

// Floats are compared exactly, so the values must survive bit for bit rather than nearly. The
// node's flags and index are not compared.
void ExpectSameNode(const PathNode& a, const PathNode& b, bool withTable) {
  EXPECT_EQ(a.position, b.position);
  EXPECT_EQ(a.direction.x, b.direction.x);
  EXPECT_EQ(a.direction.y, b.direction.y);
  EXPECT_EQ(a.direction.z, b.direction.z);
  EXPECT_EQ(a.leftLimit, b.leftLimit);
  EXPECT_EQ(a.rightLimit, b.rightLimit);
  EXPECT_EQ(a.outerLeft, b.outerLeft);
  EXPECT_EQ(a.outerRight, b.outerRight);
  EXPECT_EQ(a.chosenOffset, b.chosenOffset);
  if (withTable) {
    EXPECT_EQ(0, memcmp(a.nodeTable, b.nodeTable, PATH_NODE_TABLE_BYTES));
  }
  for (int k = 0; k < 3; ++k) EXPECT_EQ(a.changeLists[k].entries, b.changeLists[k].entries) << "list " << k;
}

// Scans all of the bytes and remembers the first match, and the count is asserted before anything
// is written, so a missing or repeated pattern leaves the bytes alone. The length never changes:
// replacement bytes overwrite those at found + offset and must end inside the vector. With an
// eight-byte header and a float as pattern, offset 8 patches just the float.
void PatchOnce(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& pattern, size_t offset,
               const std::vector<uint8_t>& replacement) {
  size_t found = bytes.size(), count = 0;
  for (size_t i = 0; i + pattern.size() <= bytes.size(); ++i) {
    if (std::equal(pattern.begin(), pattern.end(), bytes.begin() + static_cast<long>(i))) {
      if (count++ == 0) found = i;
    }
  }
  ASSERT_EQ(count, 1u) << "pattern found " << count << " times";
  std::copy(replacement.begin(), replacement.end(), bytes.begin() + static_cast<long>(found + offset));
}

// Puts the lowest byte first whatever the host's order: 20 * M is 0x00140000 and gives 00 00 14
// 00. The shifts work on the unsigned value, so negative numbers keep their two's complement
// bytes.
std::vector<uint8_t> Int32Bytes(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

std::vector<uint8_t> FloatBytes(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return Int32Bytes(static_cast<int32_t>(u));
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// All points get the same id. The profile is added but not built; AddPiece builds it, or the
// caller does.
AttachPointObject* AddProfile(TrackWorld& world, double x, double y, float heading,
                              const std::vector<std::pair<double, double>>& points, uint8_t id) {
  auto* p = new AttachPointObject(content::Fixed(x), content::Fixed(y));
  p->heading = heading;
  for (const auto& [offset, height] : points) {
    AttachPoint point;
    point.offset = content::Fixed(offset);
    point.height = content::Fixed(height);
    point.id = id;
    p->points.push_back(point);
  }
  content::AddObject(world, p);
  return p;
}

// Both profiles need the same number of points, and materials needs one entry fewer than that. The
// pointers are set directly and the profile indices are not, so do not run LinkAndBuild over such
// a world: it would replace the pointers by what the indices name.
CurveSurfaceObject* AddPiece(TrackWorld& world, AttachPointObject* a, AttachPointObject* b,
                             const std::vector<int>& materials, uint8_t kind) {
  auto* piece = new CurveSurfaceObject();
  piece->profileA = a;
  piece->profileB = b;
  piece->sideA = 1;
  piece->sideB = 2;
  piece->rowLength = 4;
  piece->detailDistance = 100;
  const int n = a->PointCount();
  for (int i = 0; i < n; ++i) {
    SurfaceCurve c;
    c.indexA = i;
    c.indexB = n - 1 - i;
    c.kind = kind;
    piece->curves.push_back(c);
  }
  // Three points give two strips, 0-1 and 1-2; a profile with fewer than two points gives none.
  for (int i = 0; i + 1 < n; ++i) {
    SurfaceStrip s;
    s.a = i;
    s.b = i + 1;
    s.material = static_cast<uint16_t>(materials[static_cast<size_t>(i)]);
    s.collision = 1;
    piece->strips.push_back(s);
  }
  content::AddObject(world, piece);
  // The profiles are built before the piece that joins them. A profile shared with an earlier
  // piece is built again here.
  a->Build();
  b->Build();
  piece->Build();
  return piece;
}

}  // namespace qov::testing
