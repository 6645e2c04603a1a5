#include "ai/racing_line.h"

#include <algorithm>
#include <cmath>

#include "ai/ai.h"
#include "ai/path_info.h"
#include "ui/message_lines.h"
#include "world/track_path.h"

namespace qov {

LineTurn TurnThrough(const FixedVector& previous, const FixedVector& point, const FixedVector& next) {
  LineTurn turn;
  const float ax = static_cast<float>(int64_t{next.x} - point.x) / 65536.0f;
  const float ay = static_cast<float>(int64_t{next.y} - point.y) / 65536.0f;
  const float bx = static_cast<float>(int64_t{previous.x} - point.x) / 65536.0f;
  const float by = static_cast<float>(int64_t{previous.y} - point.y) / 65536.0f;
  const float la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
  // Two nodes on one spot give no turn (the formula would divide by 0).
  if (!(la > 0) || !(lb > 0)) return turn;
  // Both neighbours pulled to the mean distance, so that uneven node
  // spacing does not read as a turn.
  const float h = (la + lb) * 0.5f;
  const float apx = ax * h / la, apy = ay * h / la;
  const float sx = apx - bx * h / lb, sy = apy - by * h / lb;
  const float ls = std::sqrt(sx * sx + sy * sy);
  if (!(ls > 0.001f)) return turn;
  turn.curvature = 2.0f * (apx * sy - apy * sx) / (ls * h * h);
  turn.directionX = sx / ls;
  turn.directionY = sy / ls;
  turn.hasDirection = true;
  return turn;
}

void ComputeNodeCurvature(TrackPath& route) {
  const int n = route.nodeCount;
  const bool closed = route.IsClosed();
  for (int i = 0; i < n; ++i) {
    PathNode& node = route.nodes[static_cast<size_t>(i)];
    if (!closed && (i == 0 || i == n - 1)) {
      node.curvature = 0;
      continue;
    }
    node.curvature = TurnThrough(route.nodes[static_cast<size_t>((i + n - 1) % n)].position, node.position,
                                 route.nodes[static_cast<size_t>((i + 1) % n)].position)
                         .curvature;
  }
}

namespace {

bool TurnsRight(float curvature) { return curvature > 0; }
bool TurnsLeft(float curvature) { return curvature < 0; }

// One walk along the path that cuts it wherever `turns` changes from node
// to node (and at the end of an open path); the sections from cut to cut,
// fitted at the path centre. False when `turns` never changed.
bool CutWhereTurnChanges(TrackPath& route, std::vector<PathSection>& sections, bool (*turns)(float)) {
  sections.clear();
  const int n = route.nodeCount;
  const bool closed = route.IsClosed();
  bool turning = closed && turns(route.nodes[static_cast<size_t>(n - 1)].curvature);
  int firstCut = -1, lastCut = -1;
  bool changed = false, reported = false;
  auto cut = [&](int node) {
    if (firstCut < 0) {
      firstCut = lastCut = node;
      return;
    }
    if (static_cast<int>(sections.size()) >= MAX_PATH_SECTIONS) {
      if (!reported) ShowErrorMessage("InterpretPath - Too many curves");
      reported = true;
    } else {
      PathSection s;
      s.Fit(route, nullptr, lastCut, node, false);
      sections.push_back(s);
    }
    lastCut = node;
  };
  for (int i = 0; i < n; ++i) {
    const bool now = turns(route.nodes[static_cast<size_t>(i)].curvature);
    if (now != turning) {
      turning = now;
      changed = true;
      cut(i);
    } else if (!closed && i == n - 1) {
      cut(i);
    }
  }
  // Round the ring back to the first cut; the turn there has the sign the
  // walk began with, so a closed path always has two cuts or none.
  if (closed && firstCut >= 0 && lastCut != firstCut) cut(firstCut);
  return changed;
}

}  // namespace

void InterpretPath(TrackPath& route, std::vector<PathSection>& sections) {
  sections.clear();
  if (route.nodeCount <= 0) return;
  // The cuts part right-hand corners from what is not one, so that a
  // straight counts with the left-hand corners. A path whose corners all
  // turn left would never be cut: it is cut at its left-hand corners
  // instead, as its mirror image would be at its right-hand ones.
  if (CutWhereTurnChanges(route, sections, TurnsRight)) return;
  if (CutWhereTurnChanges(route, sections, TurnsLeft)) return;
  ShowErrorMessage("InterpretPath - Never started a curve");
}

void RemoveExcess(TrackPath& route, std::vector<PathSection>& sections) {
  bool reported = false;
  bool split = true;
  while (split) {
    split = false;
    for (size_t i = 0; i < sections.size(); ++i) {
      if (sections[i].done) continue;
      const int worst = sections[i].FindWorstNode(route);
      if (worst < 0) {
        sections[i].done = 1;
        continue;
      }
      if (static_cast<int>(sections.size()) >= MAX_PATH_SECTIONS) {
        if (!reported) ShowErrorMessage("RemoveExcess - Too many curves");
        reported = true;
        continue;
      }
      PathSection second;
      second.Fit(route, nullptr, worst, sections[i].end, false);
      sections[i].Fit(route, nullptr, sections[i].start, worst, false);
      sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(i) + 1, second);
      split = true;
      ++i;  // on after the new section
    }
  }
}

void MergeSections(TrackPath& route, std::vector<PathSection>& sections) {
  const bool closed = route.IsClosed();
  bool merged = true;
  while (merged) {
    merged = false;
    size_t i = 0;
    while (sections.size() >= 2) {
      const size_t tried = closed ? sections.size() : sections.size() - 1;
      if (i >= tried) break;
      const size_t j = (i + 1) % sections.size();
      // Two sections that cover a whole ring would merge into one from a
      // node to itself: a section of no nodes.
      if (sections[i].start == sections[j].end) {
        ++i;
        continue;
      }
      PathSection joined;
      joined.Fit(route, nullptr, sections[i].start, sections[j].end, false);
      if (joined.FindWorstNode(route) < 0 && joined.KeepsStep(route)) {
        joined.done = 1;
        sections[i] = joined;
        sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(j));
        if (j < i) --i;  // the last merged with the first: it moved down one place
        merged = true;
        continue;        // tried again with its new neighbour
      }
      ++i;
    }
  }
}

void BuildRacingLine(TrackPath& route, PathInfo& line, float halfWidth) {
  route.aiHalfWidth = halfWidth;
  if (route.nodeCount <= 0) return;
  ComputeNodeCurvature(route);
  std::vector<PathSection> sections;
  InterpretPath(route, sections);
  RemoveExcess(route, sections);
  MergeSections(route, sections);
  for (const PathSection& s : sections) s.TakeOffsets(route);
  line.sections = std::move(sections);
}

float LineLapTime(const TrackPath& route, const PathInfo& line) {
  const int n = std::min(route.nodeCount, line.NodeCount());
  if (n <= 0) return 0;
  float time = 0;
  auto add = [&](int a, int b) {
    const PathInfoNode& p = line.nodes[static_cast<size_t>(a)];
    const PathInfoNode& q = line.nodes[static_cast<size_t>(b)];
    float dx = static_cast<float>(int64_t{q.point.x} - p.point.x) / 65536.0f;
    float dy = static_cast<float>(int64_t{q.point.y} - p.point.y) / 65536.0f;
    float mean = (p.targetSpeed + q.targetSpeed) * 0.5f;
    // The ends of an open route stand still, and a line just set up has
    // no speeds yet: a step is never driven slower than the slowest line
    // speed, so the time stays a number.
    if (!(mean >= AI_MIN_LINE_SPEED)) mean = AI_MIN_LINE_SPEED;
    time += std::sqrt(dx * dx + dy * dy) / mean;
  };
  for (int i = 1; i < n; ++i) add(i - 1, i);
  if (route.IsClosed() && n > 1) add(n - 1, 0);
  return time;
}

}  // namespace qov
