// What a loaded world derives from its objects for the selected
// configuration and direction: its paths, check points, start lights, start
// and pit places and areas, and the track-area box that sizes the object
// grid.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

#include "graphics/model_node.h"
#include "world/crowd_start_grid.h"
#include "world/curve_surface.h"
#include "world/figure_area.h"
#include "world/layout_object.h"
#include "world/path_follower.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {

namespace {

// Reverses a lightmap's pixels, then moves the first k to the end.
template <typename T>
void TurnPixels(std::vector<T>& pixels, int64_t k) {
  // An empty map would make n zero, and the remainder below is undefined for a zero divisor.
  if (pixels.empty()) return;
  std::reverse(pixels.begin(), pixels.end());
  int64_t n = static_cast<int64_t>(pixels.size());
  // The two factors come from the file: the turn stays inside the map.
  int64_t shift = ((k % n) + n) % n;
  // With pixels 0 1 2 3 4 and k = -2 the shift is 3, so the reversed 4 3 2 1 0 ends as 1 0 4 3 2.
  std::rotate(pixels.begin(), pixels.begin() + shift, pixels.end());
}

// The names of the model colours that show start lights 1-4.
const char* const START_LIGHT_NAMES[4] = {"l_red1", "l_red2", "l_red3", "l_green"};

// The ten characters may be full without a terminator, so the length is taken with a bound.
// Comparing lengths first keeps "l_red12" from matching l_red1, while "L_RED1" does match.
bool SameColourName(const char (&name)[10], const char* key) {
  size_t n = strnlen(name, sizeof name);
  return n == strlen(key) && strncasecmp(name, key, n) == 0;
}

}  // namespace

// The four pointers narrow step by step on one path: selected, with nodes, drivable, closed. All
// are cleared first, so an early return leaves the remaining ones null instead of pointing at the
// former configuration.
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

// Works on whatever configuration configIndex names at the moment, so the caller must set the
// index first. The flag changes only together with the nodes, which keeps it a true record of
// their present order.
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
  // Turning a map twice by the same k gives back its first order: pixel i comes from place n - 1 -
  // (i + k) mod n, and that mapping is its own inverse. The same call therefore reverses and
  // restores.
  int64_t k = int64_t{config.shiftFactorA} * config.shiftFactorB;
  for (PathLightmap& map : path.lightmaps) {
    TurnPixels(map.pixels, k);
    TurnPixels(map.pixelData, k);
  }
}

// A number above the count picks the last configuration; zero or less picks the first, or 0 when
// the world has none.
void TrackWorld::SelectConfiguration(int n, int reverse) {
  if (n > 0) {
    n = std::min(n, static_cast<int>(configCount));
  } else {
    n = configCount > 0 ? 1 : 0;
  }
  const bool wantReversed = reverse != 0;
  if (n == configIndex && wantReversed == (reversed != 0)) return;
  // The old configuration goes back to its forward order while configIndex still names it; after
  // the index moves, the wrong path would be turned.
  if (reversed) ReverseConfiguration();
  StartLightsOff();
  ClearStartLightTargets();
  configIndex = n;
  if (n != 0 && wantReversed && (configs[static_cast<size_t>(n - 1)].path.pathFlags & PATH_REVERSIBLE)) {
    ReverseConfiguration();
  }
  // The lists come before the grid because CollectStartObjects sets the origin and cell sizes that
  // BuildObjectGrid divides by.
  RebuildObjectLists(false);
  BuildObjectGrid();
  if (configIndex >= 1 && configIndex <= configCount) {
    if (aiPath) WorldLoadPathKnowledge(*this);
    // The check points are found by probing the ground, by default through the object grid, so
    // this has to follow BuildObjectGrid.
    if (currentPath) currentPath->IndexCheckpoints();
  }
}

void TrackWorld::FindHighestCheckpoint() {
  highestCheckpoint = 0;
  // The index is used as a bit number in the mask: configuration 3 tests bit value 8. Outside 0-15
  // the result stays 0, which IndexCheckpoints takes as no check points to miss.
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
    // A change of configuration passes false and leaves the mesh objects as they were built.
    if (all || !objects[i]->IsMesh()) objects[i]->Build();
  }
}

void TrackWorld::ResetStartLights() {
  for (int n = 0; n < 4; ++n) SetStartLight(n, false);
  ClearStartLightTargets();
}

// The light targets are dropped at the start and found again by CollectStartObjects at the end, so
// a reset any later would lose them.
void TrackWorld::RebuildObjectLists(bool all) {
  ResetStartLights();
  materials.InitColours();
  FindHighestCheckpoint();
  BuildObjects(all);
  CollectStartObjects();
}

// The cast relies on the caller having checked for WOT_LAYOUT. An object that counts as a start
// light is never also taken as a start or pit place.
void TrackWorld::AddStartObject(WorldObject* object) {
  LayoutObject* layout = static_cast<LayoutObject*>(object);
  if ((layout->objectFlags & LAYOUT_START_LIGHT) && layout->modelIndex != -1) {
    if (startLightModel == START_LIGHTS_CONFLICT) return;
    // All start lights must share one model. With models 5, 5, 7 the third object sets the
    // conflict, which then holds until CollectStartObjects starts over; too many objects end the
    // same way.
    if ((startLightModel != START_LIGHTS_NONE && startLightModel != layout->modelIndex) ||
        startLightObjectCount >= MAX_START_LIGHT_OBJECTS) {
      startLightModel = START_LIGHTS_CONFLICT;
      return;
    }
    // Only the first light object searches the model for lamp colours, since the later ones use
    // the same model.
    if (startLightModel == START_LIGHTS_NONE) {
      startLightModel = layout->modelIndex;
      const WorldModel* model =
          layout->modelIndex >= 0 && layout->modelIndex < modelCount ? &models[static_cast<size_t>(layout->modelIndex)] : nullptr;
      if (model && model->kind == WORLD_MODEL_OBJECT && model->node) FindStartLightColours(*model->node);
    }
    startLightObjects[startLightObjectCount++] = object;
    return;
  }
  if (!(layout->objectFlags & LAYOUT_PLACE_MARK)) return;
  int m = layout->markerIndex;
  // Markers count from 1, so marker 1 fills slot 0.
  if (m < 1 || m > MAX_START_PLACES) return;
  bool pit = (layout->objectFlags & LAYOUT_PIT_PLACE) != 0;
  WorldObject*& slot = pit ? pitPlaces[m - 1] : startPositions[m - 1];
  // The first object with a marker keeps the place. Duplicates are not counted, so the count is
  // the number of filled slots, which may have gaps between them.
  if (slot) return;
  slot = object;
  ++(pit ? pitPlaceCount : startPositionCount);
}

// The targets point straight into the model's colour entries, so those entries must not move or be
// freed while the targets are held.
void TrackWorld::FindStartLightColours(ModelNode& node) {
  for (ModelColourEntry& entry : node.colours.entries) {
    for (int n = 0; n < 4; ++n) {
      if (!SameColourName(entry.name, START_LIGHT_NAMES[n])) continue;
      StartLight& light = startLights[n];
      if (light.targetCount == 0) {
        // An unlit lamp is drawn dark.
        if (n == 0 && entry.colour.red > 96) entry.colour = ColourWithFlags(50, 20, 20, entry.colour.flags);
        // The dark colour is written into the model itself. A later pass finds green at 50, below
        // the limit of 96, and leaves it alone.
        if (n == 3 && entry.colour.green > 96) entry.colour = ColourWithFlags(20, 50, 20, entry.colour.flags);
        light.offColour = entry.colour;
      }
      // A light shows on at most four colours; further ones stay as drawn.
      if (light.targetCount < START_LIGHT_TARGETS) light.targets[light.targetCount++] = &entry.colour;
    }
  }
  for (ModelNode& child : node.subNodes) FindStartLightColours(child);
}

void TrackWorld::CollectStartObjects() {
  const bool selected = configIndex >= 1 && configIndex <= configCount && configIndex < 16;
  const uint32_t configBit = selected ? 1u << configIndex : 0, directionBit = 1u << (reversed ? 1 : 0);
  // The paths must be set before the loop, because AddArea places its cameras on currentPath.
  if (selected) SetCurrentPaths();

  startLightModel = START_LIGHTS_NONE;
  startLightObjectCount = 0;
  for (WorldObject*& o : startLightObjects) o = nullptr;
  areaCount = 0;
  for (AreaObject*& a : areas) a = nullptr;
  startGrid = nullptr;
  startPositionCount = pitPlaceCount = 0;
  for (WorldObject*& p : startPositions) p = nullptr;
  for (WorldObject*& p : pitPlaces) p = nullptr;

  // The box starts at zero, so it holds the world origin even when all objects lie to one side of
  // it.
  int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < objectCount; ++i) {
    WorldObject* o = objects[i];
    if (o->InTrackArea()) {
      minX = std::min<int64_t>(minX, o->boxMinX);
      maxX = std::max<int64_t>(maxX, o->boxMaxX);
      minY = std::min<int64_t>(minY, o->boxMinY);
      maxY = std::max<int64_t>(maxY, o->boxMaxY);
    }
    // The track box above takes objects of every configuration; from here on an object must belong
    // to the selected one and to the current direction (bit value 1 forward, 2 reversed).
    if (!selected || !(o->configMask & configBit) || !(o->directionMask & directionBit)) continue;
    switch (o->GetType()) {
      case WOT_LAYOUT:
        AddStartObject(o);
        break;
      case WOT_AREA:
        AddArea(static_cast<AreaObject*>(o));
        break;
      case WOT_START_GRID:
        if (!startGrid) startGrid = static_cast<StartGridObject*>(o);
        break;
      default:
        break;
    }
  }

  areaCentre[0] = areaCentre[1] = 0;
  areaRadiusSq = 0;
  if (areaCount > 0) {
    int64_t cx = 0, cy = 0;
    for (int k = 0; k < areaCount; ++k) {
      cx += areas[k]->x / areaCount;
      cy += areas[k]->y / areaCount;
    }
    areaCentre[0] = Low32(cx);
    areaCentre[1] = Low32(cy);
    for (int k = 0; k < areaCount; ++k) {
      const AreaObject& a = *areas[k];
      double dx = (static_cast<double>(a.x) - areaCentre[0]) / 65536.0, dy = (static_cast<double>(a.y) - areaCentre[1]) / 65536.0;
      // The reach is the distance to the area's middle plus its half diagonal, which covers it at
      // any turn. An area 30 and 40 off centre with half sides 12 and 5 reaches 50 + 13 = 63,
      // stored as 3969. FindAreaAt rejects points beyond it early.
      double reach = std::sqrt(dx * dx + dy * dy) + std::sqrt(static_cast<double>(a.halfLength) * a.halfLength +
                                                               static_cast<double>(a.halfWidth) * a.halfWidth);
      areaRadiusSq = std::max(areaRadiusSq, static_cast<float>(reach * reach));
    }
  }

  trackExtent[0] = Low32((minX + maxX) / 2);
  trackExtent[1] = Low32((minY + maxY) / 2);
  trackExtent[2] = 0;
  // The largest distance from the world origin along either axis, taken before the box is cut down
  // to the road.
  trackExtent[3] = Low32(std::max({std::llabs(minX), std::llabs(maxX), std::llabs(minY), std::llabs(maxY)}));

  if (!selected) currentPath = pathWithNodes = drivingPath = aiPath = nullptr;
  if (pathWithNodes) {
    // The grid covers the road and 20 m beside it, not the whole scenery.
    int64_t nx0 = INT64_MAX, nx1 = INT64_MIN, ny0 = INT64_MAX, ny1 = INT64_MIN;
    for (const PathNode& node : pathWithNodes->nodes) {
      for (FixedVector p : {node.LateralPoint(node.leftLimit - 20.0f), node.LateralPoint(node.rightLimit + 20.0f)}) {
        nx0 = std::min<int64_t>(nx0, p.x);
        nx1 = std::max<int64_t>(nx1, p.x);
        ny0 = std::min<int64_t>(ny0, p.y);
        ny1 = std::max<int64_t>(ny1, p.y);
      }
    }
    // The road box can only shrink the object box, never widen it.
    minX = std::max(minX, nx0);
    maxX = std::min(maxX, nx1);
    minY = std::max(minY, ny0);
    maxY = std::min(maxY, ny1);
  }
  gridOrigin[0] = Low32(minX);
  gridOrigin[1] = Low32(minY);
  // The least cell size also covers a box that is empty or turned inside out by the cut, so the
  // cells keep a positive size to divide by.
  cellWidth = Low32(std::max<int64_t>((maxX - minX) / GRID_CELLS, GRID_MIN_CELL));
  cellHeight = Low32(std::max<int64_t>((maxY - minY) / GRID_CELLS, GRID_MIN_CELL));
  gridEnd[0] = Low32(int64_t{gridOrigin[0]} + int64_t{GRID_CELLS} * cellWidth);
  gridEnd[1] = Low32(int64_t{gridOrigin[1]} + int64_t{GRID_CELLS} * cellHeight);

  // The middle two lights take the first one's colours, replacing any off colour found for them in
  // the model.
  startLights[1].offColour = startLights[2].offColour = startLights[0].offColour;
  startLights[1].onColour = startLights[2].onColour = startLights[0].onColour;
  RefreshStartLights();
}

void TrackWorld::AddArea(AreaObject* area) {
  if (areaCount >= MAX_AREAS) return;
  // The list stays widest first. Adding width 6 to 9, 6, 4 stops at the old 6, so the new area
  // goes in front of its equal.
  int at = 0;
  while (at < areaCount && areas[at]->halfWidth > area->halfWidth) ++at;
  for (int k = areaCount; k > at; --k) areas[k] = areas[k - 1];
  areas[at] = area;
  ++areaCount;
  if (!currentPath) return;
  // Cleared first, as the area may have been placed on the path of an earlier selection.
  area->areaFlags &= ~AREA_CAMERA_PLACED;
  if (!(area->areaFlags & AREA_HAS_CAMERA)) return;
  auto follower = std::make_unique<PathFollower>();
  int node = follower->FindPosition(area->cameraPoint, true);
  if (node < 0) return;
  area->areaFlags |= AREA_CAMERA_PLACED;
  // The table is copied because the follower ends with this call.
  area->cameraVisibility.assign(follower->visibility[0], follower->visibility[0] + FOLLOWER_TABLE_BYTES);
  const PathNode& n = currentPath->nodes[static_cast<size_t>(node)];
  double dx = (static_cast<double>(area->cameraPoint.x) - n.position.x) / 65536.0;
  double dy = (static_cast<double>(area->cameraPoint.y) - n.position.y) / 65536.0;
  // The inverse of PathNode::LateralPoint: the offset sideways from the node, growing from the
  // left limit to the right one.
  double lateral = dx * n.direction.y - dy * n.direction.x;
  // Eight slots span the road: with limits -4 and 4, an offset of 1 gives (1 + 4) * 8 / 8 = 5.
  double slot = (lateral - n.leftLimit) * 8.0 / (static_cast<double>(n.rightLimit) - n.leftLimit);
  // A road without width (or odd limits) puts the camera in the first slot.
  area->cameraSlot = slot == slot ? static_cast<int32_t>(std::clamp(slot, 0.0, 7.0)) : 0;
}

}  // namespace qov
