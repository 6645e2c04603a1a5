// A piece of an AI racing line: a cubic curve in x and y from one junction
// node of the route to the next, which gives the line's lateral offset at
// every node between them.
#pragma once
#include <cstdint>

#include "core/cubic_curve.h"

namespace qov {

class DataFile;
class PathInfo;
class TrackPath;

// m added to the car's half width when a curve is tested against the road
// edges.
constexpr float AI_EDGE_MARGIN = 0.8f;

struct PathSection {
  int32_t start = 0;   // junction node where the section begins
  int32_t end = 0;     // junction node where it ends, past the last node on a closed route
  int32_t length = 0;  // 16.16 m, node to node from start to end
  uint8_t done = 0;    // needs no split (and after loading)
  CubicCurve x, y;     // 16.16 world x and y for t from 0 (start) to 1 (end)

  // Node steps from start to end.
  int NodeCount(int pathNodes) const;
  // The node `step` steps after start, wrapping.
  int NodeAt(int step, int pathNodes) const;

  // Fits the curves from `from` to `to` at the route's half width: through
  // the nodes' chosen offsets when `useOffsets` is set (else the path
  // centre), along the line's directions when a line is given (else the
  // path's).
  void Fit(TrackPath& route, const PathInfo* line, int from, int to, bool useOffsets);
  // The inside node whose curve point leaves the road (by half width +
  // 0.8 m) the farthest, the first on a tie; -1 when none does.
  int FindWorstNode(const TrackPath& route) const;
  // Whether every inside node is nearer to its own curve point than the
  // nodes before and after it are: the line does not double back.
  bool KeepsStep(const TrackPath& route) const;
  // The curve's lateral offset at every inside node becomes its chosen
  // offset.
  void TakeOffsets(TrackPath& route) const;
  // Lateral offset (m) of the curve at `step` across the node there.
  float OffsetAt(const TrackPath& route, int step) const;

  // The knowledge file keeps start, end and length; the curves are fitted
  // again when the line is set up.
  void Write(DataFile& file) const;
  void Read(DataFile& file);
};

}  // namespace qov
