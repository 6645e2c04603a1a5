// The queries of a loaded world: the object grid that speeds up contact
// tests, the probes through it, the ground height, the area and region under
// a point, and the bump texture of the drivable surfaces.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cubic_curve.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "world/curve_surface.h"
#include "world/figure_area.h"
#include "world/fixed_ops.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {

namespace {

constinit WorldProbeFunction worldProbe = ProbeObjectGrid;

// 16.16 distance that a collision radius byte stands for.
constexpr int32_t COLLISION_RADIUS_UNIT = 655;

// Boxes meet when they overlap or touch (edges included).
bool BoxesMeet(int64_t ax0, int64_t ax1, int64_t ay0, int64_t ay1, int64_t bx0, int64_t bx1, int64_t by0, int64_t by1) {
  return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1;
}

}  // namespace

void UseWorldProbe(WorldProbeFunction probe) { worldProbe = probe; }

void TrackWorld::BuildObjectGrid() {
  gridStorage.clear();
  for (GridCell& cell : gridCells) cell = GridCell{};
  for (int i = 0; i < objectCount; ++i) {
    if (objects[i]->GetType() == WOT_CURVE_SURFACE) static_cast<CurveSurfaceObject*>(objects[i])->linkNumber = i;
  }
  const uint32_t configBit = configIndex >= 0 && configIndex < 16 ? 1u << configIndex : 0;

  // The cells whose box meets the given one, in row order: only those near
  // its own columns and rows are tested.
  auto forCells = [&](int64_t bx0, int64_t bx1, int64_t by0, int64_t by1, auto&& each) {
    const auto span = [](int64_t low, int64_t high, int64_t origin, int64_t size, int* first, int* last) {
      *first = 0;
      *last = GRID_CELLS - 1;
      if (size <= 0) return;
      // A cell c spans origin + c size .. origin + (c + 1) size; one more
      // on either side covers the rounding of the divisions.
      const auto floorDiv = [](int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); };
      *first = static_cast<int>(std::clamp<int64_t>(floorDiv(low - origin - size, size) - 1, 0, GRID_CELLS - 1));
      *last = static_cast<int>(std::clamp<int64_t>(floorDiv(high - origin, size) + 1, 0, GRID_CELLS - 1));
    };
    int column0, column1, row0, row1;
    span(bx0, bx1, gridOrigin[0], cellWidth, &column0, &column1);
    span(by0, by1, gridOrigin[1], cellHeight, &row0, &row1);
    for (int row = row0; row <= row1; ++row) {
      const int64_t y0 = int64_t{gridOrigin[1]} + int64_t{row} * cellHeight, y1 = y0 + cellHeight;
      for (int column = column0; column <= column1; ++column) {
        const int64_t x0 = int64_t{gridOrigin[0]} + int64_t{column} * cellWidth, x1 = x0 + cellWidth;
        if (BoxesMeet(x0, x1, y0, y1, bx0, bx1, by0, by1)) each(gridCells[column + GRID_CELLS * row]);
      }
    }
  };
  // Each object into the cells it meets; object by object, so each cell's
  // lists keep the objects' order. `fill` appends to the lists.
  auto visit = [&](bool fill) {
    for (int i = 0; i < objectCount; ++i) {
      WorldObject* o = objects[i];
      if (!(o->configMask & configBit)) continue;
      if (o->InTrackArea()) {
        forCells(o->boxMinX, o->boxMaxX, o->boxMinY, o->boxMaxY, [&](GridCell& cell) {
          if (fill) cell.areaObjects[cell.areaObjectCount] = o;
          ++cell.areaObjectCount;
        });
      }
      if (o->collisionRadius != 0) {
        const int64_t r = int64_t{o->collisionRadius} * COLLISION_RADIUS_UNIT;
        forCells(o->x - r, o->x + r, o->y - r, o->y + r, [&](GridCell& cell) {
          if (fill) cell.radiusObjects[cell.radiusObjectCount] = o;
          ++cell.radiusObjectCount;
        });
      }
    }
  };
  visit(false);
  size_t areaTotal = 0, radiusTotal = 0;
  for (const GridCell& cell : gridCells) {
    areaTotal += cell.areaObjectCount;
    radiusTotal += cell.radiusObjectCount;
  }
  if (areaTotal + radiusTotal == 0) return;
  gridStorage.assign(areaTotal + radiusTotal, nullptr);
  // Every cell's area objects first, then every cell's radius objects.
  WorldObject** next = gridStorage.data();
  for (GridCell& cell : gridCells) {
    cell.areaObjects = next;
    next += cell.areaObjectCount;
    cell.areaObjectCount = 0;
  }
  for (GridCell& cell : gridCells) {
    cell.radiusObjects = next;
    next += cell.radiusObjectCount;
    cell.radiusObjectCount = 0;
  }
  visit(true);
}

const GridCell* TrackWorld::CellAt(int32_t px, int32_t py) const {
  const int64_t dx = int64_t{px} - gridOrigin[0], dy = int64_t{py} - gridOrigin[1];
  if (dx < 0 || dy < 0 || cellWidth <= 0 || cellHeight <= 0) return nullptr;
  const int64_t column = dx / cellWidth, row = dy / cellHeight;
  if (column >= GRID_CELLS || row >= GRID_CELLS) return nullptr;
  return &gridCells[column + GRID_CELLS * row];
}

bool TrackWorld::GetCellRange(int& x0, int& x1, int& y0, int& y1, int32_t px, int32_t py, int32_t radius) const {
  if (cellWidth <= 0 || cellHeight <= 0) return false;
  const int64_t a0 = (int64_t{px} - radius - gridOrigin[0]) / cellWidth, a1 = (int64_t{px} + radius - gridOrigin[0]) / cellWidth;
  const int64_t b0 = (int64_t{py} - radius - gridOrigin[1]) / cellHeight, b1 = (int64_t{py} + radius - gridOrigin[1]) / cellHeight;
  if (a0 > GRID_CELLS - 1 || a1 < 0 || b0 > GRID_CELLS - 1 || b1 < 0) return false;
  x0 = static_cast<int>(std::clamp<int64_t>(a0, 0, GRID_CELLS - 1));
  x1 = static_cast<int>(std::clamp<int64_t>(a1, 0, GRID_CELLS - 1));
  y0 = static_cast<int>(std::clamp<int64_t>(b0, 0, GRID_CELLS - 1));
  y1 = static_cast<int>(std::clamp<int64_t>(b1, 0, GRID_CELLS - 1));
  return true;
}

bool ProbeWorldObjects(const FixedVector& point, const FixedVector& probe, ContactTrace& trace) {
  trace.point = point;
  trace.probe = probe;
  trace.fraction = 0;
  return worldProbe(point, probe, trace);
}

bool ProbeObjectGrid(const FixedVector& point, const FixedVector& probe, ContactTrace& trace) {
  const TrackWorld* world = CurrentWorld;
  if (!world) return false;
  const GridCell* cell = world->CellAt(point.x, point.y);
  if (!cell) return false;
  for (int k = 0; k < cell->areaObjectCount; ++k) {
    WorldObject* o = cell->areaObjects[k];
    // Edges count: neighbouring pieces share their profile line, and a
    // point on it belongs to both.
    if (point.x >= o->boxMinX && point.x <= o->boxMaxX && point.y >= o->boxMinY && point.y <= o->boxMaxY) {
      o->TestContact(point, probe, trace, nullptr, nullptr, nullptr);
    }
  }
  return trace.fraction != 0;
}

int32_t WorldHeightAt(int32_t x, int32_t y, int32_t z, bool fromAbove) {
  if (!WorldSessionRunning()) return 0;
  ContactTrace trace;
  FixedVector point = {x, y, 0}, probe = {0, 0, -50 * FIXED_ONE};
  if (!fromAbove) {
    point.z = Low32(int64_t{z} - 2 * FIXED_ONE);
    probe.z = -4 * FIXED_ONE;
  }
  return ProbeWorldObjects(point, probe, trace) ? trace.hit.z : 0;
}

int TrackWorld::FindRegionAt(const FixedVector& point) const {
  const float z = static_cast<float>(point.z) / 65536.0f;
  int best = -1;
  float bestHeight = 0;
  for (int i = 0; i < regionTriangleCount; ++i) {
    const RegionTriangle& t = regionTriangles[i];
    if (!(t.baseHeight < z) || (best >= 0 && !(t.baseHeight > bestHeight))) continue;
    bool inside = true;
    for (int j = 0; j < 3 && inside; ++j) {
      const RegionPoint& a = regionPoints[t.points[(j + 2) % 3]];
      const RegionPoint& b = regionPoints[t.points[j]];
      __int128 side = static_cast<__int128>(int64_t{point.x} - a.x) * (int64_t{b.y} - a.y) -
                      static_cast<__int128>(int64_t{point.y} - a.y) * (int64_t{b.x} - a.x);
      inside = side <= 0;
    }
    if (inside) {
      best = t.regionId;
      bestHeight = t.baseHeight;
    }
  }
  return best;
}

AreaObject* TrackWorld::FindAreaAt(int32_t px, int32_t py) const {
  if (areaCount == 0) return nullptr;
  const double dx = (static_cast<double>(px) - areaCentre[0]) / 65536.0, dy = (static_cast<double>(py) - areaCentre[1]) / 65536.0;
  if (dx * dx + dy * dy > areaRadiusSq) return nullptr;
  // The smallest area holding the point: an area inside a larger one
  // refines it (the areas are kept widest first).
  AreaObject* found = nullptr;
  double foundSize = 0;
  for (int k = 0; k < areaCount; ++k) {
    AreaObject* a = areas[k];
    double size = static_cast<double>(a->halfLength) * a->halfWidth;
    if (a->Contains(px, py) && (!found || size < foundSize)) {
      found = a;
      foundSize = size;
    }
  }
  return found;
}

int TrackWorld::GetLowestAreaLimit() const {
  int lowest = 255;
  for (int k = 0; k < areaCount; ++k) lowest = std::min<int>(lowest, areas[k]->speedLimit);
  return lowest;
}

void TrackWorld::BuildBumpTexture() {
  CubicCurve fall;
  fall.SetHermite(FIXED_ONE, 0, 0, 0);
  const int64_t r2 = int64_t{bumpRadius} * bumpRadius;
  // Every texel sees the same bumps: the generator starts from the seed for
  // each of them.
  struct Bump {
    int32_t height, x, y;
  };
  std::vector<Bump> bumps;
  uint32_t s = static_cast<uint16_t>(bumpSeed);
  for (int b = 0; b < bumpCount; ++b) {
    uint32_t u1 = (s * 5 + 1) & 0xFFFF, u2 = (u1 * 5 + 1) & 0xFFFF;
    s = (u2 * 5 + 1) & 0xFFFF;
    bumps.push_back({static_cast<int32_t>(u1 % 65) - 32, static_cast<int32_t>(u2 >> 8), static_cast<int32_t>(s >> 8)});
  }
  // Bump by bump over the texels it reaches, each texel's sum taken (and
  // held to +-32) in bump order as ever: a texel beyond a bump's radius
  // gets nothing from it, so only the square about the bump is visited.
  // The texture wraps: dx and dy run over -128 .. 127 at most.
  std::vector<int32_t> sum(256 * 256, 0);
  const int64_t reach = std::min<int64_t>(std::llabs(int64_t{bumpRadius}), 129);
  if (r2 > 0) {
    const int low = static_cast<int>(std::max<int64_t>(-128, 1 - reach));
    const int high = static_cast<int>(std::min<int64_t>(127, reach - 1));
    for (const Bump& b : bumps) {
      for (int dy = low; dy <= high; ++dy) {
        const int y = (b.y - dy) & 255;
        for (int dx = low; dx <= high; ++dx) {
          const int64_t d2 = int64_t{dx} * dx + int64_t{dy} * dy;
          if (d2 >= r2) continue;
          const int x = (b.x - dx) & 255;
          int32_t& value = sum[static_cast<size_t>(y * 256 + x)];
          const int32_t t = Low32(d2 * FIXED_ONE / r2);
          value = std::clamp(value + FixedMul(b.height, CubicValue(fall, t)), -32, 32);
        }
      }
    }
  }
  for (int i = 0; i < 256 * 256; ++i) bumpTexture[i] = static_cast<int8_t>(sum[static_cast<size_t>(i)]);
  for (int i = 0; i < 256; ++i) {
    bumpProfile[i] = static_cast<int8_t>(Rounded((1.0 - Cos(i * 2.0 * 3.14159265358979323846 / 256.0)) * 32.0));
  }
}

int NearestCarTo(const FixedVector& point, float extraRadius) {
  if (!WorldSessionRunning()) return -1;
  int best = -1;
  float bestDistance = 0;
  for (int n = 0; n < WorldRaceCarCount(); ++n) {
    FixedVector position;
    float radius = 0;
    if (!WorldRaceCar(n, position, radius)) continue;
    float d = FixedDistance(point, position);
    if (d < extraRadius + radius && (best < 0 || d < bestDistance)) {
      best = n;
      bestDistance = d;
    }
  }
  if (best >= 0) WorldChargeKnock(best);
  return best;
}

}  // namespace qov
