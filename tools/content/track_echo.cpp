#include "tools/content/track_echo.h"

#include <algorithm>
#include <cmath>

#include "core/rounding.h"

namespace qov::content {

namespace {

constexpr double SPEED_OF_SOUND = 343.0;  // m/s
constexpr double RATE = 44100.0;          // output frames per second
// The session's echo lines: line k is 267.27274 x 120^((k+1)/8) frames long.
constexpr double LINE_BASE = 267.27274;
constexpr double LINE_SPAN = 120.0;
constexpr int LINES = 8;
constexpr int ROWS = 8;
// The session hears row r at the r-th of eight even places between the
// node's outer edges taken 0.4 m in, spread to 0.6 m when narrower.
constexpr double EDGE_INSET = 0.4, LEAST_SPAN = 0.6;
// One table unit at the default "Echo Boost " of 2.
constexpr double UNIT_GAIN = 2 * 0.006;
// The echo of a full-strength wall 10 m away comes back at 0.35 of the
// sound; further away it falls with the square root of the distance, so
// that stands across a run-off still ring.
constexpr double NEAR_GAIN = 0.35, REFERENCE_DISTANCE = 10.0;
// Beyond an end of a wall its echo dies away over this length, m.
constexpr double END_FADE = 10.0;
// Sound that comes back after the longest line's delay is not heard, m.
constexpr double FARTHEST = SPEED_OF_SOUND * LINE_BASE * LINE_SPAN / RATE / 2;
// The sends of one side of a row add up to this at most: the lines feed
// each other's sides, and below it they never ring up, even at the
// highest "Echo Boost " of 3 (0.2^2 x (150 x 3 x 0.006)^2 is below 1).
constexpr double SIDE_LIMIT = 150.0;

// The line (whole part) and the share of the next line (fraction) whose
// delays lie about an echo from `metres` away; negative past the longest.
double LineOf(double metres) {
  const double frames = 2 * metres / SPEED_OF_SOUND * RATE;
  const double u = LINES * std::log(frames / LINE_BASE) / std::log(LINE_SPAN) - 1;
  if (u > LINES - 1) return -1;
  return std::max(u, 0.0);
}

// Sends of one place beside the road, left [0] and right [1].
struct Sends {
  double line[2][LINES] = {};
};

void AddReflector(Sends& sends, const EchoReflector& w, double px, double py, double nodeX, double nodeY,
                  double rightX, double rightY, double offset) {
  const double ax = w.x1 - w.x0, ay = w.y1 - w.y0;
  const double length2 = ax * ax + ay * ay;
  double t = length2 > 0 ? ((px - w.x0) * ax + (py - w.y0) * ay) / length2 : 0;
  const double along = std::clamp(t, 0.0, 1.0);
  const double beyond = std::fabs(t - along) * std::sqrt(length2);
  const double fade = 1 - beyond / END_FADE;
  if (fade <= 0) return;
  const double qx = w.x0 + along * ax, qy = w.y0 + along * ay;
  const double d = std::max(std::hypot(qx - px, qy - py), 1.0);
  if (d > FARTHEST) return;
  const double line = LineOf(d);
  if (line < 0) return;
  const double gain = w.strength * fade * NEAR_GAIN * std::sqrt(REFERENCE_DISTANCE / std::max(d, REFERENCE_DISTANCE));
  const int side = (qx - nodeX) * rightX + (qy - nodeY) * rightY < offset ? 0 : 1;
  const int k = std::min(static_cast<int>(line), LINES - 1);
  const double share = line - k;
  sends.line[side][k] += gain * (1 - share);
  if (k + 1 < LINES) sends.line[side][k + 1] += gain * share;
}

void WriteRow(const Sends& sends, uint8_t* row) {
  for (int side = 0; side < 2; ++side) {
    double units[LINES], total = 0;
    for (int k = 0; k < LINES; ++k) total += units[k] = sends.line[side][k] / UNIT_GAIN;
    const double scale = total > SIDE_LIMIT ? SIDE_LIMIT / total : 1.0;
    for (int k = 0; k < LINES; ++k) row[side * 8 + k] = static_cast<uint8_t>(std::clamp(Rounded(units[k] * scale), 0, 255));
  }
}

}  // namespace

void FillEchoTables(TrackPath& path, const std::vector<EchoReflector>& reflectors) {
  if (!(path.pathFlags & PATH_NODE_TABLES)) return;
  for (PathNode& node : path.nodes) {
    const double nx = node.position.x / 65536.0, ny = node.position.y / 65536.0;
    double dx = node.direction.x, dy = node.direction.y;
    const double flat = std::hypot(dx, dy);
    if (flat > 0) {
      dx /= flat;
      dy /= flat;
    }
    const double rightX = dy, rightY = -dx;
    double nearEdge = node.outerLeft + EDGE_INSET, farEdge = node.outerRight - EDGE_INSET;
    if (farEdge - nearEdge < LEAST_SPAN) {
      const double middle = (nearEdge + farEdge) / 2;
      nearEdge = middle - LEAST_SPAN / 2;
      farEdge = middle + LEAST_SPAN / 2;
    }
    for (int r = 0; r < ROWS; ++r) {
      const double offset = nearEdge + (farEdge - nearEdge) * r / (ROWS - 1);
      const double px = nx + offset * rightX, py = ny + offset * rightY;
      Sends sends;
      for (const EchoReflector& w : reflectors) AddReflector(sends, w, px, py, nx, ny, rightX, rightY, offset);
      WriteRow(sends, &node.nodeTable[r * 16]);
    }
  }
}

}  // namespace qov::content
