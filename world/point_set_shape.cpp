#include "world/point_set_shape.h"

#include <cmath>
#include <cstring>

#include "core/data_file.h"

namespace qov {

void PointSetShape::Clear() {
  points.clear();
  strips.clear();
  segmentCount = 16;
  detailDistance = 300.0f;
  memset(name, 0, sizeof name);
  memcpy(name, "[unnamed pot]  ", 15);
}

bool PointSetShape::Read(DataFile& file, int version) {
  Clear();
  file.ReadBytes(name, 16);
  segmentCount = file.ReadInt();
  detailDistance = file.ReadFloat();
  if (file.Overrun() || !PointList::Read(file)) return false;
  if (!ReadSurfaceStrips(file, version, Count(), strips)) {
    points.clear();
    return false;
  }
  return !file.Overrun();
}

void PointSetShape::ProfileSphere(float& middleHeight, float& radius) const {
  middleHeight = 0;
  radius = 0;
  if (points.empty()) return;
  float low = points[0].y, high = points[0].y;
  for (const PointF& p : points) {
    if (p.y < low) low = p.y;
    if (p.y > high) high = p.y;
  }
  middleHeight = (low + high) * 0.5f;
  for (const PointF& p : points) {
    float dy = p.y - middleHeight;
    float d = std::sqrt(p.x * p.x + dy * dy);
    if (d > radius) radius = d;
  }
}

}  // namespace qov
