// Solids of revolution given by a 2D profile (radius, height) and strips
// between its points: the world models of kind 1 that layout objects place.
#pragma once
#include <cstdint>
#include <vector>

#include "world/surface_strip.h"

namespace qov {

class DataFile;

struct ProfilePoint {
  float x = 0;  // radius, m
  float y = 0;  // height, m
};

class PointSetShape {
 public:
  PointSetShape() { Clear(); }

  void Clear();
  // The shape record of a world model. Counts are bounded by the data left
  // and strip ends must name points of the profile.
  bool Read(DataFile& file, int version);

  // Largest distance of a profile point from (0, middle height), and that
  // middle height (m).
  void ProfileSphere(float& middleHeight, float& radius) const;

  std::vector<ProfilePoint> points;
  std::vector<SurfaceStrip> strips;  // a and b are point indices
  char name[16] = {};
  int32_t segmentCount = 16;
  float detailDistance = 300.0f;
};

}  // namespace qov
