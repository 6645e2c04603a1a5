#include "world/path_follower.h"

#include <cstring>

#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

void PathFollower::Reset() {
  followedPath = nullptr;
  lost = 0;
  memset(visibility, 0, sizeof visibility);
  currentNode = -1;
}

void PathFollower::ApplyNodeChanges(int n) {
  if (!followedPath || n < 0 || n >= followedPath->nodeCount) return;
  const PathNode& node = followedPath->nodes[static_cast<size_t>(n)];
  for (int k = 0; k < 3; ++k) {
    // Entries were checked against the table size when the path was read.
    for (const CountedEntry& e : node.changeLists[k].entries) visibility[k][e.key] ^= e.mask;
  }
}

namespace {

// The path a follower is placed on now, or null (with the reason shown when
// `report` is set).
TrackPath* PathToFollow(bool report) {
  TrackWorld* world = CurrentWorld;
  if (!world || !world->currentPath) {
    if (report && world && world->configIndex != 0) WorldShowErrorMessage("BUG : No path to follow");
    return nullptr;
  }
  TrackPath* path = world->currentPath;
  if (path->lightmapCount != world->lightSchemeCount) {
    if (report) WorldShowErrorMessage("BUG : Path has wrong number of light schemes");
    return nullptr;
  }
  return path->nodeCount > 0 ? path : nullptr;
}

// The node whose span holds the point: not behind it, behind the next one
// and within 2 m of its road limits; -1 for none.
int SpanHolding(const TrackPath& path, const FixedVector& point) {
  for (int i = 0; i < path.nodeCount; ++i) {
    int next = i + 1 == path.nodeCount ? 0 : i + 1;
    const PathNode& a = path.nodes[static_cast<size_t>(i)];
    const PathNode& b = path.nodes[static_cast<size_t>(next)];
    float dx = static_cast<float>(int64_t{point.x} - a.position.x) / 65536.0f;
    float dy = static_cast<float>(int64_t{point.y} - a.position.y) / 65536.0f;
    float ex = static_cast<float>(int64_t{point.x} - b.position.x) / 65536.0f;
    float ey = static_cast<float>(int64_t{point.y} - b.position.y) / 65536.0f;
    if (dx * a.direction.x + dy * a.direction.y < 0) continue;
    if (!(ex * b.direction.x + ey * b.direction.y < 0)) continue;
    float lateral = dx * a.direction.y - dy * a.direction.x;
    if (lateral > a.leftLimit - 2 && lateral < a.rightLimit + 2) return i;
  }
  return -1;
}

}  // namespace

int PathFollower::FindPosition(const FixedVector& point, bool applyTables) {
  Reset();
  TrackPath* path = PathToFollow(true);
  if (!path) {
    if (CurrentWorld && CurrentWorld->currentPath) followedPath = CurrentWorld->currentPath;
    lost = 1;
    return -1;
  }
  followedPath = path;
  const int found = SpanHolding(*path, point);
  if (applyTables) {
    // The tables as they stand at the node found: the start lists and the
    // changes of every node up to it (of every node when none holds it).
    for (int k = 0; k < 3; ++k) {
      for (const CountedEntry& e : path->startLists[k].entries) visibility[k][e.key] = e.mask;
    }
    const int last = found >= 0 ? found : path->nodeCount - 1;
    for (int i = 0; i <= last; ++i) ApplyNodeChanges(i);
  }
  if (found >= 0) {
    currentNode = found;
    return found;
  }
  if (applyTables) WorldShowMessage("Follower could not find position", WORLD_MSG_PASTEL_RED);
  lost = 1;
  return -1;
}

bool PathFollower::CouldFindPosition(const FixedVector& point) const {
  const TrackPath* path = PathToFollow(false);
  return path && SpanHolding(*path, point) >= 0;
}

bool PathFollower::IsLost(const FixedVector& point) {
  if (lost) return true;
  if (currentNode == -1) FindPosition(point, true);
  return lost != 0;
}

int PathFollower::NextNode() const {
  int next = currentNode + 1;
  if (followedPath && next == followedPath->nodeCount) return 0;
  return next;
}

}  // namespace qov
