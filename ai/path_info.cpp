#include "ai/path_info.h"

#include <cmath>

#include "ai/ai.h"
#include "ai/racing_line.h"
#include "core/safe_round.h"

namespace qov {

void PathInfo::Clear() {
  configuration = 0;
  direction = 0;
  nodes.clear();
  nodes.shrink_to_fit();
  sections.clear();
  sections.shrink_to_fit();
}

void PathInfo::Allocate(const TrackPath& route) {
  nodes.assign(static_cast<size_t>(route.nodeCount > 0 ? route.nodeCount : 0), PathInfoNode{});
}

void PathInfo::TakeOffsets(const TrackPath& route) {
  for (int i = 0; i < NodeCount() && i < route.nodeCount; ++i) {
    nodes[static_cast<size_t>(i)].offset = route.nodes[static_cast<size_t>(i)].chosenOffset;
    nodes[static_cast<size_t>(i)].targetSpeed = 0;
  }
}

void PathInfo::TakeDirections(const TrackPath& route) {
  for (int i = 0; i < NodeCount() && i < route.nodeCount; ++i) {
    nodes[static_cast<size_t>(i)].direction = route.nodes[static_cast<size_t>(i)].direction;
  }
}

bool PathInfo::SetUp(TrackPath& route, const AiCarValues& car) {
  const int n = route.nodeCount;
  if (n <= 0 || NodeCount() != n) return false;
  // Sections come from files too: each must name two different nodes of
  // this route before anything walks along it.
  for (const PathSection& s : sections) {
    if (s.start < 0 || s.start >= n || s.end < 0 || s.end >= n || s.start == s.end) return false;
  }

  // Every offset on the road with room for the car; the points and the
  // grip of the surface under them.
  const float margin = car.halfWidth + AI_EDGE_MARGIN;
  for (int i = 0; i < n; ++i) {
    PathInfoNode& p = nodes[static_cast<size_t>(i)];
    const PathNode& r = route.nodes[static_cast<size_t>(i)];
    // Written so that an offset that is not a number fails too.
    if (!(p.offset >= r.leftLimit + margin && p.offset <= r.rightLimit - margin)) return false;
    p.point = r.LateralPoint(p.offset);
    p.surfaceGrip = car.surfaceGrip[r.surfaceKind];
  }

  // The line's curvature at every node, so that a node no section covers
  // (a path that was never cut) still slows the car in its corner; its
  // direction inside the sections. A section's start keeps the direction
  // the optimiser gave it. The two ends of an open route have no turn.
  const bool closed = route.IsClosed();
  for (int i = 0; i < n; ++i) {
    PathInfoNode& p = nodes[static_cast<size_t>(i)];
    if (!closed && (i == 0 || i == n - 1)) {
      p.curvature = 0;
      continue;
    }
    const PathInfoNode& before = nodes[static_cast<size_t>((i + n - 1) % n)];
    const PathInfoNode& after = nodes[static_cast<size_t>((i + 1) % n)];
    p.curvature = TurnThrough(before.point, p.point, after.point).curvature;
  }
  route.aiHalfWidth = car.halfWidth;
  for (PathSection& s : sections) {
    const int count = s.NodeCount(n);
    for (int step = 1; step < count; ++step) {
      const int k = s.NodeAt(step, n);
      LineTurn turn = TurnThrough(nodes[static_cast<size_t>((k + n - 1) % n)].point, nodes[static_cast<size_t>(k)].point,
                                  nodes[static_cast<size_t>((k + 1) % n)].point);
      if (turn.hasDirection) nodes[static_cast<size_t>(k)].direction = {turn.directionX, turn.directionY, 0};
    }
    s.Fit(route, this, s.start, s.end, true);
  }
  return true;
}

PathInfoNode PathInfo::Interpolate(const PathInfoNode& a, const PathInfoNode& b, float q) {
  auto blend = [q](float p, float r) { return p + q * (r - p); };
  PathInfoNode m;
  m.offset = blend(a.offset, b.offset);
  m.targetSpeed = blend(a.targetSpeed, b.targetSpeed);
  m.lateralGrip = blend(a.lateralGrip, b.lateralGrip);
  m.longitudinalGrip = blend(a.longitudinalGrip, b.longitudinalGrip);
  m.curvature = blend(a.curvature, b.curvature);
  m.surfaceGrip = blend(a.surfaceGrip, b.surfaceGrip);
  m.bank = blend(a.bank, b.bank);
  float dx = blend(a.direction.x, b.direction.x), dy = blend(a.direction.y, b.direction.y);
  float length = std::sqrt(dx * dx + dy * dy);
  // At q = 0 the node is a's, to the bit; opposite directions halfway have
  // no mean, and the first one stands.
  if (q != 0 && length > 1e-6f) {
    m.direction = {dx / length, dy / length, 0};
  } else {
    m.direction = {a.direction.x, a.direction.y, 0};
  }
  auto blendFixed = [q](int32_t p, int32_t r) {
    return SafeRound(static_cast<double>(p) + static_cast<double>(q) * (static_cast<double>(r) - p));
  };
  m.point = {blendFixed(a.point.x, b.point.x), blendFixed(a.point.y, b.point.y), blendFixed(a.point.z, b.point.z)};
  return m;
}

}  // namespace qov
