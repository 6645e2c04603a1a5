// What a world derives for its configuration and the queries on it: the
// object grid, cell ranges, regions, areas, start and pit places, start
// light objects, and choosing and reversing configurations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/model_node.h"
#include "tests/support/world_race_stand_in.h"
#include "tests/world/world_fixture.h"
#include "tools/content/track_builder.h"
#include "world/crowd_start_grid.h"
#include "world/curve_surface.h"
#include "world/figure_area.h"
#include "world/layout_object.h"
#include "world/path_follower.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/tree_object.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

using content::Fixed;
using testing::M;

class TrackQueriesTest : public testing::WorldTest {
 protected:
  void TearDown() override {
    LayoutStartSet = 0;
    PlacingJoiningCar = 0;
    WorldTest::TearDown();
  }
};

// A world of `configs` configurations (paths without nodes), current.
std::unique_ptr<TrackWorld> EmptyWorld(int configs = 1) {
  auto world = std::make_unique<TrackWorld>();
  world->configs.resize(static_cast<size_t>(configs));
  world->configCount = configs;
  world->configIndex = 1;
  CurrentWorld = world.get();
  return world;
}

// A piece in the track area with its box set (m).
CurveSurfaceObject* BoxPiece(double x0, double x1, double y0, double y1) {
  auto* piece = new CurveSurfaceObject();
  piece->flags = CURVE_TRACK_AREA;
  piece->boxMinX = Fixed(x0);
  piece->boxMaxX = Fixed(x1);
  piece->boxMinY = Fixed(y0);
  piece->boxMaxY = Fixed(y1);
  return piece;
}

LayoutObject* Marker(double x, double y, int32_t flags, int index, int model = -1, float heading = 0) {
  auto* o = new LayoutObject(Fixed(x), Fixed(y));
  o->objectFlags = flags | (model < 0 ? LAYOUT_NO_MODEL : 0);
  o->modelIndex = static_cast<int16_t>(model);
  o->markerIndex = static_cast<uint8_t>(index);
  o->heading = heading;
  return o;
}

// A straight path north along x = 0 from y = 0, a node every 10 m, road
// limits -5 and 5.
void StraightPath(TrackPath& path, int nodes) {
  std::vector<content::CentrePoint> points;
  for (int i = 0; i < nodes; ++i) points.push_back({0, 10.0 * i, 0});
  content::FillPath(path, points, PATH_DRIVING | PATH_CLOSED, content::RoadShape{5.0f, 0, 3.0f}, 0, 1);
}

TEST_F(TrackQueriesTest, TheObjectGridListsWhatMeetsEachCell) {
  auto world = EmptyWorld();
  CurveSurfaceObject* p1 = BoxPiece(0, 100, 0, 50);
  CurveSurfaceObject* p2 = BoxPiece(150, 160, 0, 160);
  CurveSurfaceObject* other = BoxPiece(20, 30, 20, 30);
  auto* tree = new TreeObject(Fixed(50.5), Fixed(55));
  tree->collisionRadius = 100;  // 100 x 655 units: about 1 m
  content::AddObject(*world, p1);
  content::AddObject(*world, p2);
  content::AddObject(*world, other, 1 << 2);
  content::AddObject(*world, tree);
  world->CollectStartObjects();
  world->BuildObjectGrid();
  // The track area is 160 m square: cells of 10 m from the origin.
  EXPECT_EQ(world->gridOrigin[0], 0);
  EXPECT_EQ(world->gridOrigin[1], 0);
  EXPECT_EQ(world->cellWidth, 10 * M);
  EXPECT_EQ(world->cellHeight, 10 * M);
  EXPECT_EQ(world->gridEnd[0], 160 * M);
  EXPECT_EQ(world->trackExtent[3], 160 * M);
  EXPECT_EQ(p1->linkNumber, 0);
  EXPECT_EQ(p2->linkNumber, 1);

  const struct {
    int column, row;
    std::vector<WorldObject*> area, radius;
  } cells[] = {
      {0, 0, {p1}, {}},
      {10, 5, {p1}, {}},  // touches p1 at its corner
      {11, 5, {}, {}},
      {10, 6, {}, {}},
      {2, 2, {p1}, {}},   // the third piece belongs to another configuration
      {14, 3, {p2}, {}},
      {15, 15, {p2}, {}},
      {5, 5, {p1}, {tree}},
      {4, 5, {p1}, {tree}},  // the cylinder reaches over 50 m
      {6, 5, {p1}, {}},
      {5, 6, {}, {}},
  };
  for (const auto& c : cells) {
    const GridCell& cell = world->gridCells[c.column + GRID_CELLS * c.row];
    std::vector<WorldObject*> area(cell.areaObjects, cell.areaObjects + cell.areaObjectCount);
    std::vector<WorldObject*> radius(cell.radiusObjects, cell.radiusObjects + cell.radiusObjectCount);
    EXPECT_EQ(area, c.area) << c.column << ", " << c.row;
    EXPECT_EQ(radius, c.radius) << c.column << ", " << c.row;
  }

  // A point on a cell's upper edge is in the next cell; gridEnd is outside.
  EXPECT_EQ(world->CellAt(10 * M, 0), &world->gridCells[1]);
  EXPECT_EQ(world->CellAt(10 * M - 1, 0), &world->gridCells[0]);
  EXPECT_EQ(world->CellAt(160 * M - 1, 160 * M - 1), &world->gridCells[GRID_CELLS * GRID_CELLS - 1]);
  EXPECT_EQ(world->CellAt(160 * M, 5 * M), nullptr);
  EXPECT_EQ(world->CellAt(-1, 5 * M), nullptr);

  // Cells under circles (m), divided towards zero.
  const struct {
    double x, y, r;
    bool inside;
    int x0, x1, y0, y1;
  } ranges[] = {
      {55, 55, 5, true, 5, 6, 5, 6},
      {-20, 50, 5, false, 0, 0, 0, 0},
      {-5, 50, 8, true, 0, 0, 4, 5},
      {-5, 50, 4, true, 0, 0, 4, 5},  // -0.1 cells is cell 0
      {170, 50, 5, false, 0, 0, 0, 0},
      {100, 100, 1000, true, 0, 15, 0, 15},
      {80, 165, 4, false, 0, 0, 0, 0},
  };
  for (const auto& r : ranges) {
    int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    const bool inside = world->GetCellRange(x0, x1, y0, y1, Fixed(r.x), Fixed(r.y), Fixed(r.r));
    EXPECT_EQ(inside, r.inside) << r.x << ", " << r.y << " r " << r.r;
    if (!r.inside) continue;
    EXPECT_EQ(std::vector<int>({x0, x1, y0, y1}), std::vector<int>({r.x0, r.x1, r.y0, r.y1})) << r.x << ", " << r.y;
  }

  // Without objects in the track area and without a path: 10 m cells from
  // the origin, and probes cross nothing.
  auto empty = EmptyWorld();
  empty->CollectStartObjects();
  empty->BuildObjectGrid();
  EXPECT_EQ(empty->gridOrigin[0], 0);
  EXPECT_EQ(empty->cellWidth, 10 * M);
  EXPECT_TRUE(empty->gridStorage.empty());
  ContactTrace trace;
  trace.fraction = 99;
  EXPECT_FALSE(ProbeWorldObjects({M, M, 0}, {0, 0, -M}, trace));
  EXPECT_EQ(trace.fraction, 0);
}

TEST_F(TrackQueriesTest, TheGridCoversTheRoadAndTwentyMetresBeside) {
  auto world = EmptyWorld();
  StraightPath(world->configs[0].path, 11);  // 0 to 100 m
  content::AddObject(*world, BoxPiece(-500, 500, -500, 500));
  world->CollectStartObjects();
  EXPECT_EQ(world->gridOrigin[0], -25 * M);
  EXPECT_EQ(world->gridOrigin[1], 0) << "the road's first node";
  EXPECT_EQ(world->cellWidth, 10 * M) << "50 m across is less than 16 cells of 10 m";
  EXPECT_EQ(world->cellHeight, 10 * M);
  EXPECT_EQ(world->trackExtent[3], 500 * M);
}

TEST_F(TrackQueriesTest, RegionsAreFoundByTheirHighestTriangleUnderThePoint) {
  auto world = EmptyWorld();
  const double corners[][2] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
  for (const auto& c : corners) world->regionPoints[world->regionPointCount++] = {Fixed(c[0]), Fixed(c[1])};
  world->regionTriangles[world->regionTriangleCount++] = {{0, 1, 2}, 7, 2.0f};
  world->regionTriangles[world->regionTriangleCount++] = {{0, 1, 3}, 9, 5.0f};
  world->regionTriangles[world->regionTriangleCount++] = {{0, 1, 3}, 11, 5.0f};  // as high: the first wins
  world->regionTriangles[world->regionTriangleCount++] = {{0, 2, 1}, 13, 8.0f};  // wound the other way
  const struct {
    double x, y, z;
    int region;
  } cases[] = {
      {2, 1, 10, 9}, {2, 1, 3, 7}, {2, 1, 2, -1}, {1, 5, 10, 7}, {5, 5, 10, 9},  // on an edge
      {11, 1, 10, -1}, {-1, 1, 10, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(world->FindRegionAt({Fixed(c.x), Fixed(c.y), Fixed(c.z)}), c.region) << c.x << ", " << c.y << ", " << c.z;
  }
}

TEST_F(TrackQueriesTest, AreasAreKeptWidestFirstAndTheSmallestHoldingAPointIsFound) {
  auto world = EmptyWorld();
  StraightPath(world->configs[0].path, 11);
  world->configs[0].path.startLists[0].entries = {{3, 0x0F, 0}};
  auto area = [&](double x, double y, float heading, float halfLength, float halfWidth, int limit, bool camera = false) {
    auto* a = new AreaObject(Fixed(x), Fixed(y));
    a->heading = heading;
    a->halfLength = halfLength;
    a->halfWidth = halfWidth;
    a->speedLimit = static_cast<uint8_t>(limit);
    if (camera) {
      a->areaFlags = AREA_HAS_CAMERA | AREA_CAMERA_PLACED;
      a->cameraPoint = {Fixed(x), Fixed(y), 3 * M};
    }
    content::AddObject(*world, a);
    return a;
  };
  AreaObject* lane = area(2.5, 50, static_cast<float>(M_PI / 2), 40, 6, 60, true);
  AreaObject* box = area(2.5, 50, 0, 2, 3, 20);  // inside the lane
  AreaObject* paddock = area(-100, 50, 0, 30, 30, 40, true);  // its camera is off the path
  AreaObject* reverseOnly = area(0, 0, 0, 1, 1, 10);
  reverseOnly->directionMask = 2;
  for (int k = 0; k < 6; ++k) area(200 + 10.0 * k, 0, 0, 1, 1 + k, 70);
  world->BuildObjects(true);
  world->CollectStartObjects();

  ASSERT_EQ(world->areaCount, MAX_AREAS);
  EXPECT_EQ(world->areas[0], paddock);
  EXPECT_EQ(world->areas[1], lane);
  for (int k = 1; k < MAX_AREAS; ++k) EXPECT_GE(world->areas[k - 1]->halfWidth, world->areas[k]->halfWidth);
  std::set<AreaObject*> held(world->areas, world->areas + MAX_AREAS);
  EXPECT_EQ(held.count(reverseOnly), 0u) << "not in this direction";
  EXPECT_EQ(held.size(), 8u) << "the ninth is left out";
  EXPECT_EQ(world->GetLowestAreaLimit(), 20);

  const struct {
    double x, y;
    AreaObject* found;
  } points[] = {
      {2.5, 50, box},       // nested: the smaller area refines the larger
      {2.5, 70, lane},
      {2.5, 89.99, lane},
      {2.5, 90, nullptr},   // on the edge is outside
      {-100, 50, paddock},
      {1000, 1000, nullptr},
  };
  for (const auto& p : points) EXPECT_EQ(world->FindAreaAt(Fixed(p.x), Fixed(p.y)), p.found) << p.x << ", " << p.y;

  // The lane's camera stands on the path, 2.5 m right of the centre: slot
  // 6 of 8, and the path's first table seen from there.
  EXPECT_TRUE(lane->areaFlags & AREA_CAMERA_PLACED);
  EXPECT_EQ(lane->cameraSlot, 6);
  ASSERT_EQ(lane->cameraVisibility.size(), static_cast<size_t>(FOLLOWER_TABLE_BYTES));
  EXPECT_EQ(lane->cameraVisibility[3], 0x0F);
  EXPECT_FALSE(paddock->areaFlags & AREA_CAMERA_PLACED);
  EXPECT_FALSE(box->areaFlags & AREA_CAMERA_PLACED);

  auto none = EmptyWorld();
  none->CollectStartObjects();
  EXPECT_EQ(none->GetLowestAreaLimit(), 255);
  EXPECT_EQ(none->FindAreaAt(0, 0), nullptr);
}

TEST_F(TrackQueriesTest, StartAndPitPlaces) {
  auto world = EmptyWorld();
  StraightPath(world->configs[0].path, 11);
  const int32_t PLACE = LAYOUT_PLACE_MARK, PIT = LAYOUT_PLACE_MARK | LAYOUT_PIT_PLACE;
  content::AddObject(*world, Marker(1, 20, PLACE, 1, -1, 0.5f));
  content::AddObject(*world, Marker(2, 30, PLACE, 3));
  content::AddObject(*world, Marker(9, 9, PLACE, 1));   // the place is taken
  content::AddObject(*world, Marker(9, 9, PLACE, 33));  // no such place
  content::AddObject(*world, Marker(9, 9, PLACE, 0));
  content::AddObject(*world, Marker(3, 40, PIT, 1, -1, 2.0f));
  content::AddObject(*world, Marker(-3, 50, PIT, 2, -1, 2.0f));
  content::AddObject(*world, Marker(3, 60, PIT | LAYOUT_KEEP_HEADING, 3, -1, 2.0f));
  content::AddObject(*world, Marker(30, 70, PIT, 4, -1, 2.0f));  // off the road
  world->CollectStartObjects();
  EXPECT_EQ(world->startPositionCount, 2);
  EXPECT_EQ(world->pitPlaceCount, 4);
  EXPECT_EQ(world->GetStartPlaceCount(), 2);

  FixedVector p, track;
  float heading = 0;
  world->GetStartPosition(p, heading, 0, false, &track);
  EXPECT_EQ(p, (FixedVector{Fixed(1), Fixed(20), 0}));
  EXPECT_EQ(heading, 0.5f);
  EXPECT_EQ(track, p);
  world->GetStartPosition(p, heading, 1, false, nullptr);
  EXPECT_EQ(p, (FixedVector{0, 0, 0})) << "place 1 has no object";
  world->GetStartPosition(p, heading, 2, false, nullptr);
  EXPECT_EQ(p, (FixedVector{Fixed(2), Fixed(30), 0}));

  // Pit places: turned out of the box towards the lane on a driving path.
  const double base = 0;  // the path runs north
  const struct {
    int n;
    bool follower;
    float heading;
    FixedVector position;
  } pits[] = {
      {0, false, 2.0f, {Fixed(3), Fixed(40), 0}},
      {0, true, static_cast<float>(base + M_PI / 6), {Fixed(3), Fixed(40), 0}},
      {1, true, static_cast<float>(base - M_PI / 6), {Fixed(-3), Fixed(50), 0}},
      {2, true, 2.0f, {Fixed(3), Fixed(60), 0}},    // keeps its own heading
      {3, true, 2.0f, {Fixed(30), Fixed(70), 0}},   // the follower finds no node
      {5, true, 0.0f, {0, 0, 0}},                   // no such pit place: start place 5
  };
  for (const auto& c : pits) {
    auto follower = std::make_unique<PathFollower>();
    world->GetPitPosition(p, heading, c.n, c.follower ? follower.get() : nullptr);
    EXPECT_EQ(p, c.position) << "pit " << c.n;
    EXPECT_NEAR(heading, c.heading, 1e-6) << "pit " << c.n;
  }

  // A layout with its own start: place 0 starts there, the others in the
  // pits unless a joining car is placed.
  LayoutStartSet = 1;
  LayoutStartPosition = {5 * M, 6 * M, M};
  LayoutStartHeading = 1.5f;
  world->GetStartPosition(p, heading, 0, false, &track);
  EXPECT_EQ(p, LayoutStartPosition);
  EXPECT_EQ(heading, 1.5f);
  EXPECT_EQ(track, (FixedVector{Fixed(1), Fixed(20), 0})) << "the track's own place";
  world->GetStartPosition(p, heading, 1, false, &track);
  EXPECT_EQ(p, (FixedVector{Fixed(-3), Fixed(50), 0})) << "place n is pit place n (marker n + 1)";
  EXPECT_EQ(track, p);
  PlacingJoiningCar = 1;
  world->GetStartPosition(p, heading, 1, false, nullptr);
  EXPECT_EQ(p, LayoutStartPosition);
  world->GetStartPosition(p, heading, 2, true, nullptr);
  EXPECT_EQ(p, (FixedVector{Fixed(2), Fixed(30), 0})) << "the layout ignored";
}

TEST_F(TrackQueriesTest, StartPlaceCountsAndGrids) {
  // Place 1 of a grid at the origin facing +y with the default width of
  // 10 m and stagger of 8 m: 8 m back, and across by (1 / (places - 1) -
  // 0.5) x 10 m: -2.5 m of five in a row, 5 m of two.
  const struct {
    int placesPerRow, rows;  // 0: no grid
    int positions;
    int count;
    FixedVector place1;
  } cases[] = {{0, 0, 0, 1, {}},
               {0, 0, 3, 3, {}},
               {5, 6, 0, 24, {-5 * M / 2, -8 * M, 0}},
               {2, 3, 4, 6, {5 * M, -8 * M, 0}}};
  for (const auto& c : cases) {
    auto world = EmptyWorld();
    for (int k = 0; k < c.positions; ++k) content::AddObject(*world, Marker(k, 0, LAYOUT_PLACE_MARK, k + 1));
    if (c.placesPerRow) {
      auto* grid = new StartGridObject(0, 0);
      grid->placesPerRow = static_cast<uint8_t>(c.placesPerRow);
      grid->rows = static_cast<uint8_t>(c.rows);
      content::AddObject(*world, grid);
      content::AddObject(*world, new StartGridObject(M, M));  // a second grid is ignored
    }
    world->BuildObjects(true);
    world->CollectStartObjects();
    EXPECT_EQ(world->GetStartPlaceCount(), c.count) << c.placesPerRow << " x " << c.rows << " + " << c.positions;
    if (c.placesPerRow) {
      EXPECT_EQ(world->startGrid, world->objects[c.positions]);
      FixedVector p;
      float heading = 1;
      world->GetStartPosition(p, heading, 1, false, nullptr);
      EXPECT_EQ(p, c.place1);
      EXPECT_EQ(heading, 0.0f);
      world->GetStartPosition(p, heading, c.placesPerRow * c.rows, false, nullptr);
      EXPECT_EQ(p, (FixedVector{0, 0, 0})) << "beyond the grid";
    }
  }
}

TEST_F(TrackQueriesTest, StartLightObjectsShareOneModel) {
  auto world = EmptyWorld();
  world->models.resize(2);
  world->modelCount = 2;
  world->models[0].kind = WORLD_MODEL_OBJECT;
  world->models[0].node = content::MakeBoxModel("gantry", 1, 1, 1, {"a", "b", "c", "d", "e", "f", "g"});
  ModelColourTable& colours = world->models[0].node->colours;
  const char* names[7] = {"L_RED1", "l_red2", "l_red3", "l_green", "l_red1", "l_red1", "l_red10"};
  for (int k = 0; k < 7; ++k) snprintf(colours.entries[static_cast<size_t>(k)].name, 10, "%s", names[k]);
  colours.entries[0].colour = {200, 10, 10, 0};
  colours.entries[3].colour = {10, 200, 10, 0};
  colours.entries[1].colour = {90, 10, 10, 0};
  world->models[1].kind = WORLD_MODEL_OBJECT;
  world->models[1].node = content::MakeBoxModel("other", 1, 1, 1, {"a"});
  content::AddObject(*world, Marker(0, 0, LAYOUT_START_LIGHT, 0, 0));
  content::AddObject(*world, Marker(5, 0, LAYOUT_START_LIGHT, 0, 0));
  world->CollectStartObjects();
  EXPECT_EQ(world->startLightModel, 0);
  EXPECT_EQ(world->startLightObjectCount, 2);
  // Light 1 has three colours, the rest one each; a bright lamp is drawn
  // dark while off.
  EXPECT_EQ(world->startLights[0].targetCount, 3);
  EXPECT_EQ(world->startLights[0].targets[0], &colours.entries[0].colour);
  EXPECT_EQ(world->startLights[1].targetCount, 1);
  EXPECT_EQ(world->startLights[3].targetCount, 1);
  EXPECT_EQ(colours.entries[0].colour, (Colour{50, 20, 20, 0}));
  EXPECT_EQ(colours.entries[3].colour, (Colour{20, 50, 20, 0}));
  EXPECT_EQ(world->startLights[0].offColour, (Colour{50, 20, 20, 0}));
  EXPECT_EQ(world->startLights[1].offColour, world->startLights[0].offColour) << "lights 2 and 3 show light 1's colours";
  EXPECT_EQ(world->startLights[2].onColour, world->startLights[0].onColour);
  world->SetStartLight(0, true);
  EXPECT_EQ(colours.entries[5].colour, world->startLights[0].onColour);

  // A second model, or more than sixteen objects, disables them.
  const struct {
    int sameModel, otherModel;
    int32_t model;
    int objects;
  } cases[] = {{16, 0, 0, 16}, {17, 0, START_LIGHTS_CONFLICT, 16}, {1, 1, START_LIGHTS_CONFLICT, 1}};
  for (const auto& c : cases) {
    world->ClearStartLightTargets();
    for (int i = 0; i < world->objectCount; ++i) {
      world->objects[i]->Destroy();
      delete world->objects[i];
    }
    world->objectCount = 0;
    for (int k = 0; k < c.sameModel; ++k) content::AddObject(*world, Marker(k, 0, LAYOUT_START_LIGHT, 0, 0));
    for (int k = 0; k < c.otherModel; ++k) content::AddObject(*world, Marker(k, 9, LAYOUT_START_LIGHT, 0, 1));
    world->CollectStartObjects();
    EXPECT_EQ(world->startLightModel, c.model) << c.sameModel << " + " << c.otherModel;
    EXPECT_EQ(world->startLightObjectCount, c.objects) << c.sameModel << " + " << c.otherModel;
  }
}

TEST_F(TrackQueriesTest, ChoosingAndReversingConfigurations) {
  TrackWorld in;
  testing::BuildTestWorld(in);
  testing::WriteTestWorld(in);
  TrackWorld world;
  ASSERT_EQ(testing::LoadWorld(world, testing::TEST_CONFIG, testing::TEST_TRACK, 1, 0), WORLD_LOAD_DONE);
  const TrackPath before = world.configs[0].path;

  // Reversing twice gives the configuration back: nodes, start list masks
  // and lightmaps (whose turn, the two factors' product, is larger than a
  // map here).
  world.configs[0].shiftFactorA = 7;
  world.configs[0].shiftFactorB = 3;
  world.ReverseConfiguration();
  EXPECT_EQ(world.reversed, 1);
  EXPECT_NE(world.configs[0].path.lightmaps[0].pixels, before.lightmaps[0].pixels);
  EXPECT_NE(world.configs[0].path.startLists[0].entries, before.startLists[0].entries);
  world.ReverseConfiguration();
  EXPECT_EQ(world.reversed, 0);
  const TrackPath& after = world.configs[0].path;
  for (int i = 0; i < after.nodeCount; ++i) testing::ExpectSameNode(after.nodes[static_cast<size_t>(i)], before.nodes[static_cast<size_t>(i)], true);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(after.startLists[k].entries, before.startLists[k].entries);
  for (size_t m = 0; m < after.lightmaps.size(); ++m) {
    EXPECT_EQ(after.lightmaps[m].pixels, before.lightmaps[m].pixels);
    EXPECT_EQ(after.lightmaps[m].pixelData, before.lightmaps[m].pixelData);
  }

  const struct {
    int asked, reversed;
    int config, isReversed;
  } cases[] = {
      {0, 0, 1, 0},   // none asked: the first
      {1, 1, 1, 1},   // the loop may be reversed
      {5, 0, 2, 0},   // beyond the last: the last
      {2, 1, 2, 0},   // the line may not
      {1, 0, 1, 0},
  };
  for (const auto& c : cases) {
    world.SelectConfiguration(c.asked, c.reversed);
    EXPECT_EQ(world.configIndex, c.config) << c.asked << " " << c.reversed;
    EXPECT_EQ(world.reversed, c.isReversed) << c.asked << " " << c.reversed;
    EXPECT_EQ(world.currentPath, &world.configs[static_cast<size_t>(c.config - 1)].path);
  }
  // Back on the loop forwards, its nodes are as they were loaded.
  for (int i = 0; i < before.nodeCount; ++i) {
    testing::ExpectSameNode(world.configs[0].path.nodes[static_cast<size_t>(i)], before.nodes[static_cast<size_t>(i)], true);
  }
  // The line has no nodes with a surface piece: no check points there.
  world.SelectConfiguration(2, 0);
  EXPECT_EQ(world.highestCheckpoint, 0);
  world.SelectConfiguration(1, 0);
  EXPECT_EQ(world.highestCheckpoint, 1);
}

TEST_F(TrackQueriesTest, TheBumpTextureAndProfile) {
  auto world = EmptyWorld();
  world->BuildBumpTexture();
  // The profile: one smooth rise and fall, 0 to 64.
  EXPECT_EQ(world->bumpProfile[0], 0);
  EXPECT_EQ(world->bumpProfile[64], 32);
  EXPECT_EQ(world->bumpProfile[128], 64);
  EXPECT_EQ(world->bumpProfile[192], 32);
  EXPECT_EQ(world->bumpProfile[255], 0);
  // The texture: smooth bumps of at most 32 either way, tiling: a texel's
  // neighbour across the edge differs no more than one inside.
  int lowest = 0, highest = 0, steepest = 0, seam = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const int v = world->bumpTexture[y * 256 + x];
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
      const int right = world->bumpTexture[y * 256 + (x + 1) % 256];
      (x == 255 ? seam : steepest) = std::max(x == 255 ? seam : steepest, std::abs(right - v));
    }
  }
  EXPECT_GE(lowest, -32);
  EXPECT_LE(highest, 32);
  EXPECT_LT(lowest, -8);
  EXPECT_GT(highest, 8);
  EXPECT_LE(steepest, 8);
  EXPECT_LE(seam, steepest);
  // The same seed, the same texture.
  std::vector<int8_t> first(world->bumpTexture, world->bumpTexture + 256 * 256);
  world->BuildBumpTexture();
  EXPECT_TRUE(std::equal(first.begin(), first.end(), world->bumpTexture));
}

TEST_F(TrackQueriesTest, TheNearestCarPaysForAKnockedObject) {
  WorldRaceStandIn race;
  race.carPositions = {{10 * M, 0, 0}, {3 * M, 0, 0}, {-2 * M, 0, 0}};
  race.carRadii = {2.0f, 2.0f, 0.5f};
  UseWorldRaceStandIn(&race);
  EXPECT_EQ(NearestCarTo({0, 0, 0}, 1.0f), -1) << "only while a session runs";
  race.sessionRunning = true;
  const struct {
    double x, extra;
    int car;
  } cases[] = {{0.5, 1.0, 1}, {0.5, 0.4, -1}, {-1.6, 0, 2}, {-0.5, 3.0, 2}, {9, 0, 0}, {6.5, 0.4, -1}};
  for (const auto& c : cases) {
    race.knocks.clear();
    EXPECT_EQ(NearestCarTo({Fixed(c.x), 0, 0}, static_cast<float>(c.extra)), c.car) << c.x << " " << c.extra;
    EXPECT_EQ(race.knocks, c.car < 0 ? std::vector<int>{} : std::vector<int>{c.car});
  }
  // Without a session the ground has no height to give either.
  race.sessionRunning = false;
  EXPECT_EQ(WorldHeightAt(0, 0, M, false), 0);
}

}  // namespace
}  // namespace qov
