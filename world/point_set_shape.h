// Solids of revolution given by a 2D profile (radius, height) and strips
// between its points: the world models of kind 1 that layout objects place.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/point_list.h"
#include "world/surface_strip.h"

namespace qov {

class DataFile;
struct CollisionShape;
struct FixedMatrix;
struct FixedVector;

// Limits of a body's hull: the physics code tests every point and triangle
// of a body each step.
constexpr int HULL_MAX_POINTS = 24;
constexpr int HULL_MAX_TRIANGLES = 42;
constexpr int HULL_SECTORS = 6;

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

  // The collision hull of the solid swept in six sectors, scaled: contact
  // points in the body's axes (m) and triangles over them. Answers ": OK"
  // or the reason the body got no hull (it is then left as it was).
  const char* BuildPhysicsHull(CollisionShape& body, float scale) const;
  // One 16.16 unit normal per strip end (two per strip) for the sector at
  // the angle whose sine and cosine are s and c (16.16), turned by `matrix`.
  void ComputeStripNormals(std::vector<FixedVector>& out, const FixedMatrix& matrix, int32_t s, int32_t c) const;

  std::vector<SurfaceStrip> strips;  // a and b are point indices
  char name[16] = {};
  int32_t segmentCount = 16;
  float detailDistance = 300.0f;
};

}  // namespace qov
