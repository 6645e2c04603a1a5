// NOT YET: the drawing halves of the trees' view, the crowd rows' and
// standing figures' bodies and the path's rubber strip. Until they are
// built the trees prepare nothing, no figure is made (so none is drawn),
// no rubber is laid over the road and a knocked layout object is not drawn.
#include "world/crowd_start_grid.h"
#include "world/figure_area.h"
#include "world/layout_object.h"
#include "world/track_path.h"
#include "world/tree_object.h"

namespace qov {

void TreeObject::PrepareView() {}
void CrowdRowObject::BuildFigures(float) {}
void FigureObject::BuildPose() {}
void TrackPath::DrawStrip(int, int) const {}
void LayoutObject::DrawWithBody() {}

}  // namespace qov
