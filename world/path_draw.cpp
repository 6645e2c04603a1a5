// Drawing along a path: the darkened rubber strip of the cross points and
// the track map of the race set-up, track selection and race screens.
#include <algorithm>
#include <cmath>

#include "core/device_caps.h"
#include "graphics/batches.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "world/path_draw.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr float FIXED = 65536.0f;
constexpr int MAX_MAP_CARS = 24;
// Half the side of a car mark, as a fraction of the map's `size`.
constexpr float CAR_MARK_HALF = 0.006f;

PathMapCarLister mapCarLister = nullptr;

// The texture runs across the strip only: u goes from one edge to the other while v stays at 0.5.
int CrossVertex(const CrossPoint& p, float u) {
  return BatchWorldVertex(p.point.x / FIXED, p.point.y / FIXED, p.point.z / FIXED, u, 0.5f,
                          static_cast<uint32_t>(p.shade));
}

}  // namespace

void SetPathMapCarLister(PathMapCarLister lister) { mapCarLister = lister; }

void TrackPath::DrawStrip(int startNode, int endNode) const {
  const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(nodeCount, 0)), nodes.size()));
  if (n == 0) return;
  // The second remainder brings negative numbers into range: with 10 nodes, -3 becomes 7. From 7
  // to 2 the strip then takes five nodes, 7, 8, 9, 0 and 1, leaving out the end node.
  const int first = ((startNode % n) + n) % n, end = ((endNode % n) + n) % n;
  // The same start and end: the whole path, round to its start again when
  // it is a loop.
  int count = first == end ? n + (IsClosed() ? 1 : 0) : (end - first + n) % n;
  SetWorldBatchMaterial(GetMaterial("RACELINEALPHA", 0, 0, 1, 0));
  int previous[3] = {-1, -1, -1};
  for (int k = 0; k < count; ++k) {
    const PathNode& node = nodes[static_cast<size_t>((first + k) % n)];
    const int l = CrossVertex(node.crossPoints[0], 0.0f);
    const int c = CrossVertex(node.crossPoints[1], 0.5f);
    const int r = CrossVertex(node.crossPoints[2], 1.0f);
    // The first row has nothing to join to. Each later one adds two quads, left to centre and
    // centre to right, reusing the vertices of the row before.
    if (previous[0] >= 0) {
      BatchTriangle(previous[1], previous[0], l);
      BatchTriangle(previous[1], l, c);
      BatchTriangle(previous[2], previous[1], c);
      BatchTriangle(previous[2], c, r);
    }
    previous[0] = l;
    previous[1] = c;
    previous[2] = r;
  }
  // The blend mode is set around the flush, where the batch is drawn. Afterwards a fixed mode is
  // set, not the one found on entry.
  GfxSetBlendMode(1, 0, 1, 0);
  FlushWorldBatch();
  GfxSetBlendMode(0, 1, 1, 0);
}

void TrackPath::DrawMap(const Matrix3& view, float left, float top, float size, uint32_t nodeColour, int nodeStep,
                        const void* ownCar, int leaderCount) const {
  float hx = view.m[0][1], hy = view.m[1][1];
  const float length = std::sqrt(hx * hx + hy * hy);
  const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(nodeCount, 0)), nodes.size()));
  // Written as negated comparisons so that NaN fails too. A view with almost no horizontal part
  // gives no direction to turn the map by, and the radius is a divisor below.
  if (!(length >= 0.0001f) || n == 0 || radius <= 0 || !(size > 0.0f)) return;
  hx /= length;
  hy /= length;
  // Square on the screen: a vertical extent times width / height covers
  // as many pixels as the same horizontal one.
  float aspect = GfxScreenHeight > 0 ? static_cast<float>(GfxScreenWidth) / static_cast<float>(GfxScreenHeight) : 1.0f;
  // A 5760 x 1080 surface gives 5.33, and a third of that is 1.78, the shape of one screen.
  if (GfxTripleScreen) aspect /= 3.0f;
  // `size` is half the map's width, so a point one radius to the side of the centre lands on its
  // edge. The negative y scale puts points ahead in the view direction nearer to `top`.
  const float xScale = size / static_cast<float>(radius), yScale = -aspect * size / static_cast<float>(radius);
  const float originX = left + size, originY = top + aspect * size;
  auto map = [&](const FixedVector& p, float& sx, float& sy) {
    const float dx = static_cast<float>(int64_t{p.x} - centre.x), dy = static_cast<float>(int64_t{p.y} - centre.y);
    sx = originX + (dx * hy - dy * hx) * xScale;
    sy = originY + (dx * hx + dy * hy) * yScale;
  };

  SetScreenBatchMaterial(nullptr);
  const uint32_t depth = GfxGetRenderState(RS_ZENABLE), cull = GfxGetRenderState(RS_CULLMODE);
  // With the depth test off, later triangles cover earlier ones, so the cars drawn after the road
  // lie on top of it.
  GfxSetRenderState(RS_ZENABLE, 0);
  GfxSetRenderState(RS_CULLMODE, CULL_NONE);
  const int step = std::max(nodeStep, 1);
  // Larger steps could jump over the finish or split nodes, so these are coloured only when every
  // node is drawn.
  const bool marked = CurrentWorld && CurrentWorld->drivingPath && step == 1;
  int previous[2] = {-1, -1}, firstPair[2] = {-1, -1};
  for (int i = 0; i < n; i += step) {
    const PathNode& node = nodes[static_cast<size_t>(i)];
    uint32_t colour = nodeColour;
    if (marked && i == finishNode) colour = MAP_FINISH_NODE;
    if (marked && (i == splitNodes[0] || i == splitNodes[1] || i == splitNodes[2])) colour = MAP_SPLIT_NODE;
    float ax, ay, bx, by;
    map(node.LateralPoint(node.leftLimit), ax, ay);
    map(node.LateralPoint(node.rightLimit), bx, by);
    const int a = BatchScreenVertexUnit(ax, ay, 0, 0, colour), b = BatchScreenVertexUnit(bx, by, 0, 0, colour);
    if (previous[0] >= 0) {
      BatchTriangle(previous[0], previous[1], b);
      BatchTriangle(previous[0], b, a);
    } else {
      firstPair[0] = a;
      firstPair[1] = b;
    }
    previous[0] = a;
    previous[1] = b;
  }
  // Joins the last pair to the first, also when the step does not divide the count: 10 nodes at
  // step 4 draw 0, 4 and 8, then 8 to 0. A single pair is not joined to itself.
  if (IsClosed() && previous[0] != firstPair[0]) {
    BatchTriangle(previous[0], previous[1], firstPair[1]);
    BatchTriangle(previous[0], firstPair[1], firstPair[0]);
  }

  PathMapCar cars[MAX_MAP_CARS];
  // The answer is clamped so that the loop below stays inside the array.
  const int carCount = mapCarLister ? std::clamp(mapCarLister(cars, MAX_MAP_CARS), 0, MAX_MAP_CARS) : 0;
  const float half = CAR_MARK_HALF * size;
  auto mark = [&](const PathMapCar& car, uint32_t colour) {
    float cx, cy;
    map(car.position, cx, cy);
    const int v0 = BatchScreenVertexUnit(cx - half, cy - half * aspect, 0, 0, colour);
    const int v1 = BatchScreenVertexUnit(cx + half, cy - half * aspect, 0, 0, colour);
    const int v2 = BatchScreenVertexUnit(cx + half, cy + half * aspect, 0, 0, colour);
    const int v3 = BatchScreenVertexUnit(cx - half, cy + half * aspect, 0, 0, colour);
    BatchTriangle(v0, v1, v2);
    BatchTriangle(v0, v2, v3);
  };
  const PathMapCar* own = nullptr;
  for (int i = 0; i < carCount; ++i) {
    const PathMapCar& car = cars[i];
    if (ownCar && car.car == ownCar) {
      // Held back and marked after the loop, so that no other car covers it.
      own = &car;
      continue;
    }
    // Positions count from 0: with a leaderCount of 3, places 0 to 2 keep the normal colour and 3
    // onwards get the behind one, unless the car has finished.
    const bool behind = car.runningPosition >= leaderCount && !car.finished;
    mark(car, car.ai ? (behind ? MAP_AI_BEHIND : MAP_AI) : (behind ? MAP_HUMAN_BEHIND : MAP_HUMAN));
  }
  if (own) mark(*own, MAP_OWN_CAR);
  FlushScreenBatch();
  GfxSetRenderState(RS_CULLMODE, cull);
  GfxSetRenderState(RS_ZENABLE, depth);
}

}  // namespace qov
