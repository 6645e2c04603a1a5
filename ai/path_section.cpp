#include "ai/path_section.h"

#include <cmath>

#include "ai/path_info.h"
#include "core/data_file.h"
#include "core/safe_round.h"
#include "world/track_path.h"

namespace qov {

namespace {

// The curve's value (16.16) at t, worked in double: the same bits on every
// machine, and no fixed-point overflow on the long sections of a large
// track.
double CurveAt(const CubicCurve& c, double t) { return ((c.a * t + c.b) * t + c.c) * t + c.d; }

// Distance (m, x and y) of a point from the cross plane of a node: the
// plane through the node's position, normal to its direction.
double PlaneDistance(double px, double py, const PathNode& node) {
  double dx = (px - node.position.x) / 65536.0, dy = (py - node.position.y) / 65536.0;
  return std::fabs(dx * node.direction.x + dy * node.direction.y);
}

// A unit direction as 16.16 components.
int32_t FixedOfUnit(float v) { return SafeRound(static_cast<double>(v) * 65536.0); }

// The Hermite slope of one axis: the end direction over the node step at
// that end, times the steps of the section (t runs over all of them).
int32_t EndSlope(int32_t direction, int32_t step, int count) {
  return Low32(int64_t{FixedMul(direction, step)} * count);
}

}  // namespace

int PathSection::NodeCount(int pathNodes) const {
  int n = end - start;
  return n < 0 ? n + pathNodes : n;
}

int PathSection::NodeAt(int step, int pathNodes) const {
  int k = start + step;
  return pathNodes > 0 ? k % pathNodes : 0;
}

void PathSection::Fit(TrackPath& route, const PathInfo* line, int from, int to, bool useOffsets) {
  const int n = route.nodeCount;
  start = from;
  end = to;
  const int count = NodeCount(n);

  // Length, with the first and last node steps.
  int64_t sum = 0;
  int32_t firstStep = 0, lastStep = 0;
  for (int s = 0; s < count; ++s) {
    const FixedVector& a = route.nodes[static_cast<size_t>(NodeAt(s, n))].position;
    const FixedVector& b = route.nodes[static_cast<size_t>(NodeAt(s + 1, n))].position;
    FixedVector d = b - a;
    int32_t step = IntLength3D(d.x, d.y, d.z);
    if (s == 0) firstStep = step;
    lastStep = step;
    sum += step;
  }
  length = Low32(sum);

  // End points at the chosen offsets (or the centre), kept on the road.
  PathNode& first = route.nodes[static_cast<size_t>(from)];
  PathNode& last = route.nodes[static_cast<size_t>(to)];
  FixedVector p0 = first.PointAtOffset(useOffsets ? first.chosenOffset : 0.0f, route.aiHalfWidth);
  FixedVector p1 = last.PointAtOffset(useOffsets ? last.chosenOffset : 0.0f, route.aiHalfWidth);

  // End directions: the line's where there is one, else the path's.
  const PathDirection& d0 = line ? line->nodes[static_cast<size_t>(from)].direction : first.direction;
  const PathDirection& d1 = line ? line->nodes[static_cast<size_t>(to)].direction : last.direction;

  // Hermite curves in x and y.
  x.SetHermite(p0.x, p1.x, EndSlope(FixedOfUnit(d0.x), firstStep, count),
               EndSlope(FixedOfUnit(d1.x), lastStep, count));
  y.SetHermite(p0.y, p1.y, EndSlope(FixedOfUnit(d0.y), firstStep, count),
               EndSlope(FixedOfUnit(d1.y), lastStep, count));

  // A fitted section has not been tested yet.
  done = 0;
}

float PathSection::OffsetAt(const TrackPath& route, int step) const {
  const int n = route.nodeCount;
  const int count = NodeCount(n);
  const double t = count > 0 ? static_cast<double>(step) / count : 0.0;
  const PathNode& node = route.nodes[static_cast<size_t>(NodeAt(step, n))];
  double dx = (CurveAt(x, t) - node.position.x) / 65536.0;
  double dy = (CurveAt(y, t) - node.position.y) / 65536.0;
  return static_cast<float>(dx * node.direction.y - dy * node.direction.x);
}

int PathSection::FindWorstNode(const TrackPath& route) const {
  const int n = route.nodeCount;
  const int count = NodeCount(n);
  const float margin = route.aiHalfWidth + AI_EDGE_MARGIN;
  int worst = -1;
  float worstOvershoot = 0;
  for (int s = 1; s < count; ++s) {
    const PathNode& node = route.nodes[static_cast<size_t>(NodeAt(s, n))];
    float lateral = OffsetAt(route, s);
    float overshoot = 0;
    if (lateral - margin < node.leftLimit) overshoot = node.leftLimit - (lateral - margin);
    if (lateral + margin > node.rightLimit) overshoot = std::fmax(overshoot, lateral + margin - node.rightLimit);
    if (overshoot > worstOvershoot) {
      worstOvershoot = overshoot;
      worst = NodeAt(s, n);
    }
  }
  return worst;
}

bool PathSection::KeepsStep(const TrackPath& route) const {
  const int n = route.nodeCount;
  const int count = NodeCount(n);
  for (int s = 1; s < count; ++s) {
    const double t = static_cast<double>(s) / count;
    const double px = CurveAt(x, t), py = CurveAt(y, t);
    double before = PlaneDistance(px, py, route.nodes[static_cast<size_t>(NodeAt(s - 1, n))]);
    double own = PlaneDistance(px, py, route.nodes[static_cast<size_t>(NodeAt(s, n))]);
    double after = PlaneDistance(px, py, route.nodes[static_cast<size_t>(NodeAt(s + 1, n))]);
    if (own > before || own > after) return false;
  }
  return true;
}

void PathSection::TakeOffsets(TrackPath& route) const {
  const int n = route.nodeCount;
  const int count = NodeCount(n);
  for (int s = 1; s < count; ++s) route.nodes[static_cast<size_t>(NodeAt(s, n))].chosenOffset = OffsetAt(route, s);
}

void PathSection::Write(DataFile& file) const {
  file.WriteInt(start);
  file.WriteInt(end);
  file.WriteInt(length);
}

void PathSection::Read(DataFile& file) {
  start = file.ReadInt();
  end = file.ReadInt();
  length = file.ReadInt();
  done = 1;
}

}  // namespace qov
