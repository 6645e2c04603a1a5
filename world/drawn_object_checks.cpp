// What the drawing of the trees, crowds and figures reads from the world file is
// checked once at load: a value outside its table or one that would size a
// crowd beyond reason refuses the file with the loader's message instead
// of failing at the first frame. (The file's floats are all finite: the
// world file refuses any other.)
#include <cmath>

#include "world/crowd_start_grid.h"
#include "world/figure_area.h"
#include "world/track_world.h"
#include "world/tree_object.h"

namespace qov {

namespace {

// A crowd row holds a place every 0.8 m; more than this many places is
// no crowd a track has.
constexpr float MAX_CROWD_ROW_LENGTH = 1024 * 0.8f;
// A figure's heading becomes a 16-bit angle through a 32-bit product with
// 10430: beyond this it would not fit. No track turns a figure round more
// than a few times.
constexpr float MAX_FIGURE_HEADING = 100000.0f;

const char* TreeFault(const TreeObject& t) {
  if (t.leafKind < 0 || t.leafKind > 3) return "tree leaf kind";
  if ((t.treeFlags & TREE_LEAF_RING) && (t.leafRing < 0 || t.leafRing >= TREE_RINGS)) return "tree leaf ring";
  if (t.leafCount < 1 || t.leafCount > TREE_MAX_LEAVES) return "tree leaf count";
  return nullptr;
}

const char* CrowdFault(const CrowdRowObject& c) {
  if (c.length < 0.0f || c.length > MAX_CROWD_ROW_LENGTH) return "crowd row length";
  if (c.poseGroup < 0 || c.poseGroup > 31) return "crowd row pose group";
  return nullptr;
}

const char* FigureFault(const FigureObject& f) {
  return std::fabs(f.heading) <= MAX_FIGURE_HEADING ? nullptr : "figure heading";
}

}  // namespace

bool TrackWorld::CheckDrawnObjects() {
  for (int i = 0; i < objectCount; ++i) {
    const WorldObject* o = objects[i];
    const char* fault = nullptr;
    switch (o->GetType()) {
      case WOT_TREE:
        fault = TreeFault(*static_cast<const TreeObject*>(o));
        break;
      case WOT_CROWD_ROW:
        fault = CrowdFault(*static_cast<const CrowdRowObject*>(o));
        break;
      case WOT_FIGURE:
        fault = FigureFault(*static_cast<const FigureObject*>(o));
        break;
      default:
        break;
    }
    if (fault) {
      FailLoad(fault);
      return false;
    }
  }
  return true;
}

}  // namespace qov
