// The 2D profile that a car definition holds after the car's body model:
// points, edges with material values and a colour-key table, read by the
// car's tyre and rim profile and its spoke colours.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/model_node.h"
#include "graphics/point_list.h"

namespace qov {

class DataFile;

struct RimEdge {
  int32_t points[2] = {0, 0};     // point indices
  int32_t materials[2] = {0, 0};  // material values; the second is a column of the colour table
};

class RimOutline : public PointList {
 public:
  RimOutline() { Clear(); }
  ~RimOutline() { Clear(); }
  RimOutline(const RimOutline&) = delete;
  RimOutline& operator=(const RimOutline&) = delete;

  void Clear();
  // Points, colour table, edges. False (file marked, the outline empty)
  // when a count is larger than the data left or an edge names a point
  // that does not exist.
  bool Read(DataFile& file, int version);

  std::vector<RimEdge> edges;
  ModelColourTable colourKeys;
};

}  // namespace qov
