// The driving path of a track configuration: a ring or line of nodes along
// the road with the road's limits, the timing check points found on it, the
// visibility changes of the world objects node by node and the lightmaps of
// the road for each light scheme.
#pragma once
#include <cstdint>
#include <vector>

#include "core/counted_array.h"
#include "core/fixed.h"

namespace qov {

class DataFile;

// Path flag bits.
constexpr int32_t PATH_CLOSED = 1 << 0;      // the last node is followed by the first
constexpr int32_t PATH_DRIVING = 1 << 2;     // cars race on it
constexpr int32_t PATH_REVERSIBLE = 1 << 3;  // may be driven the other way round
constexpr int32_t PATH_NODE_TABLES = 1 << 4; // every node carries a 128-byte table

// Smallest node record in a file (without its table): bounds node counts.
constexpr int PATH_NODE_RECORD_MIN = 60;
constexpr int PATH_NODE_TABLE_BYTES = 128;

struct PathDirection {
  float x = 0, y = 0, z = 0;  // unit driving direction
};

// Where the rubber of passing cars lies across the road at a node.
struct CrossPoint {
  float offset = 0;   // m, lateral; -1, 0 and 1 when read
  float weight = 0;   // rubber amount
  FixedVector point;  // 16.16 point at offset, z on the surface + 2048
  int32_t shade = 0;  // shading byte in bits 24-31
};

struct PathNode {
  uint8_t nodeFlags = 0;
  uint8_t surfaceKind = 0;  // surface kind under the node centre
  uint8_t stepLength = 0;   // 5 x length of the step to the next node (m), at most 255
  FixedVector position;     // 16.16 point on the road
  PathDirection direction;
  float curvature = 0;                  // 1/m, signed (positive turns right); written by the AI racing line
  float leftLimit = 0, rightLimit = 0;  // m, lateral offsets of the road edges (left negative)
  float outerLeft = 0, outerRight = 0;  // m, edges of the drivable area
  float chosenOffset = 0;               // m, last offset chosen by PointAtOffset
  float distance = 0;                   // m along the path from the start
  CrossPoint crossPoints[3];
  uint8_t nodeTable[PATH_NODE_TABLE_BYTES] = {};  // 8 rows of 16 bytes
  int32_t nodeIndex = -1;
  CountedArray changeLists[3];  // visibility changes applied when a follower passes

  // The node record; false (file marked overrun) when a change list is bad.
  bool Read(DataFile& file, int version, bool withTable);
  // Blend of a and b at t (0 gives a); cleared first.
  void Interpolate(const PathNode& a, const PathNode& b, float t);
  static PathNode* MakeBetween(const PathNode& a, const PathNode& b, float t);
  // The point at the wanted lateral offset, kept half a width plus 0.85 m
  // inside the drivable area; the offset is stored in chosenOffset.
  FixedVector PointAtOffset(float wanted, float halfWidth);
  // The point at lateral offset `offset` (z of the node).
  FixedVector LateralPoint(float offset) const;
  // Drops the cross points onto the world's surface; answers the check
  // point number of the surface under the node when `onRoad` is given
  // (which is cleared when the surface there is off the road).
  int FindGround(int* onRoad);
};

struct PathLightmap {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;     // width x height
  std::vector<uint64_t> pixelData;  // width x height, 8 bytes each
};

class TrackPath {
 public:
  TrackPath();

  int32_t pathFlags = 0;
  uint8_t pathBytes[4] = {};
  int32_t nodeCount = 0;
  std::vector<PathNode> nodes;
  int32_t lightmapCount = 0;  // must equal the world's light scheme count
  std::vector<PathLightmap> lightmaps;
  CountedArray startLists[3];  // visibility at node 0 of the three tables
  float pathScale = 1.0f;
  FixedVector centre;   // 16.16 middle of the nodes' box, z 0
  int32_t radius = 0;   // 16.16 half the larger extent + 32 m; 0 without nodes
  float roadShare = 0;  // share of nodes whose centre is on a road surface
  int32_t finishNode = -1;
  int32_t splitNodes[3] = {-1, -1, -1};
  float aiHalfWidth = 0;  // m, the car's half width while the AI builds or optimises a line on this path

  // The path record of a world or lighting file. Every count is bounded by
  // the bytes left and every object index by the world's object limit; a
  // bad record leaves the path empty, marks the file and answers false.
  bool Read(DataFile& file, int version);
  void Free();

  // Finds the finish and split nodes, the road share, the distances along
  // the path and the path's circle.
  void IndexCheckpoints();
  // The rubber strip along the nodes start .. end (wrapping), drawn with RACELINEALPHA.
  void DrawStrip(int startNode, int endNode) const;
  // The map of the path into the screen batch: the path's circle as a
  // square of half-size `size` (screen units; vertical extents times the
  // display's width / height) whose top left is (left, top), turned so that
  // the heading vector (view.m[0][1], view.m[1][1]) points up. Every
  // nodeStep-th node's road limits in `nodeColour`, then the race's cars,
  // the own car last.
  void DrawMap(const Matrix3& view, float left, float top, float size, uint32_t nodeColour, int nodeStep,
               const void* ownCar, int leaderCount) const;
  // Pushes each node's outer edges out so that they move by at most `step`
  // from one node to the next.
  static void SmoothLimits(PathNode* nodes, int count, float step);

  bool IsClosed() const { return (pathFlags & PATH_CLOSED) != 0; }
  bool HasNodes() const { return nodeCount > 0; }
};

// Turns a run of nodes round for driving the other way.
void ReversePathNodes(PathNode* nodes, int count);

// Set while a path indexes its check points: surface pieces then report
// their check point in the trace instead of timing a car.
extern int ReportingCheckPoints;

}  // namespace qov
