// The bodies of the layout objects that can be knocked over, the 16 x 16
// body grid in which they wait while at rest, clearing the user's layout,
// and the removal of a world object with the renumbering that the path
// visibility lists need.
#include <algorithm>

#include "core/safe_round.h"
#include "world/layout_object.h"
#include "world/physics_object.h"
#include "world/physics_world.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {

void TrackWorld::RemoveObjectFromPaths(int n) {
  WorldEndSessionDrivers();
  const auto key = static_cast<uint16_t>(n);
  for (TrackConfiguration& config : configs) {
    for (CountedArray& list : config.path.startLists) list.RemoveKey(key);
    for (PathNode& node : config.path.nodes) {
      for (CountedArray& list : node.changeLists) list.RemoveKey(key);
    }
  }
}

void TrackWorld::RenumberObjectInPaths(int a, int b) {
  const auto keyA = static_cast<uint16_t>(a), keyB = static_cast<uint16_t>(b);
  for (TrackConfiguration& config : configs) {
    for (CountedArray& list : config.path.startLists) list.SwapKeys(keyA, keyB);
    for (PathNode& node : config.path.nodes) {
      for (CountedArray& list : node.changeLists) list.SwapKeys(keyA, keyB);
    }
  }
}

int TrackWorld::RemoveObject(int n) {
  if (n < 0 || n >= objectCount) return 0;
  RemoveObjectFromPaths(n);
  objects[n]->Destroy();
  delete objects[n];
  --objectCount;
  objects[n] = nullptr;
  if (n != objectCount) {
    // The last object fills the gap; the lists follow it (none of its
    // entries can clash: the removed object's are gone).
    objects[n] = objects[objectCount];
    objects[objectCount] = nullptr;
    RenumberObjectInPaths(objectCount, n);
  }
  return 1;
}

void TrackWorld::ClearLayout() {
  ReleaseLayoutBodies();
  if (CurrentPhysicsWorld) CurrentPhysicsWorld->Clear();
  for (int k = layoutObjectCount; k > 0 && objectCount > 0; --k) RemoveObject(objectCount - 1);
  layoutObjectCount = 0;
}

void TrackWorld::BuildLayoutBodies() {
  // A host without graphics times the layout's lines but knocks nothing.
  if (WorldRunMode() >= 2) return;
  layoutBodyCount = 0;
  nodePoolSize = 0;
  const uint32_t configBit = configIndex >= 0 && configIndex < 16 ? 1u << configIndex : 0;
  const uint32_t directionBit = 1u << (reversed ? 1 : 0);
  std::vector<LayoutObject*> found;
  for (int i = 0; i < objectCount; ++i) {
    WorldObject* o = objects[i];
    if (!(o->configMask & configBit) || !o->IsMesh()) continue;
    auto* mesh = static_cast<MeshWorldObject*>(o);
    if (!(o->directionMask & directionBit)) {
      mesh->knocked = 1;  // not shown in this direction
      continue;
    }
    if (o->GetType() != WOT_LAYOUT) continue;
    auto* layout = static_cast<LayoutObject*>(o);
    if (layout->objectFlags & LAYOUT_PLACE_MARK) {
      layout->knocked = 1;  // markers are never shown
      continue;
    }
    layout->knocked = 0;
    layout->MakeBody();
    if (!layout->body) continue;
    int x0, x1, y0, y1;
    if (!BodyCellRange(*layout, x0, x1, y0, y1)) {
      layout->FreeBody();  // outside the grid: static scenery
      continue;
    }
    found.push_back(layout);
    // As many nodes as cells the circle can ever cover, wherever it rolls.
    const int64_t d = FixedOfMetres(2.0 * layout->body->radius);
    nodePoolSize = Low32(int64_t{nodePoolSize} + (d / cellHeight + 2) * (d / cellWidth + 2));
  }
  if (found.empty()) return;
  nodePool.assign(static_cast<size_t>(nodePoolSize), BodyGridNode{});
  nextFreeNode = 0;
  layoutBodies = found;
  layoutBodyCount = static_cast<int32_t>(found.size());
  for (LayoutObject* o : layoutBodies) AddBodyToGrid(o);
}

void TrackWorld::ReleaseLayoutBodies() {
  for (int i = 0; i < objectCount; ++i) {
    WorldObject* o = objects[i];
    if (!o->IsMesh()) continue;
    auto* mesh = static_cast<MeshWorldObject*>(o);
    mesh->dropped = 0;
    mesh->knocked = 0;
    if (o->GetType() == WOT_LAYOUT) static_cast<LayoutObject*>(o)->FreeBody();
  }
  if (layoutBodyCount == 0) return;
  layoutBodies.clear();
  layoutBodyCount = 0;
  nodePool.clear();
  nextFreeNode = 0;
  nodePoolSize = 0;
  for (BodyGridNode*& head : bodyGrid) head = nullptr;
}

void TrackWorld::RebuildLayoutBodies() {
  ReleaseLayoutBodies();
  if (CurrentPhysicsWorld) CurrentPhysicsWorld->Clear();
  BuildLayoutBodies();
  if (CurrentPhysicsWorld) CurrentPhysicsWorld->AddPlayerCars();
}

bool TrackWorld::BodyCellRange(const LayoutObject& object, int& x0, int& x1, int& y0, int& y1) const {
  if (!object.body) return false;
  const PhysicsObject& b = *object.body;
  return GetCellRange(x0, x1, y0, y1, b.position.x, b.position.y, FixedOfMetres(b.radius));
}

void TrackWorld::AddBodyToGrid(LayoutObject* object) {
  int x0, x1, y0, y1;
  if (!BodyCellRange(*object, x0, x1, y0, y1)) return;
  for (int row = y0; row <= y1; ++row) {
    for (int column = x0; column <= x1; ++column) AddToCell(column, row, object);
  }
}

void TrackWorld::RemoveBodyFromGrid(LayoutObject* object) {
  int x0, x1, y0, y1;
  if (!BodyCellRange(*object, x0, x1, y0, y1)) return;
  for (int row = y0; row <= y1; ++row) {
    for (int column = x0; column <= x1; ++column) RemoveFromCell(column, row, object);
  }
}

void TrackWorld::AddToCell(int column, int row, LayoutObject* object) {
  if (column < 0 || column >= GRID_CELLS || row < 0 || row >= GRID_CELLS) return;
  // The pool is sized so that a free node is always there; the search
  // still ends after one round rather than spin on a full pool.
  for (int tried = 0; tried < nodePoolSize; ++tried) {
    BodyGridNode& node = nodePool[static_cast<size_t>(nextFreeNode)];
    if (!node.object) {
      node.object = object;
      node.next = bodyGrid[column + GRID_CELLS * row];
      bodyGrid[column + GRID_CELLS * row] = &node;
      return;
    }
    nextFreeNode = nextFreeNode + 1 >= nodePoolSize ? 0 : nextFreeNode + 1;
  }
}

void TrackWorld::RemoveFromCell(int column, int row, LayoutObject* object) {
  if (column < 0 || column >= GRID_CELLS || row < 0 || row >= GRID_CELLS) return;
  for (BodyGridNode** link = &bodyGrid[column + GRID_CELLS * row]; *link; link = &(*link)->next) {
    BodyGridNode* node = *link;
    if (node->object != object) continue;
    *link = node->next;
    node->next = nullptr;
    node->object = nullptr;
    return;
  }
}

}  // namespace qov
