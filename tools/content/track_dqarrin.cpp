#include "tools/content/track_dqarrin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/model_node.h"
#include "platform/files.h"
#include "tools/content/track_builder.h"
#include "tools/content/track_echo.h"
#include "tools/content/world_writer.h"
#include "world/attach_point.h"
#include "world/crowd_start_grid.h"
#include "world/figure_area.h"
#include "world/flag_object.h"
#include "world/layout_object.h"
#include "world/model_instance.h"
#include "world/point_set_shape.h"
#include "world/tree_object.h"

namespace qov::content {

namespace {

constexpr double NODE_STEP = 6.0;  // m between path nodes
constexpr double PIT_JOIN_X = 11.0;  // the pit lane's centre where it meets the road's right edge
constexpr double PIT_LEAVE_Y = 40.0;  // m up the main straight where the pit lane leaves it
constexpr int PROFILE_STRIDE = 4;  // path points between road profiles
constexpr float WALL_HEIGHT = 1.0f;  // m, the tyre barriers beyond the verges
const double VISIBILITY_RADII[3] = {300.0, 400.0, 600.0};  // in-car, follow, track camera

// Model list of the circuit.
enum { MODEL_CONE, MODEL_TYRES, MODEL_GANTRY, MODEL_TURBINE, MODEL_HUT, MODEL_NONE, MODEL_COUNT };

// The Grand Prix loop: every turn but the fourth is to the right (the loop
// runs clockwise). The last two straights close it and are worked out from
// where the rest ends.
std::vector<Segment> GrandPrixSegments(double south, double west) {
  return {Straight(700), Arc(50, 90),   Straight(250), Arc(150, -60), Straight(300),
          Arc(90, 120),  Straight(350), Arc(200, 60),  Straight(200), Arc(70, -30),
          Straight(south), Arc(60, 90), Straight(west), Arc(60, 90)};
}

std::vector<Segment> NationalSegments(double south, double west) {
  return {Straight(700), Arc(50, 90), Straight(250), Arc(60, 90), Straight(south), Arc(60, 90), Straight(west),
          Arc(60, 90)};
}

// Closes a loop made of `segments(south, west)`: the loop ends heading
// north, so the south and west straights take up what is left.
template <typename Make>
std::vector<Segment> ClosingSegments(Make segments) {
  std::vector<CentrePoint> open = TraceCentreLine(0, 0, 0, segments(0.0, 0.0), NODE_STEP, false);
  return segments(open.back().y, open.back().x);
}

// Segments of the Grand Prix loop with their own ground: the back straight
// rises over two crests, the long right-hander is banked.
constexpr int CREST_STRAIGHT = 6;
constexpr int BANKED_CORNER = 7;
constexpr int SECOND_CREST = 10;
constexpr double CREST_HEIGHT = 4.0;   // m
constexpr double SECOND_CREST_HEIGHT = 2.5;
constexpr double BANK = 0.1;           // rad
constexpr double BANK_RAMP = 40.0;     // m over which the bank comes and goes

double SmoothStep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Heights, grades and banks of the Grand Prix points; `lengths` are the
// segments' lengths.
void ShapeGround(std::vector<CentrePoint>& points, const std::vector<double>& lengths) {
  for (CentrePoint& p : points) {
    const double length = lengths[static_cast<size_t>(p.segment)];
    const double s = p.along / length;
    if (p.segment == CREST_STRAIGHT || p.segment == SECOND_CREST) {
      const double h = p.segment == CREST_STRAIGHT ? CREST_HEIGHT : SECOND_CREST_HEIGHT;
      p.z = h * std::sin(M_PI * s) * std::sin(M_PI * s);
      p.grade = h * M_PI / length * std::sin(2 * M_PI * s);
    } else if (p.segment == BANKED_CORNER) {
      p.bank = BANK * SmoothStep(p.along / BANK_RAMP) * SmoothStep((length - p.along) / BANK_RAMP);
    }
  }
}

std::vector<double> SegmentLengths(const std::vector<Segment>& segments) {
  std::vector<double> lengths;
  for (const Segment& s : segments) lengths.push_back(s.radius == 0 ? s.length : s.radius * std::fabs(s.degrees) * M_PI / 180.0);
  return lengths;
}

// The point of the line nearest to (x, y).
int NearestPoint(const std::vector<CentrePoint>& points, double x, double y) {
  int best = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    if (std::hypot(points[i].x - x, points[i].y - y) < std::hypot(points[best].x - x, points[best].y - y)) {
      best = static_cast<int>(i);
    }
  }
  return best;
}

void SetName(char* field, size_t size, const char* text) {
  memset(field, 0, size);
  snprintf(field, size, "%s", text);
}

LightScheme Scheme(const char* name, const char* sky, Colour sun, Colour ambient, float sunHeading, float sunPitch) {
  LightScheme s;
  SetName(s.name, sizeof s.name, name);
  SetName(s.skyName, sizeof s.skyName, sky);
  s.sunColour = sun;
  s.secondColour = {90, 110, 140, 0};
  s.ambientColour = ambient;
  s.ambientLevel = 0.45f;
  s.sunLevel = 0.9f;
  s.lightValue = 1.0f;
  s.sunHeading = sunHeading;
  s.sunPitch = sunPitch;
  s.lastColour = {128, 128, 128, 0};
  return s;
}

WorldModel ShapeModel(PointSetShape* shape, uint8_t physicsMode, float density) {
  WorldModel m;
  m.kind = WORLD_MODEL_SHAPE;
  m.shape = shape;
  m.stiffness = 20000.0f;
  m.friction = 0.8f;
  m.damping = 400.0f;
  m.density = density;
  m.flagBytes[MODEL_PHYSICS_MODE_BYTE] = physicsMode;
  m.flagBytes[MODEL_LAYOUT_BYTE] = 1;
  return m;
}

WorldModel ObjectModel(ModelNode* node, bool layoutModel) {
  WorldModel m;
  m.kind = WORLD_MODEL_OBJECT;
  m.node = node;
  m.stiffness = 50000.0f;
  m.friction = 0.7f;
  m.damping = 800.0f;
  m.density = 40.0f;
  m.flagBytes[MODEL_PHYSICS_MODE_BYTE] = layoutModel ? 1 : 0;
  m.flagBytes[MODEL_LAYOUT_BYTE] = layoutModel ? 1 : 0;
  return m;
}

LayoutObject* Placed(double x, double y, float heading, int model, int32_t flags = 0) {
  LayoutObject* o = new LayoutObject(Fixed(x), Fixed(y));
  o->heading = heading;
  o->objectFlags = flags | (model < 0 ? LAYOUT_NO_MODEL : 0);
  o->modelIndex = static_cast<int16_t>(model);
  return o;
}

TrackCameraObject* Camera(double x, double y, float height, int32_t flags, float zoom) {
  TrackCameraObject* c = new TrackCameraObject(Fixed(x), Fixed(y));
  c->cameraFlags = flags;
  c->height = height;
  c->zoom = zoom;
  if (flags & CAMERA_ZOOM_BY_DISTANCE) {
    c->farDistance = 150.0f;
    c->nearZoom = 1.0f;
    c->nearDistance = 20.0f;
  }
  if (flags & CAMERA_FIXED_DIRECTION) c->pitch = -0.15f;
  return c;
}

TreeObject* Tree(double x, double y, int i) {
  TreeObject* t = new TreeObject(Fixed(x), Fixed(y));
  t->leafKind = i % 4;
  t->leafRing = 3;
  t->trunkLength = 2.0f + static_cast<float>(i % 3);
  t->trunkRadius = 0.3f;
  t->spread = 3;
  t->seed = (i * 7) % 64;
  t->leafCount = i % 2 ? 16 : 32;
  t->leafSize = t->secondLeafSize = 2.0f;
  t->detailDistance = 120.0f;
  t->treeFlags = (i % 2 ? TREE_LEAF_RING : 0) | (i % 3 == 0 ? TREE_RANDOM_LENGTHS : 0);
  return t;
}

void AddRegionRectangle(TrackWorld& world, double x0, double y0, double x1, double y1, int id, float base) {
  int first = world.regionPointCount;
  const double corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (const auto& c : corners) world.regionPoints[world.regionPointCount++] = {Fixed(c[0]), Fixed(c[1])};
  world.regionTriangles[world.regionTriangleCount++] = {{first, first + 1, first + 2}, id, base};
  world.regionTriangles[world.regionTriangleCount++] = {{first, first + 2, first + 3}, id, base};
}

// The point `offset` metres to the right of a centre line point.
void Beside(const CentrePoint& p, double offset, double& x, double& y) {
  x = p.x + offset * std::cos(p.heading);
  y = p.y - offset * std::sin(p.heading);
}

}  // namespace

std::vector<CentrePoint> DqarrinPitLane() {
  return TraceCentreLine(PIT_JOIN_X, PIT_LEAVE_Y, 0, {Arc(60, 25), Arc(60, -25), Straight(380), Arc(60, -25), Arc(60, 25)},
                         NODE_STEP, false);
}

void BuildDqarrinCircuit(TrackWorld& world) {
  // What stands beside the road and throws the cars' sound back.
  std::vector<EchoReflector> walls;
  for (int i = 0; i < 12; ++i) world.materialValues[i] = -0.25f * static_cast<float>(i % 4);
  world.materialHeader = 1;
  world.lightRatioA = 1.2f;
  world.lightRatioB = 0.8f;
  world.crowdDensity = 0.6f;

  world.lightSchemes = {Scheme("Day", "sky_day", {255, 245, 225, 0}, {120, 130, 150, 0}, 2.3f, 0.9f),
                        Scheme("Evening", "sky_dusk", {255, 170, 110, 0}, {90, 80, 100, 0}, 4.4f, 0.25f),
                        Scheme("Overcast", "sky_cloud", {190, 195, 200, 0}, {150, 150, 155, 0}, 1.0f, 1.2f)};
  world.lightSchemeCount = static_cast<int32_t>(world.lightSchemes.size());

  const int asphalt = AddMaterial(world, "asphalt", "asphalt", 0, {80, 80, 84, 0});
  const int kerb = AddMaterial(world, "kerb", "kerb_red", 1, {200, 60, 50, 0});
  const int grass = AddMaterial(world, "grass", "grass", 2, {70, 130, 50, 0});
  const int gravel = AddMaterial(world, "gravel", "gravel", 4, {170, 150, 110, 0});
  const int pit = AddMaterial(world, "pit", "pit_concrete", 6, {150, 150, 145, 0});
  const int cloth = AddMaterial(world, "flag", "flag_cloth", 0, {230, 230, 240, 0});
  AddMaterial(world, "sky", "s_sky", 0, {255, 255, 255, 0});
  const int rubber = AddMaterial(world, "rubber", "tyre_wall", 0, {30, 30, 30, 0});
  const int fence = AddMaterial(world, "fence", "fence_ATEST", 0, {160, 160, 160, 0});
  const int cone = AddMaterial(world, "cone", "cone_ALPHA", 0, {250, 120, 20, 0});

  world.models.resize(MODEL_COUNT);
  world.models[MODEL_CONE] = ShapeModel(MakeLatheShape("cone", {{0.0f, 0.5f}, {0.14f, 0.03f}, {0.18f, 0.0f}}, cone, 12), 2, 5.0f);
  world.models[MODEL_TYRES] = ShapeModel(MakeLatheShape("tyres", {{0.0f, 1.0f}, {0.32f, 1.0f}, {0.32f, 0.0f}}, rubber, 16), 1, 60.0f);
  ModelNode* gantry = MakeBoxModel("gantry", 0.4f, 0.3f, 3.0f, {"gantry", "l_red1", "l_red2", "l_red3", "l_green"});
  // The lamps' colours are the ones the start lights switch.
  for (size_t k = 1; k < gantry->colours.entries.size(); ++k) {
    char* name = gantry->colours.entries[k].name;
    memset(name, 0, sizeof gantry->colours.entries[k].name);
    memcpy(name, gantry->materials[k].name, std::min(strlen(gantry->materials[k].name), sizeof gantry->colours.entries[k].name - 1));
  }
  world.models[MODEL_GANTRY] = ObjectModel(gantry, false);
  ModelNode* turbine = MakeBoxModel("turbine", 1.0f, 1.0f, 15.0f, {"turbine_mast"});
  ModelNode* rotor = MakeBoxModel("rotor", 12.0f, 0.3f, 0.5f, {"turbine_blade"});
  rotor->position = {0, Fixed(-1.2), Fixed(29.0)};
  turbine->subNodes.push_back(std::move(*rotor));
  delete rotor;
  world.models[MODEL_TURBINE] = ObjectModel(turbine, false);
  world.models[MODEL_HUT] = ObjectModel(MakeBoxModel("hut", 1.5f, 1.5f, 1.3f, {"hut_wall", "hut_roof"}), true);
  world.models[MODEL_NONE].kind = 2;
  world.modelCount = MODEL_COUNT;

  // Configurations: bit n of a configuration mask is configuration n.
  const uint16_t GP = 1 << 1, NATIONAL = 1 << 2, SPRINT = 1 << 3;
  const RoadShape road{6.0f, 1.0f, 10.0f};
  const SurfaceMaterials surface{grass, kerb, asphalt, rubber};
  const std::vector<Segment> gpSegments = ClosingSegments(GrandPrixSegments);
  std::vector<CentrePoint> gp = TraceCentreLine(0, 0, 0, gpSegments, NODE_STEP, true);
  ShapeGround(gp, SegmentLengths(gpSegments));
  std::vector<CentrePoint> national = TraceCentreLine(0, 0, 0, ClosingSegments(NationalSegments), NODE_STEP, true);
  std::vector<CentrePoint> sprint(gp.begin(), gp.begin() + static_cast<long>(gp.size() * 45 / 100));

  world.configs.resize(3);
  world.configCount = 3;
  SetName(world.configs[0].name, sizeof world.configs[0].name, "Grand Prix");
  SetName(world.configs[1].name, sizeof world.configs[1].name, "National");
  SetName(world.configs[2].name, sizeof world.configs[2].name, "Sprint");
  FillPath(world.configs[0].path, gp, PATH_CLOSED | PATH_DRIVING | PATH_REVERSIBLE | PATH_NODE_TABLES, road,
           world.lightSchemeCount, 8);
  FillPath(world.configs[1].path, national, PATH_CLOSED | PATH_DRIVING | PATH_REVERSIBLE, road, world.lightSchemeCount, 8);
  FillPath(world.configs[2].path, sprint, PATH_DRIVING, road, world.lightSchemeCount, 8);
  world.configs[2].shiftFactorA = 0;

  // The pit lane beside the main straight: it leaves the road's right edge
  // after 40 m, runs 11 m further right along the straight and joins the
  // road again before the first turn. Its pieces come first in the object
  // list, so that where it lies on the road's verge its own surface is
  // found; where it leaves and joins the road it has no left verge of its
  // own, so that it never covers the road.
  std::vector<CentrePoint> pitLane = DqarrinPitLane();
  RoadSurface lane;
  lane.road = RoadShape{5.0f, 0.3f, 1.0f};
  lane.materials = SurfaceMaterials{gravel, pit, pit, rubber};
  lane.stride = PROFILE_STRIDE;
  // A barrier along the lane's outer side only: on its inner side it meets
  // the road's verge.
  lane.wallHeight = WALL_HEIGHT;
  lane.openLeft = [](const CentrePoint&, const CentrePoint&) { return true; };
  lane.bareLeftVerge = [](const CentrePoint& a, const CentrePoint& b) {
    return std::min(a.x, b.x) < PIT_JOIN_X + 2.5;
  };
  AddRoadSurface(world, pitLane, false, lane);

  // Timing lines: the finish 150 m up the main straight, splits spread over
  // each loop.
  const int finish = NearestPoint(gp, 0, 150);
  RoadSurface loop;
  loop.road = road;
  loop.materials = surface;
  loop.stride = PROFILE_STRIDE;
  // The loops share the main straight, whose right side opens onto the pit
  // lane where a piece lies wholly between where the lane leaves and where
  // it comes back: the pieces at either end keep their wall, which meets
  // the lane's outer one (a wall stops only what comes from its front).
  loop.wallHeight = WALL_HEIGHT;
  const double pitLaneEnd = pitLane.back().y;
  loop.openRight = [pitLaneEnd](const CentrePoint& a, const CentrePoint& b) {
    return std::fabs(a.x) < 1 && std::fabs(b.x) < 1 && std::min(a.y, b.y) >= PIT_LEAVE_Y &&
           std::max(a.y, b.y) <= pitLaneEnd;
  };
  loop.configMask = loop.checkpointConfigMask = GP;
  loop.checkPoints = {{finish, 1}, {static_cast<int>(gp.size()) / 3, 2}, {static_cast<int>(gp.size()) * 2 / 3, 3}};
  AddRoadSurface(world, gp, true, loop);
  loop.configMask = loop.checkpointConfigMask = NATIONAL;
  loop.checkPoints = {{NearestPoint(national, 0, 150), 1}, {static_cast<int>(national.size()) / 2, 2}};
  AddRoadSurface(world, national, true, loop);
  loop.configMask = loop.checkpointConfigMask = SPRINT;
  loop.checkPoints = {{static_cast<int>(sprint.size()) / 2, 2}, {static_cast<int>(sprint.size()) - 2, 1}};
  AddRoadSurface(world, sprint, false, loop);

  AreaObject* pitArea = new AreaObject(Fixed(PIT_JOIN_X + 11.24), Fixed(280));
  pitArea->heading = static_cast<float>(M_PI / 2);
  pitArea->halfLength = 190.0f;
  pitArea->halfWidth = 7.0f;
  pitArea->speedLimit = 60;
  pitArea->areaFlags = AREA_HAS_CAMERA;
  // Above the kerb between the road and the lane: the race camera places it
  // on the driving path, which reaches only 2 m past the road's edge.
  pitArea->cameraPoint = {Fixed(7), Fixed(330), Fixed(6)};
  pitArea->cameraFov = 40.0f;
  AddObject(world, pitArea);
  AreaObject* paddock = new AreaObject(Fixed(60), Fixed(330));
  paddock->heading = static_cast<float>(M_PI / 2);
  paddock->halfLength = 200.0f;
  paddock->halfWidth = 25.0f;
  paddock->speedLimit = 30;
  AddObject(world, paddock);
  for (int k = 0; k < 20; ++k) {
    AddObject(world, Placed(25, 150 + 12.0 * k, 0, -1, LAYOUT_PLACE_MARK | LAYOUT_PIT_PLACE), 0xFFFF);
    static_cast<LayoutObject*>(world.objects[world.objectCount - 1])->markerIndex = static_cast<uint8_t>(k + 1);
  }

  // Start grids behind the finish piece in either direction of driving (a
  // car times its line where it first touches the piece), and the sprint's
  // own at the start of the straight.
  const double lineForwards = gp[static_cast<size_t>(finish / PROFILE_STRIDE * PROFILE_STRIDE)].y;
  const double lineReversed = gp[static_cast<size_t>(finish / PROFILE_STRIDE * PROFILE_STRIDE + PROFILE_STRIDE)].y;
  StartGridObject* sprintGrid = new StartGridObject(Fixed(0), Fixed(60));
  sprintGrid->placesPerRow = 2;
  sprintGrid->rows = 4;
  sprintGrid->width = 6.0f;
  sprintGrid->rowSpacing = 14.0f;
  sprintGrid->stagger = 7.0f;
  AddObject(world, sprintGrid, SPRINT, 1);
  StartGridObject* grid = new StartGridObject(Fixed(0), Fixed(lineForwards - 8));
  grid->placesPerRow = 2;
  grid->rows = 12;
  grid->width = 6.0f;
  grid->rowSpacing = 14.0f;
  grid->stagger = 7.0f;
  AddObject(world, grid, GP | NATIONAL, 1);
  StartGridObject* reverseGrid = new StartGridObject(Fixed(0), Fixed(lineReversed + 8));
  reverseGrid->heading = static_cast<float>(M_PI);
  reverseGrid->gridFlags = GRID_REVERSE_ACROSS;
  reverseGrid->width = 6.0f;
  reverseGrid->rowSpacing = 14.0f;
  reverseGrid->stagger = 7.0f;
  AddObject(world, reverseGrid, GP | NATIONAL, 2);

  // Start lights on both sides of the finish line.
  const double finishY = lineForwards;
  AddObject(world, Placed(-9, finishY, 0, MODEL_GANTRY, LAYOUT_START_LIGHT));
  AddObject(world, Placed(9, finishY, 0, MODEL_GANTRY, LAYOUT_START_LIGHT));
  for (double x : {-9.0, 9.0}) walls.push_back({x, finishY - 0.3, x, finishY + 0.3, 0.3});

  // Cones along the pit entry, tyre stacks outside the slow corners, huts.
  for (int k = 0; k < 10; ++k) AddObject(world, Placed(7.5 + 0.9 * k, 45 + 5.0 * k, 0, MODEL_CONE));
  const double tyreSpots[][2] = {{gp[120].x, gp[120].y}, {gp[gp.size() * 3 / 4].x, gp[gp.size() * 3 / 4].y}};
  for (const auto& spot : tyreSpots) {
    for (int k = 0; k < 6; ++k) AddObject(world, Placed(spot[0] - 22 + 0.7 * k, spot[1] + 22, 0, MODEL_TYRES));
  }
  for (int k = 0; k < 4; ++k) {
    const CentrePoint& p = gp[gp.size() * static_cast<size_t>(k) / 4 + 40];
    double x, y;
    Beside(p, -24, x, y);
    AddObject(world, Placed(x, y, static_cast<float>(-p.heading), MODEL_HUT));
    // The hut's side to the road, 3 m along it.
    double fx, fy;
    Beside(p, -22.5, fx, fy);
    const double ux = 1.5 * std::sin(p.heading), uy = 1.5 * std::cos(p.heading);
    walls.push_back({fx - ux, fy - uy, fx + ux, fy + uy, 0.5});
    FigureObject* marshal = new FigureObject(Fixed(x + 2), Fixed(y));
    marshal->heading = static_cast<float>(-p.heading - M_PI / 2);
    AddObject(world, marshal);
  }

  // A wind turbine on the hill inside the loop, and a placed model slot
  // without a model.
  ModelInstanceObject* windmill = new ModelInstanceObject(Fixed(420), Fixed(820));
  windmill->modelIndex = MODEL_TURBINE;
  windmill->height = 4.0f;
  AddObject(world, windmill);
  ModelInstanceObject* empty = new ModelInstanceObject(Fixed(430), Fixed(500));
  AddObject(world, empty);

  // Grandstands on the left of the main straight: each block's front is
  // a wall of people and seats.
  for (int block = 0; block < 4; ++block) walls.push_back({-26, 190 + 70.0 * block, -26, 250 + 70.0 * block, 0.7});
  for (int r = 0; r < 6; ++r) {
    for (int block = 0; block < 4; ++block) {
      CrowdRowObject* row = new CrowdRowObject(Fixed(-26 - 1.2 * r), Fixed(220 + 70.0 * block));
      row->heading = static_cast<float>(M_PI / 2);
      row->length = 60.0f;
      row->startHeight = row->endHeight = 0.8f * static_cast<float>(r);
      row->startPose = 0.3f;
      row->endPose = 0.7f;
      row->poseGroup = 1;
      AddObject(world, row);
    }
  }

  // Flags by the finish line, cameras round the loop, trees outside it.
  for (int k = 0; k < 6; ++k) {
    FlagObject* flag = new FlagObject(Fixed(-16), Fixed(finishY - 25 + 10.0 * k));
    flag->top = 5.0f;
    flag->clothWidth = 2.0f;
    flag->clothHeight = 1.4f;
    flag->materialIndex = static_cast<uint16_t>(cloth);
    flag->flagFlags = k % 2;
    AddObject(world, flag);
  }
  const int32_t cameraKinds[4] = {0, CAMERA_AIM_FIXED_ZOOM, CAMERA_ZOOM_BY_DISTANCE, CAMERA_FIXED_DIRECTION};
  for (int k = 0; k < 8; ++k) {
    const CentrePoint& p = gp[gp.size() * static_cast<size_t>(k) / 8 + 10];
    double x, y;
    Beside(p, k % 2 ? 30 : -30, x, y);
    TrackCameraObject* camera = Camera(x, y, 6.0f + static_cast<float>(k % 3) * 2, cameraKinds[k % 4], 1.5f);
    camera->heading = static_cast<float>(-p.heading);
    AddObject(world, camera);
  }
  for (size_t i = 5, n = 0; i < gp.size(); i += 10, ++n) {
    double x, y;
    Beside(gp[i], -40 - 6.0 * static_cast<double>(n % 3), x, y);
    TreeObject* tree = Tree(x, y, static_cast<int>(n));
    int index = AddObject(world, tree);
    if (n % 4 == 0) world.objects[index]->collisionRadius = 30;
  }

  // A fence beside the start of the straight: two textured panels.
  AttachPointObject* fenceProfile = new AttachPointObject(Fixed(-12), Fixed(40));
  fenceProfile->flags = ATTACH_TEXTURED;
  fenceProfile->material = static_cast<uint16_t>(fence);
  fenceProfile->heading = static_cast<float>(M_PI / 2);
  const double fencePoints[4][2] = {{-40, 0}, {40, 0}, {40, 2}, {-40, 2}};
  for (const auto& fp : fencePoints) {
    AttachPoint point;
    point.offset = Fixed(fp[0]);
    point.height = Fixed(fp[1]);
    fenceProfile->points.push_back(point);
  }
  fenceProfile->panels = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}};
  AddObject(world, fenceProfile);
  // A wire fence lets most of the sound through.
  walls.push_back({-12, 0, -12, 80, 0.2});

  AddRegionRectangle(world, 15, 100, 29, 560, 1, -1.0f);
  AddRegionRectangle(world, 35, 130, 85, 530, 2, -1.0f);

  for (TrackConfiguration& config : world.configs) BuildVisibility(world, config.path, VISIBILITY_RADII);
  for (TrackConfiguration& config : world.configs) FillEchoTables(config.path, walls);
  AddSchemeLighting(world);
}

void BuildDqarrinAutocross(TrackWorld& world) {
  for (float& v : world.materialValues) v = 0;
  world.lightSchemes = {Scheme("Day", "sky_day", {255, 245, 225, 0}, {120, 130, 150, 0}, 2.3f, 0.9f)};
  world.lightSchemeCount = 1;
  const int asphalt = AddMaterial(world, "asphalt", "asphalt", 0, {80, 80, 84, 0});
  const int grass = AddMaterial(world, "grass", "grass", 2, {70, 130, 50, 0});
  const int kerb = AddMaterial(world, "kerb", "kerb_red", 1, {200, 60, 50, 0});
  const int cone = AddMaterial(world, "cone", "cone_ALPHA", 0, {250, 120, 20, 0});
  const int tyres = AddMaterial(world, "rubber", "tyre_wall", 0, {30, 30, 30, 0});
  world.models.resize(1);
  world.models[0] = ShapeModel(MakeLatheShape("cone", {{0.0f, 0.5f}, {0.14f, 0.03f}, {0.18f, 0.0f}}, cone, 12), 2, 5.0f);
  world.modelCount = 1;

  std::vector<CentrePoint> oval =
      TraceCentreLine(0, 0, 0, {Straight(120), Arc(25, 180), Straight(120), Arc(25, 180)}, NODE_STEP, true);
  world.configs.resize(1);
  world.configCount = 1;
  SetName(world.configs[0].name, sizeof world.configs[0].name, "Autocross");
  const RoadShape road{5.0f, 0.5f, 6.0f};
  FillPath(world.configs[0].path, oval, PATH_CLOSED | PATH_DRIVING, road, 1, 4);
  RoadSurface surface;
  surface.road = road;
  surface.materials = SurfaceMaterials{grass, kerb, asphalt, tyres};
  surface.stride = PROFILE_STRIDE;
  surface.wallHeight = WALL_HEIGHT;
  surface.checkPoints = {{NearestPoint(oval, 0, 60), 1}, {static_cast<int>(oval.size()) / 2, 2}};
  surface.checkpointConfigMask = 1 << 1;
  AddRoadSurface(world, oval, true, surface);
  for (int k = 0; k < 6; ++k) {
    AddObject(world, Placed(-2 + 4.0 * (k % 2), 50 - 8.0 * k, 0, -1, LAYOUT_PLACE_MARK));
    static_cast<LayoutObject*>(world.objects[world.objectCount - 1])->markerIndex = static_cast<uint8_t>(k + 1);
  }
  for (int k = 0; k < 12; ++k) AddObject(world, Placed(-8 + (k % 2) * 16, 10 + 9.0 * k, 0, 0));
  AddObject(world, Camera(40, 60, 8, CAMERA_ZOOM_BY_DISTANCE, 2.0f));
  // The paddock lies beyond the far straight's tyre wall (11.5 m from its
  // centre line at x 50): a car on the road is never in it.
  AreaObject* paddock = new AreaObject(Fixed(70), Fixed(60));
  paddock->heading = static_cast<float>(M_PI / 2);
  paddock->halfLength = 40.0f;
  paddock->halfWidth = 6.0f;
  paddock->speedLimit = 40;
  AddObject(world, paddock);
  FigureObject* marshal = new FigureObject(Fixed(-15), Fixed(60));
  marshal->heading = static_cast<float>(M_PI / 2);
  AddObject(world, marshal);
  for (int k = 0; k < 8; ++k) AddObject(world, Tree(-30, -20 + 25.0 * k, k));
  AddRegionRectangle(world, 64, 20, 76, 100, 1, -1.0f);

  BuildVisibility(world, world.configs[0].path, VISIBILITY_RADII);
  AddSchemeLighting(world);
}

bool WriteDqarrin(const std::string& dataDir, std::string& error) {
  std::string wld = dataDir + "/wld/";
  {
    TrackWorld world;
    BuildDqarrinCircuit(world);
    if (!WriteWorldFiles(world, wld + "DQ1.wld", wld + "DQ.lgh", WorldFileOptions{}, error)) return false;
  }
  TrackWorld world;
  BuildDqarrinAutocross(world);
  WorldFileOptions options;
  options.separateLighting = false;
  return WriteWorldFiles(world, wld + "DQ2.wld", "", options, error);
}

}  // namespace qov::content
