// Building and improving an AI racing line over the route: the first line
// follows the path's own shape (cut where its curvature changes sign, split
// where it leaves the road, merged where two pieces fit as one), and after
// every lap one pass of random local changes keeps those that make the lap
// faster.
#pragma once
#include <vector>

#include "ai/path_section.h"
#include "core/fixed.h"

namespace qov {

class PathInfo;
class TrackPath;
struct AiCarValues;

// The turn of a line through three points (x and y only).
struct LineTurn {
  float curvature = 0;            // 1/m, signed, positive to the right; 0 where the points give none
  float directionX = 0, directionY = 0;  // unit direction at the middle point
  bool hasDirection = false;      // false for coincident or doubled-back points
};
LineTurn TurnThrough(const FixedVector& previous, const FixedVector& point, const FixedVector& next);

// Each route node's curvature from its neighbours; 0 at the two ends of an
// open path.
void ComputeNodeCurvature(TrackPath& route);
// Cuts the path where its turn changes from right to none or left: the
// sections from cut to cut, fitted at the path centre. A path without a
// right-hand corner is cut where its turn changes from left to none.
// "InterpretPath - Never started a curve" when the turn never changes.
void InterpretPath(TrackPath& route, std::vector<PathSection>& sections);
// Splits every section whose curve leaves the road at its worst node until
// none does (at most 256 sections).
void RemoveExcess(TrackPath& route, std::vector<PathSection>& sections);
// Joins neighbouring sections wherever one curve fits for both.
void MergeSections(TrackPath& route, std::vector<PathSection>& sections);

// The first racing line of a route for a car of `halfWidth` metres: the
// sections, and the route nodes' chosen offsets along them.
void BuildRacingLine(TrackPath& route, PathInfo& line, float halfWidth);

// One optimisation pass over the line: one random change tried per
// section, kept when the line stays on the road and its lap time drops.
// Steps SharedRandom once per section; answers the sections visited.
int OptimiseRacingLine(TrackPath& route, PathInfo& line, const AiCarValues& car, int skill);

// Seconds: the line's length node to node over its target speeds (each
// step at least AI_MIN_LINE_SPEED).
float LineLapTime(const TrackPath& route, const PathInfo& line);

}  // namespace qov
