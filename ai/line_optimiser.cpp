// One pass of the racing line's random local search: per section one move
// of its end junction (along the track, across it, or the line's direction
// there), kept only when the line stays on the road and its lap time drops.
#include <cmath>

#include "ai/ai.h"
#include "ai/path_info.h"
#include "ai/racing_line.h"
#include "core/frame_clock.h"
#include "ui/message_lines.h"
#include "world/track_path.h"

namespace qov {

namespace {

// m: a junction's sideways move.
constexpr float LATERAL_STEP = 0.1f;
// m: how far inside the road's edges a junction stays, beyond the half width.
constexpr float JUNCTION_MARGIN = 0.85f;
// rad: half a degree, the turn of the line's direction at a junction.
constexpr float DIRECTION_STEP = 0.0087266f;

enum MoveKind { MOVE_ALONG = 0, MOVE_ACROSS = 1, MOVE_TURN = 2, MOVE_NONE = 3 };

const char* const SET_UP_FAILED[3] = {"BUG : AIOPT FB invalid", "BUG : AIOPT LR invalid", "BUG : AIOPT Dir invalid"};

// What a move changes besides the two sections, for its undo: the
// junction's and its new place's chosen offsets and line directions.
struct JunctionState {
  int node = 0;
  float offset = 0;
  PathDirection direction;
};

JunctionState Remember(const TrackPath& route, const PathInfo& line, int node) {
  return {node, route.nodes[static_cast<size_t>(node)].chosenOffset, line.nodes[static_cast<size_t>(node)].direction};
}

void Restore(TrackPath& route, PathInfo& line, const JunctionState& state) {
  route.nodes[static_cast<size_t>(state.node)].chosenOffset = state.offset;
  line.nodes[static_cast<size_t>(state.node)].direction = state.direction;
}

class LineSearch {
 public:
  LineSearch(TrackPath& route, PathInfo& line, const AiCarValues& car, int skill)
      : route_(route), line_(line), car_(car), skill_(skill), n_(route.nodeCount) {}

  // The line as it stands, timed on the profile every move is judged by.
  // False when it no longer fits the car.
  bool Begin() {
    route_.aiHalfWidth = car_.halfWidth;
    for (int k = 0; k < n_; ++k) route_.nodes[static_cast<size_t>(k)].chosenOffset = line_.nodes[static_cast<size_t>(k)].offset;
    if (!line_.SetUp(route_, car_)) return false;
    line_.BuildLearnedSpeedProfile(route_, car_, skill_);
    best_ = LineLapTime(route_, line_);
    return true;
  }

  // One random move of the junction between section i and the next one, j:
  // along the track, across it or turned; kept only when the lap is faster.
  void TrySection(int i, int j) {
    PathSection& a = line_.sections[static_cast<size_t>(i)];
    PathSection& b = line_.sections[static_cast<size_t>(j)];
    const PathSection savedA = a, savedB = b;
    const int junction = a.end;
    const int choice = static_cast<int>((NextSharedRandom() & 0xFFFF) >> 13);
    const MoveKind kind = static_cast<MoveKind>(choice / 2);
    const bool firstWay = choice % 2 == 0;  // forward, left, or a positive turn
    JunctionState at = Remember(route_, line_, junction);
    JunctionState to = at;

    bool moved = false;
    switch (kind) {
      case MOVE_ALONG: {
        int place = firstWay ? (junction + 1) % n_ : (junction + n_ - 1) % n_;
        if (!CanMoveAlong(a, b, junction, place, firstWay)) break;
        to = Remember(route_, line_, place);
        a.Fit(route_, &line_, a.start, place, true);
        b.Fit(route_, &line_, place, b.end, true);
        moved = true;
        break;
      }
      case MOVE_ACROSS:
        moved = MoveAcross(junction, firstWay);
        if (moved) Refit(a, b);
        break;
      case MOVE_TURN: {
        PathDirection& d = line_.nodes[static_cast<size_t>(junction)].direction;
        const float angle = firstWay ? DIRECTION_STEP : -DIRECTION_STEP;
        const float c = std::cos(angle), s = std::sin(angle);
        d = {d.x * c - d.y * s, d.x * s + d.y * c, 0};
        Refit(a, b);
        moved = true;
        break;
      }
      case MOVE_NONE:
        break;
    }
    if (!moved) return;
    if (Keeps(a, b, kind)) return;

    // A move that is not kept is undone.
    Restore(route_, line_, to);
    Restore(route_, line_, at);
    a = savedA;
    b = savedB;
    TakeAllOffsets();
    if (!line_.SetUp(route_, car_)) ShowErrorMessage("BUG : AIOPT restore path invalid");
  }

 private:
  // A junction moves one node along the track only where it leaves both
  // sections at least two node steps long, and never off the end of an
  // open route.
  bool CanMoveAlong(const PathSection& a, const PathSection& b, int junction, int place, bool forward) const {
    if (!route_.IsClosed() && (junction == 0 || junction == n_ - 1)) return false;
    if (forward) return place != b.end && b.end != (b.start + 2) % n_;
    return place != a.start && a.end != (a.start + 2) % n_;
  }

  // 0.1 m left or right, not past the road edge less the car's half width
  // and 0.85 m; nothing when the junction already lies there.
  bool MoveAcross(int junction, bool left) {
    PathNode& node = route_.nodes[static_cast<size_t>(junction)];
    const float room = car_.halfWidth + JUNCTION_MARGIN;
    if (left) {
      const float bound = node.leftLimit + room;
      if (node.chosenOffset <= bound) return false;
      node.chosenOffset = std::fmax(node.chosenOffset - LATERAL_STEP, bound);
    } else {
      const float bound = node.rightLimit - room;
      if (node.chosenOffset >= bound) return false;
      node.chosenOffset = std::fmin(node.chosenOffset + LATERAL_STEP, bound);
    }
    return true;
  }

  void Refit(PathSection& a, PathSection& b) {
    a.Fit(route_, &line_, a.start, a.end, true);
    b.Fit(route_, &line_, b.start, b.end, true);
  }

  void TakeAllOffsets() {
    for (const PathSection& s : line_.sections) s.TakeOffsets(route_);
    line_.TakeOffsets(route_);
  }

  // A move is kept with both sections on the road and stepping forward, the
  // line set up for the car, and a lap strictly faster than the best so far.
  bool Keeps(const PathSection& a, const PathSection& b, MoveKind kind) {
    if (a.FindWorstNode(route_) >= 0 || b.FindWorstNode(route_) >= 0) return false;
    if (!a.KeepsStep(route_) || !b.KeepsStep(route_)) return false;
    TakeAllOffsets();
    if (!line_.SetUp(route_, car_)) {
      ShowErrorMessage(SET_UP_FAILED[kind]);
      return false;
    }
    line_.BuildLearnedSpeedProfile(route_, car_, skill_);
    const float time = LineLapTime(route_, line_);
    if (!(time < best_)) return false;
    best_ = time;
    return true;
  }

  TrackPath& route_;
  PathInfo& line_;
  const AiCarValues& car_;
  const int skill_;
  const int n_;
  float best_ = 0;
};

}  // namespace

int OptimiseRacingLine(TrackPath& route, PathInfo& line, const AiCarValues& car, int skill) {
  const int count = static_cast<int>(line.sections.size());
  const bool closed = route.IsClosed();
  if (route.nodeCount <= 0 || line.NodeCount() != route.nodeCount) return 0;
  // A move changes a section and the next one: a ring needs two sections,
  // an open route two for its one junction.
  if (count < 2) return 0;
  LineSearch search(route, line, car, skill);
  if (!search.Begin()) return 0;
  const int visited = closed ? count : count - 1;
  for (int i = 0; i < visited; ++i) search.TrySection(i, (i + 1) % count);
  return visited;
}

}  // namespace qov
