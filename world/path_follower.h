// One car's, AI driver's or view's place on the current path, with three
// visibility tables of one byte per world object (bit k: seen from lateral
// slot k) kept in step node by node.
#pragma once
#include <cstdint>

#include "core/fixed.h"

namespace qov {

class TrackPath;

constexpr int FOLLOWER_TABLE_BYTES = 16384;  // one byte per world object

class PathFollower {
 public:
  PathFollower() { Reset(); }

  void Reset();
  // Places the follower on the current path: the node whose span holds the
  // point, or -1 (the follower is then lost). With `applyTables` the
  // tables are set to the start lists plus the changes of every node up to
  // the one found.
  int FindPosition(const FixedVector& point, bool applyTables);
  // Whether FindPosition would place the follower at the point; changes
  // nothing and says nothing.
  bool CouldFindPosition(const FixedVector& point) const;
  bool IsLost(const FixedVector& point);
  int NextNode() const;
  // Toggles the tables by node n's change lists (called for every node a
  // follower passes).
  void ApplyNodeChanges(int n);

  TrackPath* followedPath = nullptr;
  int32_t currentNode = -1;
  int32_t lost = 0;
  uint8_t visibility[3][FOLLOWER_TABLE_BYTES];  // in-car, follow, track camera
};

}  // namespace qov
