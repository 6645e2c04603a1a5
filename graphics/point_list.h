// A list of 2D points read from data files: the outline points of font
// glyphs and the points of named point-set shapes.
#pragma once
#include <vector>

namespace qov {

class DataFile;

struct PointF {
  float x = 0, y = 0;
};

class PointList {
 public:
  PointList() = default;
  virtual ~PointList() = default;
  // Forgets the points.
  void Clear() { points.clear(); }
  void Free() { points = {}; }
  // int32 count, then count pairs of floats. A count that is negative or
  // larger than the bytes left, or a point that is not a finite number, is
  // refused: the list stays empty, the file is marked overrun and the result
  // is false.
  bool Read(DataFile& file);
  int Count() const { return static_cast<int>(points.size()); }

  std::vector<PointF> points;
};

}  // namespace qov
