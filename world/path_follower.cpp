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

int PathFollower::FindPosition(const FixedVector& point, bool applyTables) {
  Reset();
  TrackWorld* world = CurrentWorld;
  if (!world || !world->currentPath) {
    if (world && world->configIndex != 0) WorldShowErrorMessage("BUG : No path to follow");
    lost = 1;
    return -1;
  }
  followedPath = world->currentPath;
  const TrackPath& path = *followedPath;
  if (path.lightmapCount != world->lightSchemeCount) {
    WorldShowErrorMessage("BUG : Path has wrong number of light schemes");
    lost = 1;
    return -1;
  }
  if (path.nodeCount <= 0) {
    lost = 1;
    return -1;
  }
  if (applyTables) {
    for (int k = 0; k < 3; ++k) {
      for (const CountedEntry& e : path.startLists[k].entries) visibility[k][e.key] = e.mask;
    }
  }
  for (int i = 0; i < path.nodeCount; ++i) {
    if (applyTables) ApplyNodeChanges(i);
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
    if (lateral > a.leftLimit - 2 && lateral < a.rightLimit + 2) {
      currentNode = i;
      return i;
    }
  }
  if (applyTables) WorldShowMessage("Follower could not find position", WORLD_MSG_PASTEL_RED);
  lost = 1;
  return -1;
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
