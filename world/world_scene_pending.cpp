// NOT YET: the world's draw pass and lighting. Until the track's meshes
// are built, the world is drawn as a plain: a green ground below the
// lowest node of the driving path and the road between each node's outer
// edges in grey; the skid marks lie on it and the cars waiting in the sort
// tree are finished far to near. The light scheme gives the camera its
// ambient and sky colours and its light's direction; no world object
// receives a car's shadow.
#include <algorithm>
#include <cmath>

#include "core/config.h"
#include "core/maths.h"
#include "graphics/camera.h"
#include "graphics/lighting.h"

#include "graphics/batches.h"
#include "graphics/colours.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/sort_tree.h"
#include "graphics/tyre_marks.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_scene.h"

namespace qov {

SortedCarFinisher FinishSortedCar = nullptr;

namespace {

constexpr float FIXED = 65536.0f;
constexpr float GROUND_REACH = 3000.0f;  // m each way from the path's first node
constexpr float GROUND_BELOW = 0.5f;     // m below the lowest node

void DrawPlain(const TrackPath& path) {
  if (path.nodeCount < 2) return;
  SetWorldBatchMaterial(DefaultMaterial);
  float low = 1e9f;
  for (int i = 0; i < path.nodeCount; ++i) low = std::min(low, path.nodes[static_cast<size_t>(i)].position.z / FIXED);
  const FixedVector& origin = path.nodes[0].position;
  const float cx = origin.x / FIXED, cy = origin.y / FIXED, z = low - GROUND_BELOW;
  const uint32_t green = PackColour(70, 110, 60);
  const int g0 = BatchWorldVertex(cx - GROUND_REACH, cy - GROUND_REACH, z, 0, 0, green);
  const int g1 = BatchWorldVertex(cx + GROUND_REACH, cy - GROUND_REACH, z, 0, 0, green);
  const int g2 = BatchWorldVertex(cx + GROUND_REACH, cy + GROUND_REACH, z, 0, 0, green);
  const int g3 = BatchWorldVertex(cx - GROUND_REACH, cy + GROUND_REACH, z, 0, 0, green);
  BatchTriangle(g0, g1, g2);
  BatchTriangle(g0, g2, g3);
  const uint32_t grey = PackColour(105, 105, 110);
  const int count = path.nodeCount + (path.IsClosed() ? 1 : 0);
  int previous[2] = {-1, -1};
  for (int n = 0; n < count; ++n) {
    const PathNode& node = path.nodes[static_cast<size_t>(n % path.nodeCount)];
    const FixedVector l = node.LateralPoint(node.outerLeft), r = node.LateralPoint(node.outerRight);
    const int a = BatchWorldVertex(l.x / FIXED, l.y / FIXED, l.z / FIXED, 0, 0, grey);
    const int b = BatchWorldVertex(r.x / FIXED, r.y / FIXED, r.z / FIXED, 0, 0, grey);
    if (previous[0] >= 0) {
      BatchTriangle(previous[0], previous[1], b);
      BatchTriangle(previous[0], b, a);
    }
    previous[0] = a;
    previous[1] = b;
  }
  const uint32_t cull = GfxGetRenderState(RS_CULLMODE);
  GfxSetRenderState(RS_CULLMODE, CULL_NONE);
  FlushWorldBatch();
  GfxSetRenderState(RS_CULLMODE, cull);
}

}  // namespace

void ApplyWorldLighting() {
  FixedCamera* camera = CurrentCamera;
  const TrackWorld* world = CurrentWorld;
  if (!camera || !world || world->lightSchemes.empty()) return;
  const LightScheme& scheme = world->GetLightScheme();
  camera->ambientColour = scheme.ambientColour;
  camera->secondColour = scheme.secondColour;
  const float ch = Cos(scheme.sunHeading), sh = Sin(scheme.sunHeading);
  const float cp = Cos(scheme.sunPitch), sp = Sin(scheme.sunPitch);
  const float direction[3] = {cp * ch, cp * sh, sp};
  camera->lightDirection = {static_cast<int32_t>(std::lround(direction[0] * 65536.0f)),
                            static_cast<int32_t>(std::lround(direction[1] * 65536.0f)),
                            static_cast<int32_t>(std::lround(direction[2] * 65536.0f))};
  LightingEnvironment& e = DefaultLightingEnvironment;
  const int sky[3] = {scheme.ambientColour.red, scheme.ambientColour.green, scheme.ambientColour.blue};
  const int sun[3] = {SunColour.red, SunColour.green, SunColour.blue};
  for (int i = 0; i < 3; ++i) {
    e.sunDirection[i] = direction[i];
    e.skyAmbient[i] = static_cast<float>(sky[i]) / 255.0f;
    e.sunColour[i] = static_cast<float>(sun[i]) * SunIntensity / 255.0f;
  }
}

bool WorldAllowsShadows() { return true; }

void AddShadowReceivers(WorldObject* const*, int, int) {}

void QueueSortedCar(void* car, int32_t key) {
  SortNode* node = RenderSortTree.Insert(key);
  if (!node) return;
  node->payload = car;
  node->kind = SORT_CAR;
}

void DrawWorldScene(const uint8_t*, int, int, int firstNode, int endNode) {
  const TrackWorld* world = CurrentWorld;
  if (world && world->loadStage == 0 && world->drivingPath) DrawPlain(*world->drivingPath);
  DrawSkidMarks(firstNode, endNode);
  RenderSortTree.Walk([](const SortNode& node) {
    if (node.kind == SORT_CAR && FinishSortedCar) FinishSortedCar(node.payload);
  });
}

}  // namespace qov
