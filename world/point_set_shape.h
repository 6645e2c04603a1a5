// Solids of revolution given by a 2D profile (radius, height) and strips
// between its points: the world models of kind 1 that layout objects place.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/point_list.h"
#include "world/surface_strip.h"

namespace qov {

class DataFile;

// The profile's points are (radius, height) in metres.
class PointSetShape : public PointList {
 public:
  PointSetShape() { Clear(); }

  void Clear();
  // The shape record of a world model. Counts are bounded by the data left
  // and strip ends must name points of the profile.
  bool Read(DataFile& file, int version);

  // Largest distance of a profile point from (0, middle height), and that
  // middle height (m).
  void ProfileSphere(float& middleHeight, float& radius) const;

  std::vector<SurfaceStrip> strips;  // a and b are point indices
  char name[16] = {};
  int32_t segmentCount = 16;
  float detailDistance = 300.0f;
};

}  // namespace qov
