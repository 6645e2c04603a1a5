// What a loaded world derives from its objects for the selected
// configuration: its paths, check points and start lights. The object grid,
// the probes through it, the start places, the bump texture and the race
// reset belong to the drivable geometry and are not built yet; until then
// their stages do nothing and the probes cross nothing.
#include <algorithm>

#include "world/curve_surface.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {

namespace {

WorldProbeFunction testProbe = nullptr;

// Reverses a lightmap's pixels, then moves the first k to the end.
template <typename T>
void TurnPixels(std::vector<T>& pixels, int64_t k) {
  if (pixels.empty()) return;
  std::reverse(pixels.begin(), pixels.end());
  int64_t n = static_cast<int64_t>(pixels.size());
  // The two factors come from the file: the turn stays inside the map.
  int64_t shift = ((k % n) + n) % n;
  std::rotate(pixels.begin(), pixels.begin() + shift, pixels.end());
}

}  // namespace

void SetWorldProbeForTesting(WorldProbeFunction probe) { testProbe = probe; }

bool ProbeWorldObjects(const FixedVector& point, const FixedVector& probe, ContactTrace& trace) {
  trace.point = point;
  trace.probe = probe;
  trace.fraction = 0;
  if (testProbe) return testProbe(point, probe, trace);
  return false;
}

void TrackWorld::SetCurrentPaths() {
  currentPath = pathWithNodes = drivingPath = aiPath = nullptr;
  if (configIndex < 1 || configIndex > configCount) return;
  TrackPath& path = configs[static_cast<size_t>(configIndex - 1)].path;
  currentPath = &path;
  if (!path.HasNodes()) return;
  pathWithNodes = &path;
  if (!(path.pathFlags & PATH_DRIVING)) return;
  drivingPath = &path;
  if (path.pathFlags & PATH_CLOSED) {
    aiPath = &path;
  } else if (WorldRaceLength() >= 2) {
    // A point-to-point road is driven once.
    SetWorldRaceLength(1);
  }
}

void TrackWorld::ReverseConfiguration() {
  if (configIndex < 1 || configIndex > configCount) {
    reversed = 0;
    return;
  }
  TrackConfiguration& config = configs[static_cast<size_t>(configIndex - 1)];
  TrackPath& path = config.path;
  if (path.pathFlags & PATH_REVERSIBLE) {
    ReversePathNodes(path.nodes.data(), path.nodeCount);
    for (CountedArray& list : path.startLists) list.ReverseByteBits();
    reversed = !reversed;
  }
  int64_t k = int64_t{config.shiftFactorA} * config.shiftFactorB;
  for (PathLightmap& map : path.lightmaps) {
    TurnPixels(map.pixels, k);
    TurnPixels(map.pixelData, k);
  }
}

void TrackWorld::FindHighestCheckpoint() {
  highestCheckpoint = 0;
  if (configIndex < 0 || configIndex > 15) return;
  for (int i = 0; i < objectCount; ++i) {
    if (objects[i]->GetType() != WOT_CURVE_SURFACE) continue;
    const CurveSurfaceObject* piece = static_cast<const CurveSurfaceObject*>(objects[i]);
    if (piece->checkpointConfigMask & (1u << configIndex)) {
      highestCheckpoint = std::max(highestCheckpoint, static_cast<int32_t>(piece->checkpointIndex));
    }
  }
}

void TrackWorld::BuildObjects(bool all) {
  for (int i = 0; i < objectCount; ++i) {
    if (all || !objects[i]->IsMesh()) objects[i]->Build();
  }
}

void TrackWorld::ResetStartLights() {
  for (StartLight& light : startLights) {
    for (Colour*& target : light.targets) target = nullptr;
    light.targetCount = 0;
  }
}

void TrackWorld::CollectStartObjects() {
  if (configIndex >= 1 && configIndex <= configCount) {
    SetCurrentPaths();
  } else {
    currentPath = pathWithNodes = drivingPath = aiPath = nullptr;
  }
}

void TrackWorld::BuildObjectGrid() {}

void TrackWorld::BuildBumpTexture() {}

void TrackWorld::ResetForRace() {}

void TrackWorld::LoadSkyMaterials() {}

void TrackWorld::StartGraphicsLoad(int option) {
  graphicsOption = option;
  graphicsSubState = 1;
  SetLoadingText(WorldText("3a_prgrebld"));
  loadStage = 17;
}

void TrackWorld::BuildGraphics() {
  // The meshes and textures are built by the graphics engine; without it
  // there is nothing to build.
  graphicsSubState = 0;
}

}  // namespace qov
