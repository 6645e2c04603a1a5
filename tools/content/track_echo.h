// The echo tables of a track's path: what a car hears thrown back by the
// walls, stands and buildings beside the road, node by node.
#pragma once
#include <vector>

#include "world/track_path.h"

namespace qov::content {

// A surface standing beside the road that throws sound back: a straight
// piece of wall from (x0, y0) to (x1, y1), m.
struct EchoReflector {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double strength = 1;  // share of the sound it throws back: 1 a high solid wall
};

// Fills every node table of the path from the reflectors about it. Row r
// of a node's table is heard by a car at the r-th of eight places across
// the node's drivable width (the left edge first), each row the send
// levels of the eight echo lines (delays of 11 ms to 0.73 s) to the left
// and then to the right: a reflector d metres away feeds the lines whose
// delays lie about the time sound takes there and back, on its side.
void FillEchoTables(TrackPath& path, const std::vector<EchoReflector>& reflectors);

}  // namespace qov::content
